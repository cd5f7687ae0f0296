#include "frame/startup/stationclaim.h"

#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/startup.h"
#include "platform/dialogs.h"
#include "platform/stationlock.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace startup {

namespace {

// The main window (or the login, while it waits) in front and active; a question it shows
// stays above it.
void bringForward()
{
    for (QWidget *w : {static_cast<QWidget *>(W_MDI::existing()), QApplication::activeModalWidget()}) {
        if (!w || !w->isVisible())
            continue;
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        w->raise();
        w->activateWindow();
    }
}

} // namespace

bool claimStationFolder(const QString &folder)
{
    // Never deleted: the lock is held to the very end of the process, when the system lets go
    // of it, after the last file of the run is closed.
    auto *lock = new StationLock;
    QString why;
    const StationLock::Claim claim = lock->claim(folder, &why);
    if (claim == StationLock::Claim::Ours) {
        QObject::connect(lock, &StationLock::calledForward, lock, bringForward);
        lock->listen();
        return true;
    }
    delete lock;
    const QString title = stationTitleFor(readEditionCode(folder));
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(folder));
    if (claim == StationLock::Claim::HeldElsewhere) {
        StationLock::callHolder(folder);
        msgbox(QStringLiteral("工作站程序已经在运行，一个工作站文件夹只能运行一个工作站程序。\n"
                              "请使用已经打开的工作站窗口。\n\n工作站文件夹：%1")
                   .arg(where),
               MB_OK, MB_EXCLAMATION, title);
    } else {
        msgbox(QStringLiteral("无法确认工作站程序是否已经在运行：运行标记无法打开或锁定（%1）。\n"
                              "工作站文件夹：%2\n程序将退出。")
                   .arg(why, where),
               MB_OK, MB_CRITICAL, title);
    }
    return false;
}

} // namespace startup
