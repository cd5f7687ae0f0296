#pragma once
// Every call a lower layer makes into a higher one is connected here, in one place: the hook
// tables and single-function seams that lower windows declare get the windows above them.

namespace frame {

// Sets every hook of the station's run; the start-up calls it first, before any window is
// made. Each hook finds its window when it is called (an absent window: the hook does
// nothing), so the order of the windows' making does not matter. Calling it again sets the
// same hooks again (a test station calls it, then sets its own stubs).
//
// Not set here, because a run uses their defaults and only tests replace them:
// inputHooks().openLine, backup::quitHooks().today and .endProcess, frmbgl::clock and
// ::openDocument, VideoDeviceControl::setFactory, records::setReportSideOverride.
void connectStationWindows();

} // namespace frame
