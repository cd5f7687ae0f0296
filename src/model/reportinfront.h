#pragma once
// The report in front: which examination's report the operator works on, the current one or
// the opened one, and whether an opened examination is open at all (the tab bar shows its
// tab). The run keeps this in one place, here. Every operation on "the report shown" reads
// it (shownDocument()); the report window in front is the window of its examination
// (report/w_rpt.h activeReport()); the main window's 当前的报告/打开的报告 buttons
// only show it (changed). An operation that acts on one examination (save, print, the
// network report) takes that examination from its caller instead of asking which is shown.
#include <QObject>

class ExamDocument;

class ReportInFront : public QObject {
    Q_OBJECT
public:
    // The opened examination's report is in front (else the current one's).
    bool opened() const { return m_opened; }
    // Emits changed when it changes.
    void setOpened(bool opened);
    // The document of the report in front.
    ExamDocument &document() const;

    // A stored examination is open beside the current one (the tab bar shows its tab); its
    // report in front always is.
    bool openedExamOpen() const { return m_openedExamOpen || m_opened; }
    void setOpenedExamOpen(bool open) { m_openedExamOpen = open; }

    // Back to the start of a run: the current report in front, no opened examination.
    void reset();

Q_SIGNALS:
    void changed(bool opened);

private:
    bool m_opened = false;
    bool m_openedExamOpen = false;
};

ReportInFront &reportInFront();
