#include "printing/w_prints.h"

#include "model/appstate.h"
#include "model/reportlayout.h"
#include "platform/log.h"
#include "platform/util.h"
#include "report/w_rpt.h"

#include <QDate>
#include <QFileInfo>

QPointer<w_prints> w_prints::s_instance;

namespace {
const QString kReportSuffix = QStringLiteral("_report.ini");
const QString kPageTag = QStringLiteral("rpt_print");
} // namespace

w_prints *w_prints::instance()
{
    if (!s_instance)
        s_instance = new w_prints;
    return s_instance;
}

w_prints::w_prints(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("w_prints"));
    setWindowTitle(QStringLiteral("打印报告"));
    // Designed 12510 × 9000 twips at -405, 11280 twips.
    setGeometry(twipsToPx(-405), twipsToPx(11280), twipsToPx(12510), twipsToPx(9000));
}

w_prints::~w_prints()
{
    if (s_instance == this)
        s_instance = nullptr;
}

w_rpt *w_prints::page() const
{
    return m_page;
}

PrintOutcome w_prints::p_print(const QString &s_name)
{
    const AppState &s = appState();
    const QString file = QFileInfo(s_name).fileName();
    const QString templ = file.endsWith(kReportSuffix) ? file.left(file.size() - kReportSuffix.size()) : s.g_sel_template;
    return printLayout(s_name, s.g_sel_exam_dir, templ, s.g_sel_exam_id);
}

PrintOutcome w_prints::printSavedReport(const QString &examDir, const QString &templ, const QString &examId)
{
    return instance()->printLayout(savedLayoutPath(examDir, templ), examDir, templ, examId);
}

PrintOutcome w_prints::printLayout(const QString &layoutPath, const QString &examDir, const QString &templ,
                                   const QString &examId)
{
    PrintOutcome out;
    if (!QFileInfo(layoutPath).isFile()) {
        out.error = QStringLiteral("找不到保存的报告：") + layoutPath;
        qCWarning(lcPrinting) << "no saved report" << layoutPath;
        return out;
    }
    // A fresh page from the design for every report.
    delete m_page;
    m_page = new w_rpt(kPageTag, this);
    m_page->hide();

    w_rpt::PageSource src;
    src.layoutPath = layoutPath;
    src.opened = true;
    src.examDir = examDir;
    src.imageDir = examDir + QStringLiteral("image/");
    src.templ = templ;
    src.printOnly = true;
    m_page->loadPage(src);

    ReportPage page = m_page->page();
    page.windowTag.clear();
    page.imageDir = src.imageDir;
    page.examId = examId;
    page.layoutPath = layoutPath;
    page.templ = templ;
    page.storedReport = true;
    stampPrintDate(&page, QDate::currentDate());
    out = printReportPage(page);
    if (!out.ok)
        qCWarning(lcPrinting) << "printing" << layoutPath << "failed:" << out.error;
    return out;
}
