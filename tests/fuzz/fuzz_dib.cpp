// Packed bitmaps from a scanner: any header is measured without an overflow, and a bitmap
// the header describes becomes a BMP file that holds exactly its bytes.
#include "fuzzsupport.h"

#include "platform/scanner/dib.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray packed = fuzz::bytes(data, size);
    DibLayout l;
    if (dibLayout(packed, &l)) {
        fuzz::check(l.packedSize >= 40 && l.fileSize == l.packedSize + 14 && l.pixelOffset <= l.fileSize + l.colourTableBytes,
                    "a layout out of proportion");
        const QByteArray bmp = dibToBmp(packed);
        if (packed.size() >= l.packedSize)
            fuzz::check(bmp.size() == l.fileSize && bmp.mid(14) == packed.left(l.packedSize), "the BMP does not hold the bitmap");
        else
            fuzz::check(bmp.isEmpty(), "a short bitmap made a file");
    }
    // Scan lines of a few sizes from the same bytes.
    if (size >= 4) {
        const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
        const int depth = data[2] % 2 ? 8 : 1, channels = data[3] % 2 ? 3 : 1;
        const QByteArray dib = packDib(packed.mid(4), width, height, depth, channels);
        if (!dib.isEmpty())
            fuzz::check(dibLayout(dib, &l) && l.packedSize == dib.size(), "a packed bitmap does not measure as packed");
    }
    return 0;
}
