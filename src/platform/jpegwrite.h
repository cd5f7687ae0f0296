#pragma once
// JPEG encoding of 32-bit frames straight from their pixels with libjpeg-turbo: no per-line
// conversion to 24-bit and no image-format plugin lookup, which cost a third of a capture.
#include <QIODevice>
#include <QImage>

// Writes picture as a baseline JPEG (4:2:0, the given quality, the picture's resolution in
// dots per inch) to out. Only RGB32 and ARGB32_Premultiplied pictures with opaque pixels are
// taken; false (nothing written) for any other picture or when out refuses the bytes.
bool jpeg_write_rgb32(const QImage &picture, QIODevice *out, int quality);
