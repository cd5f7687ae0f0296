#pragma once
// The stored-report printer "打印报告": a saved report of a stored examination printed from
// its files (layout <folder><template>_report.ini, bodies <template>diagnose<i>.rtf or
// diagnose<i>.rtf, stills under image/, lines and signatures under line/) without opening it
// in the report window. Each print builds a fresh copy of the report page from the design, so
// nothing of an earlier report (a signature, a caption) carries over, and the page is never
// shown. The page is printed by the report printer's drawers on the station's printer, one
// print job per report; a first body longer than its box goes on on a second page.
#include "printing/reportprint.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class w_rpt;

class w_prints : public QWidget {
    Q_OBJECT
public:
    // Made on first use; printing never shows it.
    static w_prints *instance();
    ~w_prints() override;

    // Prints the saved layout file s_name of the selected examination (g_sel_exam_dir,
    // g_sel_exam_id). Tells nothing to the operator: the caller says what failed.
    PrintOutcome p_print(const QString &s_name);

    // The saved report <examDir><templ>_report.ini of examination examId (in the barcode).
    // A missing layout file prints nothing and fails.
    static PrintOutcome printSavedReport(const QString &examDir, const QString &templ, const QString &examId);

    // The page of the last print (kept until the next one); null before the first.
    w_rpt *page() const;

private:
    explicit w_prints(QWidget *parent = nullptr);
    PrintOutcome printLayout(const QString &layoutPath, const QString &examDir, const QString &templ,
                             const QString &examId);

    QPointer<w_rpt> m_page;
    static QPointer<w_prints> s_instance;
};
