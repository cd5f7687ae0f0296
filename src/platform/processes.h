#pragma once
// Outside programs started by the station and watched while they run. A program is started
// with an argument list, never through a shell, and detached: it outlives the station.
#include <QString>
#include <QStringList>

// Starts program with arguments in workDir. On success *pid holds its process id; on failure
// *error says why.
bool startWatchedProgram(const QString &program, const QStringList &arguments, const QString &workDir,
                         qint64 *pid, QString *error = nullptr);
// True while the process of that id exists.
bool programRunning(qint64 pid);
