/*
 * Runs a query and prints, row by row, the first saved report of each examination, found from the
 * row's canonical 标识号, save day and name. Each row printed is marked 打印=是 (and given today's 报告时间
 * with the print-time option); the marks are followed by one updateBatch after the loop, whose
 * failure is reported apart from the rows that did not print. Rows without a report or whose print
 * failed are collected with the patient's id and name for the summary.
 */
#include "cases/batchprint.h"

#include "model/casequery.h"
#include "model/appstate.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "printing/w_prints.h"
#include "model/reportlayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace cases {

int printBatch(const QString &jetSql, QWidget *parent)
{
    Recordset rs;
    if (!rs.open(jetSql, g_db_connection())) {
        msgbox(QStringLiteral("病例簿中查询数据库错误！"), MB_OK, MB_INFORMATION, QString(), parent);
        return -1;
    }
    const AppState &s = appState();
    const QString root = dataRoot();
    const bool printTime = s.g_report_time_is_print_time;
    int printed = 0;
    QStringList failed, pdfs;
    // Between two reports the windows repaint, but take no input: nothing of the window may
    // change under the batch (a second batch, a deletion). Closing it ends the batch there.
    const QPointer<QWidget> owner(parent);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        // Repaints and other events run between reports. If a non-null parent is deleted
        // meanwhile, the QPointer becomes null and the batch stops; a null parent never stops it.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (parent && !owner)
            break;
        const QString id = canonicalExamId(rs.text(zhu::kExamId));
        const QVariant saved = rs.value(zhu::kSaveDate);
        const QDate date = storedDay(saved);
        const QString folder = findExamFolder(date, id, root, rs.text(zhu::kName));
        const QStringList reports = savedReportNames(folder);
        // For example, id "A12" and name "张三" give "A12 张三"; an empty name gives just "A12".
        const QString who = rs.text(zhu::kName).isEmpty() ? id : id + QLatin1Char(' ') + rs.text(zhu::kName);
        if (reports.isEmpty()) {
            failed << who + QStringLiteral("：没有保存的报告");
            continue;
        }
        const PrintOutcome done = w_prints::printSavedReport(folder, reports.first(), id);
        if (!done.ok) {
            failed << who + QStringLiteral("：") + done.error;
            continue;
        }
        ++printed;
        if (!done.pdfFile.isEmpty())
            pdfs << done.pdfFile;
        rs.setValue(QStringLiteral("打印"), QStringLiteral("是"));
        if (printTime)
            rs.setValue(QStringLiteral("报告时间"), QDate::currentDate());
    }
    // Runs even after an early stop, so the rows already printed are still marked.
    const bool marked = rs.updateBatch();
    // The summary is not shown, since its owner window is gone.
    if (parent && !owner)
        return printed;

    QString summary = QStringLiteral("批量打印完成：已打印 %1 例").arg(printed);
    if (!failed.isEmpty())
        summary += QStringLiteral("，%1 例没有打印：\n").arg(failed.size()) + failed.join(QLatin1Char('\n'));
    if (!marked)
        summary += QStringLiteral("\n已打印的病历没有能标记为已打印：") + rs.lastError();
    // Only the folder of the first PDF is named.
    if (!pdfs.isEmpty())
        summary += QStringLiteral("\n报告已打印为PDF文件，在：") + QDir::toNativeSeparators(QFileInfo(pdfs.first()).absolutePath());
    msgbox(summary, MB_OK, failed.isEmpty() && marked ? MB_INFORMATION : MB_EXCLAMATION, QString(), parent);
    return printed;
}

} // namespace cases
