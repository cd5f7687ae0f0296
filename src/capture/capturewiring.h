#pragma once
// Connects what lower windows leave open to the capture windows: the capture-card settings
// dialog, the image list's special-capture editor and device-folder import.
namespace capture {
void connectStationWindows();
}
