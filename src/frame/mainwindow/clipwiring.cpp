/*
 * Sets the hooks through which the input, quit, pre-capture, case-browser and patient-panel code
 * reach the recorder, the pre-capture area, the tab bar and the clip player. Each lambda looks its
 * window up when it runs, without capturing it. The hooks can therefore be set before those
 * windows exist, and a window found missing at call time is checked for where the code tests it.
 */
#include "frame/mainwindow/clipwiring.h"

#include "capture/w_capvideo.h"
#include "cases/casehooks.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "widgets/clicklabel.h"
#include "frame/tabbar/w_pkvkey.h"
#include "images/w_currday.h"
#include "images/w_film.h"
#include "records/patientpanel.h"
#include "templates/frmbook_sel.h"

#include <QFileInfo>

namespace clipwiring {

void connectStationWindows()
{
    // F5: a recording stops; otherwise the recorder opens as by 录像 and records.
    inputHooks().recorderToggle = [] {
        // While a recording runs, F5 only stops it, and does nothing if the recorder window is
        // gone.
        if (appState().g_recording_flag) {
            if (w_capvideo *rec = w_capvideo::existing())
                rec->stoplu();
            return;
        }
        W_MDI *mdi = W_MDI::existing();
        if (mdi)
            mdi->cmd_luzhi_Click();
        // Without a main window the button handler is skipped, but the recorder is still asked to
        // record.
        w_capvideo::instance(mdi)->cmd_luzhi();
    };

    // Esc: the template selector sends its text while it is shown (asking loads it hidden).
    inputHooks().selectorShown = [] { return frmbook_sel::instance()->isVisible(); };
    inputHooks().selectorSend = [] { frmbook_sel::instance()->to_rptform(); };

    backup::quitHooks().stopPrecapture = [] {
        // Only an area that exists and is open is stopped; otherwise the quit goes on without it.
        if (w_currday *area = w_currday::existing(); area && area->isOpen())
            area->stop_yc();
    };

    precaptureHooks().indicator = [](bool shown, const QString &caption, const QColor &colour) {
        w_pkvkey *tabs = w_pkvkey::existing();
        if (!tabs || !tabs->lb_yc)
            return;
        ClickLabel *lb = tabs->lb_yc;
        // Caption and size change only when shown; the colour and visibility below are set either
        // way, and a missing tab bar or label makes the whole call do nothing.
        if (shown) {
            lb->setText(caption);
            lb->adjustSize();
        }
        QPalette p = lb->palette();
        p.setColor(QPalette::WindowText, colour);
        lb->setPalette(p);
        lb->setVisible(shown);
        if (shown)
            lb->raise();
    };

    // The case browser's 播放: a stored examination's clip plays, but nothing is grabbed from it.
    cases::caseHooks().playClip = [](const QString &clipFile, QWidget *owner) {
        const QFileInfo clip(clipFile);
        QWidget *mdi = W_MDI::existing();
        // The main window is preferred as parent, with the browser's owner widget as the fallback.
        w_film::play(clip.absolutePath(), clip.fileName(), false, mdi ? mdi : owner);
    };

    PanelHooks &panel = panelHooks();
    panel.enterPrecaptureCheck = [](const QString &column, const QString &value) {
        return w_currday::enterImport(column, value);
    };
    panel.newExamPrecaptureImport = [](const QString &column, const QString &value) {
        w_currday::newExamImport(column, value);
    };
}

} // namespace clipwiring
