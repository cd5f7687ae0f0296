// A stored examination's page as printing describes it (loadStoredPage): its layout, its
// bodies and the pictures the layout names (stills, line pictures, the annotation diagram).
// Any files describe a page without a fault, with one element for each element the layout
// lists.
//
// The input is the layout a_report.ini, the bodies adiagnose0.rtf and adiagnose1.rtf, the still
// image/1.bmp, the line picture line/1.bmp and the diagram hint/1.bmp, in that order, separated
// by lines "####" (the layout names the pictures by those names).
#include "fuzzsupport.h"

#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "platform/dialogs.h"

namespace {
const char *const kFiles[] = {"2026-12/1/a_report.ini", "2026-12/1/adiagnose0.rtf", "2026-12/1/adiagnose1.rtf",
                              "2026-12/1/image/1.bmp",  "line/1.bmp",               "hint/1.bmp"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QVector<QByteArray> files = fuzz::files(fuzz::bytes(data, size), int(std::size(kFiles)));
    for (size_t i = 0; i < std::size(kFiles); ++i)
        fuzz::put(QString::fromLatin1(kFiles[i]), files[i]);

    const QString examDir = fuzz::station() + QStringLiteral("2026-12/1/");
    const QString layoutPath = savedLayoutPath(examDir, QStringLiteral("a"));
    ReportPage page;
    fuzz::check(loadStoredPage(layoutPath, examDir, QStringLiteral("a"), &page), "a stored page is not described");
    ReportLayout layout;
    readReportLayout(layoutPath, &layout);
    fuzz::check(page.labels.size() == layout.label.size() && page.bodies.size() == layout.text.size()
                    && page.stills.size() == layout.image.size() && page.lines.size() == layout.line.size()
                    && page.fieldValues.size() == layout.field.size(),
                "the page does not show every element of its layout");
    DialogSeam::reset();
    return 0;
}
