/*
 * Puts the widgets around two long database tasks. copy_file_shell runs db_backup_file behind a
 * window-modal progress dialog; the dialog's cancel button stops the copy through the progress
 * callback, and a failure is logged and shown in a message box. db_show_progress installs the
 * progress shower for db_open's change. That shower opens an application-modal dialog only after
 * half a second and deletes it when an empty "what" says the change has ended.
 */
#include "platform/dbcopy.h"

#include "platform/db.h"
#include "platform/dbbackup.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressDialog>
#include <QWindow>

Q_LOGGING_CATEGORY(lcDbCopy, "station.dbcopy")

bool copy_file_shell(const QString &from, const QString &to, QWidget *owner)
{
    QCoreApplication::processEvents();

    // Shown only when the copy takes long enough to be noticed.
    QProgressDialog progress(QStringLiteral("正在复制 %1 …").arg(QDir::toNativeSeparators(to)),
                             QStringLiteral("取消"), 0, 100, owner);
    progress.setWindowTitle(QStringLiteral("复制"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Reaching the maximum neither hides nor resets the dialog. It is closed explicitly once the
    // copy returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QString why;
    const bool ok = db_backup_file(from, to, &why, [&progress](int done, int total) {
        // A total of 0 would make the range 0..0, which shows a busy bar, so at least 1 is used.
        progress.setMaximum(total > 0 ? total : 1);
        progress.setValue(done);
        QCoreApplication::processEvents();
        // Returning false stops db_backup_file, which then fails with "copy cancelled".
        return !progress.wasCanceled();
    });
    progress.close();
    if (ok)
        return true;
    qCWarning(lcDbCopy) << "copy of" << from << "to" << to << "failed:" << why;
    msgbox(QStringLiteral("系统自动备份没有完成！\n%1 → %2\n%3")
               .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why),
           MB_OK, MB_NOICON, QStringLiteral("注意："), owner);
    return false;
}

void db_show_progress()
{
    db_set_progress_shower([](const QString &what, int done, int total) {
        // Both statics persist across calls. The QPointer becomes null once the dialog is deleted.
        static QPointer<QProgressDialog> progress;
        static QElapsedTimer since;
        if (what.isEmpty()) {
            // Deleting a null pointer does nothing. Invalidating the timer makes the next change
            // start its half second afresh.
            delete progress;
            since.invalidate();
            return;
        }
        // A change done within half a second shows nothing and lets no event run.
        if (!since.isValid())
            since.start();
        if (!progress && since.elapsed() < 500)
            return;
        if (!progress) {
            // Nothing to cancel: the change is made whole or not at all, and the station waits for it.
            progress = new QProgressDialog(what, QString(), 0, 100, nullptr,
                                           Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            progress->setWindowTitle(QStringLiteral("数据库"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->setAutoClose(false);
            progress->setAutoReset(false);
            progress->setMinimumWidth(progress->fontMetrics().horizontalAdvance(what) + 60);
            progress->show();
            // Painted before the next long step, which lets no event run.
            QElapsedTimer shown;
            shown.start();
            // Events are processed for up to 300 ms, in 20 ms turns, until the window is exposed.
            while (!(progress->windowHandle() && progress->windowHandle()->isExposed()) && shown.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        progress->setLabelText(what);
        progress->setMaximum(total > 0 ? total : 1);
        // The value is clamped, so a done past the total or below 0 stays within range.
        progress->setValue(qBound(0, done, progress->maximum()));
        QCoreApplication::processEvents();
    });
}
