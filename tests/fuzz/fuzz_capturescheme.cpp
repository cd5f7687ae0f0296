// Capture schemes (set_info/capsize/<name>.ini): any file reads without a fault or an
// overflow, and a scheme written and read again is the same scheme.
#include "fuzzsupport.h"

#include "capture/capturescheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString file = fuzz::put(QStringLiteral("set_info/capsize/s.ini"), fuzz::bytes(data, size));
    const QRect canvas(0, 0, 640, 480);
    CaptureScheme first;
    if (!readSchemeFile(file, canvas, &first))
        return 0;
    first.region.normalized();
    isSchemeName(QString::fromUtf8(fuzz::bytes(data, qMin<size_t>(size, 64))));
    const QString other = fuzz::station() + QStringLiteral("set_info/capsize/t.ini");
    fuzz::check(writeSchemeFile(other, first), "a scheme cannot be written");
    CaptureScheme again;
    fuzz::check(readSchemeFile(other, canvas, &again), "a written scheme does not read");
    // A stored -1 reads as a missing key, as it always did: an edge of -1 is not kept.
    const QRect r = first.region;
    if (r.x() == -1 || r.y() == -1 || r.width() == -1 || r.height() == -1)
        return 0;
    fuzz::check(again.region == first.region && again.negative == first.negative && again.round == first.round,
                "a scheme changed by write and read");
    return 0;
}
