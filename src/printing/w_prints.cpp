/*
 * Describes a stored report's page from its files, stamps the examination number and today's date
 * into it, and prints it on the station's printer. Each failure is logged and handed back in the
 * outcome, and the operator is told nothing here.
 */
#include "printing/w_prints.h"

#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "platform/log.h"
#include "printing/reportprint.h"

#include <QDate>

PrintOutcome w_prints::printSavedReport(const QString &examDir, const QString &templ, const QString &examId)
{
    const QString layoutPath = savedLayoutPath(examDir, templ);
    PrintOutcome out;
    ReportPage page;
    // When the stored page cannot be described, nothing is printed and the outcome names the
    // layout path that was looked for.
    if (!loadStoredPage(layoutPath, examDir, templ, &page)) {
        out.error = QStringLiteral("找不到保存的报告：") + layoutPath;
        qCWarning(lcPrinting) << "no saved report" << layoutPath;
        return out;
    }
    page.examId = examId;
    stampPrintDate(&page, QDate::currentDate());
    out = printReportPage(page);
    if (!out.ok)
        qCWarning(lcPrinting) << "printing" << layoutPath << "failed:" << out.error;
    return out;
}
