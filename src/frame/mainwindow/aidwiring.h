#pragma once
// The writing aids' windows, opened from the patient panel, the report page and the menu.
class W_MDI;

// Connects the panel's and the report editor's settings double-clicks to the field settings
// dialog and the doctor lists, 项目字典 to the field dictionary and 报告设计 to the designer
// hand-off (polled by the main window's timer_bg).
void connectWritingAids(W_MDI *mdi);
