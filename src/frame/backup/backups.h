#pragma once
// Whole copies of the database: the names and places of the daily copy, of the backups in
// save/ and of a restore's snapshot, and the listing and clearing of save/. No window here.
#include <QDate>
#include <QString>
#include <QStringList>

namespace backup {

// <appDir>save365/<day of month>.mdb ("1" to "31", no leading zero).
QString dailyCopyPath(const QString &appDir, const QDate &day);

// Removes what daily copies cut short left in <appDir>save365/ (the hidden copy written aside
// and its journal, never renamed into place) and nothing else. Only while no copy runs: at the
// start, when no other program runs on the station folder. False when one could not be
// removed (it is logged), or save365/ leads out of the station folder: nothing there is
// touched and *refused says so.
bool removeDailyCopyLeftovers(const QString &appDir, QString *refused = nullptr);

// The backups in saveDir (*.mdb), each as its file name without ".mdb", in name order. A
// missing folder lists none.
QStringList listBackups(const QString &saveDir);
// Deletes every *.mdb of saveDir; errors are skipped.
void clearBackups(const QString &saveDir);

// The name (without ".mdb") under which a restore keeps the database it replaces:
// "<YYYY-MM-DD>还原“<entry>”"; while a file of that name exists in saveDir, the next number
// (from 2) is appended to the previous candidate: <name>2, <name>23, <name>234 …
QString restoreSnapshotName(const QString &saveDir, const QString &entry, const QDate &today);

} // namespace backup
