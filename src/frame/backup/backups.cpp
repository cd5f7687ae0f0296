/*
 * Free functions for the database's whole copies: where the daily copy goes, clearing the
 * leftovers of interrupted daily copies, listing and deleting the backups in save/, and naming the
 * snapshot a restore keeps.
 */
#include "frame/backup/backups.h"

#include "model/examfolder.h"
#include "platform/dbbackup.h"
#include "platform/log.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace backup {

// appDir is joined with no separator added, so it must end in '/'. The 5th of any month gives
// save365/5.mdb, so the same name comes back each month.
QString dailyCopyPath(const QString &appDir, const QDate &day)
{
    return appDir + QStringLiteral("save365/") + QString::number(day.day()) + QStringLiteral(".mdb");
}

bool removeDailyCopyLeftovers(const QString &appDir, QString *refused)
{
    const QString folder = appDir + QStringLiteral("save365");
    // The refusal text is handed back through refused before the early return, so a caller can
    // report it even when the result is false.
    const QString outside = examfolder::refusal(folder, QStringLiteral("启动时没有清除其中中断的每日备份留下的副本，它们原样留在那里"));
    if (refused)
        *refused = outside;
    if (!outside.isEmpty())
        return false;
    // Only the day copies' names (dailyCopyPath: 1.mdb … 31.mdb).
    return db_remove_backup_leftovers(folder, QStringLiteral("(?:[1-9]|[12][0-9]|3[01])\\.mdb"));
}

QStringList listBackups(const QString &saveDir)
{
    QStringList out;
    const QDir d(saveDir);
    // Entries are in name order, which is text order, not date order.
    for (const QString &f : d.entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name))
        out << f.left(f.size() - 4);
    return out;
}

void clearBackups(const QString &saveDir)
{
    for (const QString &f : QDir(saveDir).entryList({QStringLiteral("*.mdb")}, QDir::Files))
        if (const QString path = childPath(saveDir, f); !path.isEmpty())
            QFile::remove(path);
}

QString restoreSnapshotName(const QString &saveDir, const QString &entry, const QDate &today)
{
    QString dir = saveDir;
    // The slash is added so that the existence checks below build a valid path.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QString name = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("还原“") + entry + QStringLiteral("”");
    for (int n = 2; QFileInfo::exists(dir + name + QStringLiteral(".mdb")); ++n)
        name += QString::number(n);
    return name;
}

} // namespace backup
