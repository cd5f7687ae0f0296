#include "platform/jpegwrite.h"

#include <QSysInfo>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

namespace {

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorExit *>(cinfo->err)->jump, 1);
}

void noMessage(j_common_ptr) {}

} // namespace

bool jpeg_write_rgb32(const QImage &picture, QIODevice *out, int quality)
{
    if (!out || picture.isNull()
        || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    if (picture.format() == QImage::Format_ARGB32_Premultiplied && picture.hasAlphaChannel()) {
        // Premultiplied pixels that are not opaque would come out darkened.
        for (int y = 0; y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return false;
        }
    }

    jpeg_compress_struct cinfo;
    ErrorExit err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    err.mgr.output_message = noMessage;
    // The JPEG is made in a buffer kept for the thread's next picture: a fresh one for every
    // still cost more in page faults than the encoding of a small frame. libjpeg takes it as
    // its first buffer and allocates a larger one of its own only when it does not suffice.
    // A picture far larger than any video frame (an imported photo) gets a buffer of its own,
    // so that no thread holds on to its size.
    constexpr size_t kKeptAtMost = size_t(16) << 20;
    thread_local std::vector<unsigned char> kept;
    std::vector<unsigned char> once;
    const size_t expected = size_t(picture.width()) * size_t(picture.height()) / 2 + 65536;
    std::vector<unsigned char> &first = expected <= kKeptAtMost ? kept : once;
    if (first.size() < expected)
        first.resize(expected);
    unsigned char *buffer = first.data();
    unsigned long size = first.size();
    const auto releaseOwn = [&] {
        if (buffer != first.data())
            std::free(buffer);
    };
    // Nothing below that longjmp can skip owns a destructor: the buffers are libjpeg's and
    // the thread's.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        releaseOwn();
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(picture.height());
    cinfo.input_components = 4;
    // A 32-bit pixel 0xAARRGGBB lies in memory as B, G, R, A on a little-endian machine.
    cinfo.in_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = 1;   // dots per inch, as the stills written before carry
    cinfo.X_density = UINT16(qBound(1, qRound(picture.dotsPerMeterX() * 0.0254), 65535));
    cinfo.Y_density = UINT16(qBound(1, qRound(picture.dotsPerMeterY() * 0.0254), 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const bool ok = out->write(reinterpret_cast<const char *>(buffer), qint64(size)) == qint64(size);
    if (buffer != first.data()) {
        releaseOwn();
        if (&first == &kept)
            kept.resize(qMin(kKeptAtMost, size_t(size) + size_t(size) / 4));   // the next still of this size fits
    }
    return ok;
}
