// Report layouts (templates and saved reports): any file reads without a fault, and a save
// of what was read, merged into the same file, reads back as the same layout.
#include "fuzzsupport.h"

#include "model/reportlayout.h"
#include "platform/gbk.h"

namespace {
QStringList keys(const LayoutElement &e)
{
    const LayoutFont &f = e.font, &v = e.valueFont;
    return {e.name, e.left, e.top, e.width, e.height, f.name, f.italic, f.size, f.strike, f.bold, f.underline,
            f.color, e.tabIndex, e.tag, e.picture, e.fieldValue, v.name, v.size, v.color};
}
QString describe(const ReportLayout &l)
{
    QStringList out;
    for (const QVector<LayoutElement> *s : {&l.label, &l.dan, &l.text, &l.image, &l.line, &l.field, &l.lbHint}) {
        out << QString::number(s->size());
        for (const LayoutElement &e : *s)
            out << keys(e);
    }
    return out.join(QLatin1Char('|'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const ReportLayout first = parseReportLayout(input);
    pageSplitRect(first);
    for (const LayoutElement &e : first.label) {
        layoutColor(e.font.color);
        layoutBool(e.font.bold);
        layoutNumber(e.left);
    }
    // Only what GBK holds can be written and read back the same.
    if (!gbkCanEncode(fromGbk(input)))
        return 0;
    const QString merged = mergeReportLayout(fromGbk(input), first);
    const ReportLayout again = parseReportLayout(toGbk(merged));
    const QString expected = describe(first);
    if (describe(again) != expected)
        fuzz::fail("a saved layout reads back otherwise", expected);
    return 0;
}
