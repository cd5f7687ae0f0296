#pragma once
// The windows of the run that other windows reach: the report shown, the capture window, the
// box the field-settings window fills and the signature line being signed. They sit beside the
// application state (model/appstate.h), which holds no widget. One per run.
#include <QPointer>

class CaptureWindow;
class QLabel;
class QLineEdit;
class w_rpt;

struct StationWindows {
    QPointer<w_rpt> g_active_report;
    CaptureWindow *g_capture_window = nullptr;
    QPointer<QLineEdit> g_fieldlist_target;
    QPointer<QLabel> g_signature_line;
};

StationWindows &stationWindows();
// Test seam: forgets every window, as at the start of a run.
void resetStationWindows();
