#pragma once
// Connects the recorder (F5, the button 录像), the pre-capture area (its tab-bar indicator, the
// quit, the panels' Enter-key and new-examination imports) and the clip player of the case
// browser to the windows that reach them through hooks.
namespace clipwiring {
void connectStationWindows();
}
