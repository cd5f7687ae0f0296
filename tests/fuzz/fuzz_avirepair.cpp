// A recording the station left unfinished, or any file under a recording's name: reading it
// never faults, and a clip made of it is whole, holds the frames the reading counted, and made
// again from itself comes out the same, byte for byte. Small segments make the OpenDML path run.
#include "fuzzsupport.h"

#include "platform/video/avirepair.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    const avirepair::Outcome seen = avirepair::inspect(in);
    fuzz::check(seen.frames >= 0 && qint64(seen.frames) * 8 <= input.size(), "more frames than the file can hold");
    fuzz::check(!seen.whole || seen.ok, "a whole recording that cannot be read");
    for (const qint64 segment : {avirepair::kSegmentBytes, qint64(200)}) {
        QByteArray made;
        QBuffer out(&made);
        out.open(QIODevice::WriteOnly);
        const avirepair::Outcome o = avirepair::rebuild(in, out, segment);
        out.close();
        if (!o.ok)
            continue;
        fuzz::check(o.frames >= 1 && o.frames <= seen.frames, "a clip of frames the reading did not count");
        QBuffer back(&made);
        back.open(QIODevice::ReadOnly);
        const avirepair::Outcome again = avirepair::inspect(back);
        fuzz::check(again.whole && again.frames == o.frames, "the clip made is not whole",
                    QStringLiteral("%1 of %2").arg(again.frames).arg(o.frames));
        QByteArray remade;
        QBuffer out2(&remade);
        out2.open(QIODevice::WriteOnly);
        fuzz::check(avirepair::rebuild(back, out2, segment).ok && remade == made, "the clip made again differs");
    }
    return 0;
}
