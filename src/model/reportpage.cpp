#include "model/reportpage.h"

#include "model/appstate.h"
#include "platform/util.h"

QVector<int> stampPrintDate(ReportPage *page, const QDate &day)
{
    QVector<int> changed;
    if (!appState().g_report_time_is_print_time)
        return changed;
    for (int i = 0; i < page->fieldValues.size() && i < page->fieldCaptions.size(); ++i) {
        PageText &value = page->fieldValues[i];
        if (value.visible && page->fieldCaptions[i].text == QStringLiteral("报告时间：")) {
            value.text = shortDateZh(day);
            changed.append(i);
        }
    }
    return changed;
}
