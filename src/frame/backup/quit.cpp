#include "frame/backup/quit.h"

#include "cases/openexam.h"
#include "frame/backup/backups.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/clicklabel.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/imagestore.h"
#include "model/reportinfront.h"
#include "platform/clock.h"
#include "platform/dbcopy.h"
#include "platform/dialogs.h"
#include "platform/util.h"
#include "report/reportdocs.h"

#include <QApplication>
#include <QWidget>

namespace backup {

namespace {

void endRun()
{
    lock_system_keys(false);
    if (w_pkvkey *bar = w_pkvkey::existing())
        bar->hide();
    if (W_MDI *mdi = W_MDI::existing())
        mdi->hide();
    QCoreApplication::exit(0);
}

// The questions of settleBeforeLeaving, each over the page of its examination.
bool settleBoth(bool *discard)
{
    ExamDocument &cur = currentDocument();
    // The opened examination's edits are asked about, not dropped silently.
    if (!cases::settleOpenedEdits())
        return false;

    // The current examination's own folder tells whether it holds stills: the image list may
    // be showing the opened examination's.
    const bool stills = !ImageStore(cur.imageDir()).stills().isEmpty();
    const bool unsaved = cur.savedOnce() ? cur.modified() : (cur.modified() || stills);
    if (!unsaved)
        return true;
    const QString question = cur.savedOnce() ? QStringLiteral("报告已做过修改,是否保存?")
                                             : QStringLiteral("报告尚未保存,是否保存?");
    const int answer = reportdocs::askAbout(cur, question, MB_YESNOCANCEL);
    if (answer == ID_CANCEL)
        return false;
    if (answer == ID_YES)
        return reportdocs::saveCurrentExam();
    *discard = !cur.savedOnce();
    return true;
}

} // namespace

QuitHooks &quitHooks()
{
    static QuitHooks hooks;
    return hooks;
}

QDate today()
{
    return quitHooks().today ? quitHooks().today() : stationToday();
}

void endProcess()
{
    if (quitHooks().endProcess)
        quitHooks().endProcess();
    else
        endRun();
}

bool settleBeforeLeaving(bool *discard)
{
    *discard = false;
    const reportdocs::ShownPage shown;
    const bool settled = settleBoth(discard);
    if (!settled)
        shown.restore();
    return settled;
}

void quit_kv()
{
    if (StationBusy::active())
        return;
    const StationBusy busy;
    // Each question shows the page it asks about; a quit given up shows what was shown.
    const reportdocs::ShownPage shown;
    bool discard = false;
    if (!settleBeforeLeaving(&discard))
        return;
    const int confirm = msgbox(QStringLiteral("确认是否退出？\r\r退出系统，请点击 【是】"), MB_YESNO, MB_QUESTION,
                               QStringLiteral("退出："));
    if (confirm != ID_YES) {
        shown.restore();
        return;
    }
    // Stills of a declined examination must not reach the patient who takes its number next.
    if (discard)
        reportdocs::discardCurrentExam();
    if (reportInFront().openedExamOpen()) {
        if (W_MDI *mdi = W_MDI::existing())
            mdi->closeopen();
        if (w_pkvkey *bar = w_pkvkey::existing())
            bar->hidetab();
    }
    extwin();
}

void extwin()
{
    const AppState &s = appState();
    if (currentDocument().recordWritten()) {
        copy_file_shell(appPath(QStringLiteral("kv.mdb")), dailyCopyPath(s.g_app_dir, today()), W_MDI::existing());
    }
    reportdocs::clearParkedBodies(reportdocs::parkingFolder(false));
    reportdocs::clearParkedBodies(reportdocs::parkingFolder(true));
    if (s.g_yc_active && quitHooks().stopPrecapture)
        quitHooks().stopPrecapture();
    endProcess();
}

} // namespace backup
