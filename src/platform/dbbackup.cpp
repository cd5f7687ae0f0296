// The consistent copy of a database file (SQLite's backup API, written aside and renamed)
// and the names a copy cut short leaves behind.
#include "platform/dbbackup.h"

#include "platform/dbinternal.h"
#include "platform/log.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <cstdio>
#include <sys/stat.h>
#include <sqlite3.h>

using dbinternal::lastSqliteError;

// destNames goes into the pattern as a group of alternatives, anchored at both ends. With
// destNames "kv\.mdb", both ".kv.mdb.<32 lower-case hex>.tmp" and the same name with "-journal"
// match. A name with upper-case hex or any other suffix does not match.
bool db_is_backup_leftover(const QString &fileName, const QString &destNames)
{
    const QRegularExpression aside(QStringLiteral("^\\.(?:%1)\\.[0-9a-f]{32}\\.tmp(?:-journal)?$").arg(destNames));
    return aside.match(fileName).hasMatch();
}

bool db_remove_backup_leftovers(const QString &folder, const QString &destNames)
{
    bool all = true;
    const QDir dir(folder);
    // The two filters only narrow the listing to names starting with a dot. Hidden is needed
    // because such names count as hidden on Unix. Each name is still checked against the full
    // pattern below.
    for (const QString &f : dir.entryList({QStringLiteral(".*.tmp"), QStringLiteral(".*.tmp-journal")},
                                          QDir::Files | QDir::Hidden | QDir::System)) {
        if (!db_is_backup_leftover(f, destNames))
            continue;
        // The copy writes a plain file; a link or anything else of the name is not ours.
        const QString path = childPath(folder, f);
        struct stat st {};
        // lstat does not follow links, so a link or anything else that is not a plain file is
        // skipped. When childPath gives an empty path, the entry is counted as not removed.
        if (!path.isEmpty() && (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)))
            continue;
        if (path.isEmpty() || !removeEntry(path)) {
            qCWarning(lcFiles) << "a cut-short database copy cannot be removed:" << path;
            all = false;
        }
    }
    return all;
}

bool db_backup_file(const QString &sourcePath, const QString &destPath, QString *error,
                    const std::function<bool(int done, int total)> &progress)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(sourcePath).isFile())
        return fail(QStringLiteral("数据库文件不存在：") + sourcePath);
    const QFileInfo destInfo(destPath);
    // The name takes the form "<folder>/.<dest name>.<32 hex digits>.tmp", which is exactly what
    // db_is_backup_leftover recognises. The fresh UUID keeps two copies to the same destination
    // from sharing a file.
    const QString tmp = destInfo.absolutePath() + QStringLiteral("/.") + destInfo.fileName() + QStringLiteral(".")
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");

    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    QString why;
    // The source is opened read-only, so the copy never writes to it.
    if (sqlite3_open_v2(QFile::encodeName(sourcePath).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        why = lastSqliteError(src);
    } else if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        why = lastSqliteError(dst);
    } else {
        sqlite3_busy_timeout(src, 5000);
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
        if (!b) {
            why = lastSqliteError(dst);
        } else {
            // In one step unless someone watches; then in slices, so the watcher can show
            // how far it got and stop the copy.
            const int slice = progress ? 256 : -1;
            int rc;
            int waits = 0;
            bool stopped = false;
            for (;;) {
                rc = sqlite3_backup_step(b, slice);
                // A busy or locked source is retried up to 100 times, 50 ms apart (about 5
                // seconds). rc then stays BUSY or LOCKED and is reported through sqlite3_errstr
                // below.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    if (++waits > 100)
                        break;
                    QThread::msleep(50);
                    continue;
                }
                if (rc != SQLITE_OK && rc != SQLITE_DONE)
                    break;
                // Pages done is the total minus what remains. For example, 1000 pages with 744
                // remaining after the first slice gives 256.
                const int total = sqlite3_backup_pagecount(b);
                if (progress && !progress(total - sqlite3_backup_remaining(b), total)) {
                    stopped = true;
                    break;
                }
                if (rc == SQLITE_DONE)
                    break;
            }
            sqlite3_backup_finish(b);
            // No room left for the copy is named as a save names it.
            const bool full = (rc & 0xff) == SQLITE_FULL || (sqlite3_errcode(dst) & 0xff) == SQLITE_FULL;
            if (stopped)
                why = QStringLiteral("copy cancelled");
            else if (full)
                why = QStringLiteral("%1，文件 %2 无法写入").arg(diskFullReason(), QDir::toNativeSeparators(destPath));
            else if (rc != SQLITE_DONE)
                why = QString::fromUtf8(sqlite3_errstr(rc));
            else if (sqlite3_errcode(dst) != SQLITE_OK)
                why = lastSqliteError(dst);
        }
    }
    // Both handles are closed on every path, including when an open failed. A failed close is
    // reported only when no earlier reason was found.
    sqlite3_close(src);
    if (sqlite3_close(dst) != SQLITE_OK && why.isEmpty())
        why = QStringLiteral("cannot close the copy");
    // The destination is touched only here, and only once everything before has succeeded.
    if (why.isEmpty() && std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(destPath).constData()) != 0)
        why = QStringLiteral("cannot rename the copy to ") + destPath;
    if (!why.isEmpty()) {
        // Any failure removes the aside file and its journal, so no leftover stays behind.
        QFile::remove(tmp);
        QFile::remove(tmp + QStringLiteral("-journal"));
        return fail(why);
    }
    return true;
}
