#pragma once
// Outside programs started by the station and watched while they run. A program is started
// with an argument list, never through a shell, and detached: it outlives the station.
#include <QString>
#include <QStringList>

#include <functional>

// Starts program with arguments in workDir. On success *pid holds its process id; on failure
// *error says why.
bool startWatchedProgram(const QString &program, const QStringList &arguments, const QString &workDir,
                         qint64 *pid, QString *error = nullptr);
// True while the process of that id exists.
bool programRunning(qint64 pid);

// Opens path in the desktop's program for its type (xdg-open), without waiting for it. outcome
// runs once, later, in this thread: false when the desktop has no such program (xdg-open ends
// with a failure) or xdg-open cannot be started, true when the program took the file.
void openWithDesktop(const QString &path, std::function<void(bool opened)> outcome);
// The opener openWithDesktop starts (tests put a stand-in in its place).
QString &desktopOpener();
