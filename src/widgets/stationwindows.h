#pragma once
// The windows of the run that other windows reach: the capture window, the box the
// field-settings window fills and the signature line being signed. They sit beside the
// application state (model/appstate.h), which holds no widget. One per run. The report window
// in front is report/w_rpt activeReport().
#include <QPointer>

class CaptureWindow;
class QLabel;
class QLineEdit;

struct StationWindows {
    CaptureWindow *g_capture_window = nullptr;
    QPointer<QLineEdit> g_fieldlist_target;
    QPointer<QLabel> g_signature_line;
};

StationWindows &stationWindows();
// Test seam: forgets every window, as at the start of a run.
void resetStationWindows();
