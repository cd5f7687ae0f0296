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

QString &desktopOpener()
{
    static QString program = QStringLiteral("xdg-open");
    return program;
}

void openWithDesktop(const QString &path, std::function<void(bool opened)> outcome)
{
    // Watched rather than detached: only its end tells whether the desktop found a program. It
    // is not parented, so a station that quits first leaves the opened program alone.
    auto *p = new QProcess;
    p->setProgram(desktopOpener());
    p->setArguments({path});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    auto tell = [p, outcome](bool opened) {
        p->disconnect();
        p->deleteLater();
        if (outcome)
            outcome(opened);
    };
    QObject::connect(p, &QProcess::finished, p, [tell](int code, QProcess::ExitStatus status) {
        tell(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [tell](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            tell(false);
    });
    p->start();
}
