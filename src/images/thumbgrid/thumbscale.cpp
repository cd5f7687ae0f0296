/*
 * Shrinks a still to a thumbnail size. Packed 32-bit pictures at least twice the target each way
 * take a fast path: bandCentres picks twice as many columns and rows as the target at band
 * centres, and average4 blends each 2 × 2 set of picked pixels into one output pixel. Every other
 * picture goes to Qt's smooth scale.
 */
#include "images/thumbgrid/thumbscale.h"

#include <QVector>

namespace {

// Sums of four pixels per channel, two channels to a 32-bit word (each lane stays below 2^16).
inline quint32 average4(quint32 a, quint32 b, quint32 c, quint32 d)
{
    // Adding 2 to each lane before the shift by two rounds to nearest. Channels 1, 1, 1 and 2 sum
    // to 5, plus 2 is 7, giving 1. Four channels of 255 give 1022, which stays inside its 16-bit
    // lane. The mask after the shift drops the bits pulled down from the lane above.
    constexpr quint32 lanes = 0x00FF00FFu, half = 0x00020002u;
    const quint32 rb = (a & lanes) + (b & lanes) + (c & lanes) + (d & lanes) + half;
    const quint32 ag = ((a >> 8) & lanes) + ((b >> 8) & lanes) + ((c >> 8) & lanes) + ((d >> 8) & lanes) + half;
    return ((rb >> 2) & lanes) | (((ag >> 2) & lanes) << 8);
}

// The centre of each of n equal bands over length pixels.
QVector<int> bandCentres(int length, int n)
{
    QVector<int> out(n);
    // The 64-bit product keeps (2k + 1) × length from overflowing. For length 100 and n 4 the
    // centres are 12, 37, 62 and 87.
    for (int k = 0; k < n; ++k)
        out[k] = int((qint64(2 * k + 1) * length) / (2 * qint64(n)));
    return out;
}

} // namespace

QImage shrinkForThumb(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return QImage();
    // A picture already at the target size is returned itself, unscaled.
    if (size == picture.size())
        return picture;
    const bool packed = picture.format() == QImage::Format_RGB32
                        || picture.format() == QImage::Format_ARGB32_Premultiplied;
    // Both formats hold one 32-bit word per pixel, and the scan-line casts below depend on that.
    if (!packed || picture.width() < 2 * size.width() || picture.height() < 2 * size.height())
        return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const QVector<int> xs = bandCentres(picture.width(), 2 * size.width());
    const QVector<int> ys = bandCentres(picture.height(), 2 * size.height());
    QImage out(size, picture.format());
    if (out.isNull())
        return QImage();
    for (int y = 0; y < size.height(); ++y) {
        const auto *top = reinterpret_cast<const quint32 *>(picture.constScanLine(ys[2 * y]));
        const auto *bottom = reinterpret_cast<const quint32 *>(picture.constScanLine(ys[2 * y + 1]));
        auto *line = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int l = xs[2 * x], r = xs[2 * x + 1];
            // For a 100-pixel-wide picture and a 2-pixel-wide thumb, output pixel 0 blends columns
            // 12 and 37.
            line[x] = average4(top[l], top[r], bottom[l], bottom[r]);
        }
    }
    return out;
}
