#pragma once
// Packed device-independent bitmaps (a 40-byte BITMAPINFOHEADER, the colour table, the pixel
// rows bottom-up, each padded to 4 bytes) and the BMP file that holds one.
#include <QByteArray>

struct DibLayout {
    qint64 colourTableBytes = 0;   // C
    qint64 packedSize = 0;         // 40 + C + rows
    qint64 fileSize = 0;           // packedSize + 14 (bfSize)
    qint64 pixelOffset = 0;        // 54 + C (bfOffBits)
};

// The sizes the header of a packed bitmap gives: C is biClrUsed × 4, or 2^biBitCount × 4 when
// biClrUsed is 0 and biBitCount is 8 or less; the rows take
// ((biBitCount × biWidth + 31) div 32) × 4 × biHeight bytes. False when the header is short,
// a size overflows 32 bits or comes to less than 1.
bool dibLayout(const QByteArray &packed, DibLayout *layout);

// The BMP file of a packed bitmap: the 14-byte file header ("BM", bfSize, 0, 0, bfOffBits)
// followed by the bitmap's bytes. Empty when the header does not describe the data.
QByteArray dibToBmp(const QByteArray &packed);

// A packed bitmap from raw scan lines, top row first, without padding: depth 1 (1 = black)
// or 8 with channels 1 (grey) or 3 (RGB). Empty for anything else.
QByteArray packDib(const QByteArray &lines, int width, int height, int depth, int channels);
