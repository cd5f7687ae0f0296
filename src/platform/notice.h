#pragma once
// A failure the platform tells the operator by itself: a settings file that could not be
// written, the database gone, a right missing. The dialog seam (platform/dialogs, in the
// platform's widget library) shows it as a message box; without it, as in a program of the
// model alone, it is only logged.
#include <QString>

#include <functional>

// icon: one of MsgIcon (platform/dialogs.h).
void platformNotice(const QString &text, int icon);
void setPlatformNoticeShower(std::function<void(const QString &text, int icon)> shower);
