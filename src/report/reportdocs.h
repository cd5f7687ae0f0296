#pragma once
// The current and the opened report of a run, as the main window drives them: finding or
// making each report window by its tag, new / save / print / close, the examination counter,
// the template list with its switch that keeps the named bodies, and opening a stored
// examination into the opened report.
//
// The main window's operations (LoadNewDoc, new_bg, save_bg, print_bg, closeopen, sel_rpt,
// search_rpt and the template list's change) are thin calls into these functions.
#include "model/printoutcome.h"

#include <QDate>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class ExamDocument;
class QWidget;
class w_rpt;
struct ReportPage;

namespace reportdocs {

// Windows of other parts of the station that the report operations reach (connected in
// frame/wiring). Each is optional: an unset entry makes its step do nothing (as a missing
// window would).
struct DocHooks {
    // The image list's thumbnails: how many (the empty first one included), the picture and
    // the tag (file name of the still) of thumbnail i.
    std::function<int()> thumbCount;
    std::function<QPixmap(int)> thumbPicture;
    std::function<QString(int)> thumbTag;
    std::function<void()> clearImages;                   // empties the image list
    std::function<void(const QString &)> createThumbs;   // rebuilds it from an image folder
    std::function<void()> videoRefresh;                  // the recorder's clip list follows the shown examination
    std::function<void()> clearVideo;                    // deletes the clips of that list's folder
    std::function<void()> refreshQuickSearch;            // the quick-search pane re-runs its query
    std::function<void()> refreshCaseBrowser;            // the open case browser re-runs its query
    // Prints a report page, tells the operator, and says whether it was printed.
    std::function<PrintOutcome(const ReportPage &)> printReport;
    // Writes the network-report picture of an examination from its page.
    std::function<void(const ReportPage &, const ExamDocument &)> networkReport;
    // Opens the zoom viewer on a picture slot's picture; stillPath names the still it shows
    // ("" when the slot names none), so the viewer can read the still at its full size.
    std::function<void(const QPixmap &, const QString &stillPath)> zoomPicture;
    // Opens the signature picker for stationWindows().g_signature_line (set just before).
    std::function<void()> signaturePicker;
};
DocHooks &docHooks();

// True when the image list holds no still: a single thumbnail without a picture (or none).
bool imageListEmpty();

// ---- Parked bodies ----------------------------------------------------------------------------
// "txttemp" (current report) or "txtopentemp" (opened report) under the application folder.
QString parkingFolder(bool opened);
// The parked file of a named body; a name that is no plain file name is made one.
QString parkedBodyPath(const QString &folder, const QString &name);
void clearParkedBodies(const QString &folder);
// Saves every named, non-empty body of the report into the folder (later index wins).
void parkBodies(w_rpt *report, const QString &folder);
// Loads the parked file of every named body that has one.
void reloadBodies(w_rpt *report, const QString &folder);

// ---- Operations of the main window --------------------------------------------------------------
// A report window was just made (by the main window): its close box is refused; the first
// current report also clears the parked bodies of an earlier run, answers the patient
// panel's report commands.
void reportMade(w_rpt *report);
// Makes the report window of the tag the active report (made and placed in the main window
// when missing), shows it with its caption and gives it the focus.
w_rpt *loadNewDoc(const QString &tag);
// Line i of the report was clicked: a signature line (its document tag begins with "qm", its picture
// lies under line/qm/) becomes stationWindows().g_signature_line and the signature picker opens for
// it; other lines ignore the click.
void signatureLineClicked(w_rpt *report, int index);
void selRpt(const QString &name);
void newBg();
// Saves the report shown. False when nothing was saved (refused, declined, unchanged or failed).
bool saveBg();
// Prints the report shown; only a printout that was made marks the examination printed.
void printBg();
// Prints the page of a report window through print (docHooks().printReport when none is
// given). When the station takes the report time as the time of printing, the page prints
// with today's date there, and the window shows it once the printout was made.
PrintOutcome printReportWindow(w_rpt *report, const std::function<PrintOutcome(const ReportPage &)> &print = {});
// Closes the opened examination, its edits dropped without a question: its callers ask first
// (the close cross, 退出).
void closeOpen();
void searchRpt();
// The template list's selection changed (by the operator or by code).
void templateSwitch();
// The template list shows the template of the report in front, without a switch (nothing
// when that template is not in the list).
void listShowsTemplateInFront();
// Refills the template list and lays the current report out again from its template, its
// named bodies kept, whichever report is shown: the opened report is left as it is.
void reloadTemplatesIntoCurrent();
// Saves the current examination whichever report is shown: record, layout and bodies, the
// counter at its first save, then the panes that list it. False when a part failed (the
// operator has been told); the examination must then not be discarded.
bool saveCurrentExam();
// Drops the current examination as the No of a new report's question does: its parked
// bodies, clips and stills go, its folder is emptied and it starts afresh, so that nothing
// of it reaches the examination that takes its number next.
bool discardCurrentExam();

// ---- Questions about one examination --------------------------------------------------------------
// The examination a question is about, as the operator reads it: its 姓名 and 标识号.
QString examNamed(const ExamDocument &exam);
// Brings the current (opened false) or the opened report to the front.
void showReportOf(bool opened);
// Asks question (msgbox's buttons, a question's icon) about exam with its page in front, out
// from under the live video, and the patient named above the question. Returns the answer.
int askAbout(const ExamDocument &exam, const QString &question, int buttons);
// What the station shows, kept before questions bring another page forward, and shown again
// by restore() when the operation does not go on: the live video or the report in front, and
// the keyboard back in the box of that page the operator was in (else in the box last used
// there: the keyboard was on a pane's button or list).
class ShownPage {
public:
    ShownPage();
    void restore() const;

private:
    bool m_opened = false;
    bool m_video = false;
    QPointer<QWidget> m_box;
};

// ---- Opening a stored examination -------------------------------------------------------------
// A row of zhu as (column, value) pairs. templ names the saved report of the examination
// folder to open; empty takes the first saved one (the current template when there is none).
// Fills the opened-examination state, shows the opened-report tab and the opened report with
// its saved page, bodies and stills, and fills the opened patient panel from the row.
using StoredRow = QVector<QPair<QString, QVariant>>;
bool openStoredExam(const StoredRow &row, const QString &templ = QString());
// A column of such a row as a box shows it ("" for Null or a missing column), and as a date.
QString storedRowText(const StoredRow &row, const QString &column);
QDate storedRowDate(const StoredRow &row, const QString &column);

} // namespace reportdocs
