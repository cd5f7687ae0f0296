// The ruler list (set_info/rular.ini): any file reads without a fault and in time, and the
// list saved and read again has the same entries.
#include "fuzzsupport.h"

#include "images/editor/rulers.h"
#include "platform/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString file = fuzz::put(QStringLiteral("set_info/rular.ini"), fuzz::bytes(data, size));
    const QStringList list = rulers::loadList(file);
    double x = 0, s = 0;
    rulers::readCurrent(file, &x, &s);
    for (const QString &e : list) {
        Ruler r;
        if (rulers::parseEntry(e, &r))
            fuzz::check(r.display > 0 && r.real > 0, "a ruler of 0 was taken", e);
        // What the settings format cannot hold as a value: text outside GBK, and a value in
        // quotes (the reader takes one pair of quotes off, as the profile functions do).
        const bool quoted = e.size() >= 2 && (e.front() == QLatin1Char('"') || e.front() == QLatin1Char('\''))
                            && e.back() == e.front();
        if (!gbkCanEncode(e) || quoted)
            return 0;
    }
    if (!rulers::saveList(list, file))
        return 0;
    fuzz::check(rulers::loadList(file) == list, "the ruler list changed by a save", list.join(QLatin1Char('\n')));
    return 0;
}
