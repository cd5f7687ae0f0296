#include "platform/processes.h"

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

bool startWatchedProgram(const QString &program, const QStringList &arguments, const QString &workDir,
                         qint64 *pid, QString *error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workDir);
    qint64 id = 0;
    if (!p.startDetached(&id)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    if (pid)
        *pid = id;
    return true;
}

bool programRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // A detached program is no child of ours: it is reaped elsewhere, and signal 0 only asks
    // whether it is still there.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}
