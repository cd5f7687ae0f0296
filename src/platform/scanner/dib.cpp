/*
 * Converts raw scan lines into packed device-independent bitmaps and packed bitmaps into BMP
 * files. packDib writes the 40-byte header, a grey colour table and padded rows, bottom row first.
 * dibLayout works out the sizes a header implies and refuses any that exceed 32 bits. dibToBmp
 * puts a 14-byte file header in front using those sizes. Multi-byte fields are little-endian, read
 * and written at byte offsets by the four helpers.
 */
#include "platform/scanner/dib.h"

#include <QtEndian>

#include <cstring>

namespace {

// No bounds check: callers make sure the bytes exist, as dibLayout does with its 40-byte minimum.
quint32 u32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
void put32(QByteArray &b, int at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}
void put16(QByteArray &b, int at, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + at);
}

} // namespace

bool dibLayout(const QByteArray &packed, DibLayout *layout)
{
    if (packed.size() < 40 || u32(packed, 0) < 40)
        return false;
    const qint64 width = qint32(u32(packed, 4));
    // Signed, so a negative height (rows top-down) is refused along with zero.
    const qint64 height = qint32(u32(packed, 8));
    const qint64 bitCount = u16(packed, 14);
    const qint64 clrUsed = u32(packed, 32);
    constexpr qint64 limit = 0x7FFFFFFF;
    if (width <= 0 || height <= 0 || bitCount == 0)
        return false;
    qint64 c = clrUsed * 4;
    // Example: 8 bits with biClrUsed 0 gives 256 × 4 = 1024 bytes; above 8 bits with biClrUsed 0
    // there is no table.
    if (clrUsed == 0 && bitCount <= 8)
        c = (qint64(1) << bitCount) * 4;
    // Each factor is checked before it is multiplied, so no product can overflow 64 bits.
    const qint64 rowBytes = ((bitCount * width + 31) / 32) * 4;
    // Example: 100 pixels at 24 bits give ((2400 + 31) / 32) × 4 = 300 bytes a row; the division
    // keeps rows × height within the limit.
    if (c > limit || rowBytes > limit || height > limit / rowBytes)
        return false;
    const qint64 rows = rowBytes * height;
    const qint64 size = 40 + c + rows;
    // Leaves room for the 14-byte file header, so fileSize fits as well.
    if (size > limit - 14)
        return false;
    layout->colourTableBytes = c;
    layout->packedSize = size;
    layout->fileSize = size + 14;
    layout->pixelOffset = 54 + c;
    return true;
}

QByteArray dibToBmp(const QByteArray &packed)
{
    DibLayout l;
    // Data shorter than its header claims is refused; bytes after packedSize are left out.
    if (!dibLayout(packed, &l) || packed.size() < l.packedSize)
        return QByteArray();
    QByteArray file(14, '\0');
    put16(file, 0, 19778);   // "BM"
    put32(file, 2, quint32(l.fileSize));
    put32(file, 10, quint32(l.pixelOffset));
    file.append(packed.constData(), int(l.packedSize));
    return file;
}

QByteArray packDib(const QByteArray &lines, int width, int height, int depth, int channels)
{
    const bool grey = channels == 1 && (depth == 1 || depth == 8);
    const bool rgb = channels == 3 && depth == 8;
    if ((!grey && !rgb) || width <= 0 || height <= 0)
        return QByteArray();
    const int bitCount = rgb ? 24 : depth;
    // Example: width 10 at depth 1 takes 2 input and 4 output bytes a row; width 5 RGB takes 15
    // and 16.
    const qint64 inRow = depth == 1 ? (qint64(width) + 7) / 8 : qint64(width) * channels;
    const qint64 outRow = ((qint64(bitCount) * width + 31) / 32) * 4;
    if (lines.size() < inRow * height || outRow * height > 0x7FFF0000)
        return QByteArray();
    // biClrUsed stays 0, so the table has 2^depth entries, as dibLayout derives it; RGB has none.
    const int colours = rgb ? 0 : 1 << depth;
    QByteArray dib(40 + colours * 4 + int(outRow * height), '\0');
    put32(dib, 0, 40);
    put32(dib, 4, quint32(width));
    put32(dib, 8, quint32(height));
    put16(dib, 12, 1);
    put16(dib, 14, quint16(bitCount));
    put32(dib, 20, quint32(outRow * height));
    // The colour table: grey ramp; for one bit 0 is white and 1 black, as the scanner sends.
    for (int i = 0; i < colours; ++i) {
        const int v = depth == 1 ? (i ? 0 : 255) : i;
        char *e = dib.data() + 40 + i * 4;
        e[0] = e[1] = e[2] = char(v);
    }
    char *pixels = dib.data() + 40 + colours * 4;
    for (int y = 0; y < height; ++y) {
        const char *in = lines.constData() + inRow * y;
        char *out = pixels + outRow * (height - 1 - y);   // bottom-up
        if (rgb) {
            for (int x = 0; x < width; ++x) {
                // Scan lines are red, green, blue; the bitmap stores blue, green, red.
                out[x * 3] = in[x * 3 + 2];
                out[x * 3 + 1] = in[x * 3 + 1];
                out[x * 3 + 2] = in[x * 3];
            }
        } else {
            // Padding past inRow stays zero from the buffer's construction.
            memcpy(out, in, size_t(inRow));
        }
    }
    return dib;
}
