#pragma once
// Leaving the station: the questions about unsaved work, the confirmation, the daily copy of
// the database, the removal of the parked report bodies, and the end of the process. The
// tab bar's 退出 and the main window's close box both come here.
#include <QDate>
#include <functional>

namespace backup {

struct QuitHooks {
    std::function<void()> stopPrecapture;  // stops a running pre-capture (the pre-capture area, frame/wiring)
    // Test seams, unset in a run: the date of the daily copy (default: the station's clock)
    // and the end of the run (default: windows hidden, event loop left).
    std::function<QDate()> today;
    std::function<void()> endProcess;
};
QuitHooks &quitHooks();
// Today by the hooks' clock.
QDate today();
// Ends the run at once, without questions (the end of a quit and of a restore).
void endProcess();

// Asks about the unsaved work of the opened and of the current examination and saves what
// the operator chose to keep. False when the operator cancelled or a save failed: nothing may
// end then. *discard is set when the never-saved current examination is to be dropped (No):
// the caller drops it once it really leaves. Closes nothing.
bool settleBeforeLeaving(bool *discard);

// The quit: settle, confirm, then drop what was declined, close the opened report and end
// through extwin. Returns when the operator stays (Cancel, No to the confirmation, a failed
// save); everything is then as it was, except what a Yes saved.
void quit_kv();
// The daily copy when the current examination was saved in this run, the parked bodies
// removed, a pre-capture stopped, the process ended.
void extwin();

} // namespace backup
