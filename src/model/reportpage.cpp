/*
 * Turns font sizes into points, shrinks a one-line value's size until its text fits its box, and
 * writes the print date into the record values captioned "报告时间：". Each works on a font or a
 * ReportPage handed in and keeps no state of its own.
 */
#include "model/reportpage.h"

#include "model/appstate.h"
#include "platform/util.h"

#include <QFontMetricsF>

#include <algorithm>

double fontPoints(const QFont &f)
{
    if (f.pointSizeF() > 0)
        return f.pointSizeF();
    // A pixel size is read on the design page's 96 to the inch, so 12 pixels give 9 points.
    return f.pixelSize() > 0 ? f.pixelSize() * 72.0 / 96.0 : 9.0;
}

double fittedValuePoints(const QString &text, const QFont &font, double points, int boxWidth)
{
    if (text.isEmpty() || points <= kLeastValuePoints)
        return points;
    // Measured at a size of its own in pixels, so that no screen's resolution enters: the
    // design page has 96 of them to the inch.
    constexpr int kMeasurePixels = 96;
    QFont f = font;
    f.setPixelSize(kMeasurePixels);
    // The width at 96 pixels is scaled to the requested size. For example, 480 pixels wide at 10
    // points gives 480 × 13.33 / 96 ≈ 66.7; a box 50 wide leaves 40 of room, so the result is 10 ×
    // 40 / 66.7 = 6 points.
    const double wide = QFontMetricsF(f).horizontalAdvance(text) * (points * 96.0 / 72.0) / kMeasurePixels;
    const double room = boxWidth - kValueMargin;
    if (wide <= room)
        return points;
    return std::max(kLeastValuePoints, room > 0 ? points * room / wide : kLeastValuePoints);
}

QVector<int> stampPrintDate(ReportPage *page, const QDate &day)
{
    QVector<int> changed;
    if (!appState().g_report_time_is_print_time)
        return changed;
    // Only indexes present in both vectors are visited, because caption and value share an index.
    for (int i = 0; i < page->fieldValues.size() && i < page->fieldCaptions.size(); ++i) {
        PageText &value = page->fieldValues[i];
        if (value.visible && page->fieldCaptions[i].text == QStringLiteral("报告时间：")) {
            value.text = shortDateZh(day);
            changed.append(i);
        }
    }
    return changed;
}
