#pragma once
// Copies of a database file, consistent while the database is in use.
#include <QString>
#include <functional>

// A consistent copy of a database file through SQLite's backup API, written aside and
// renamed into place. Returns false (error in *error: a disk with no room left named as a save
// names it, diskFullReason()) and leaves dest untouched on failure.
// progress, when given, is called after each slice of pages with the pages copied so far and
// the total; returning false stops the copy (a failure).
bool db_backup_file(const QString &sourcePath, const QString &destPath, QString *error = nullptr,
                    const std::function<bool(int done, int total)> &progress = {});
// The copy is written into ".<destination name>.<32 hex digits>.tmp" beside its destination,
// with SQLite's "<that>-journal" while it writes; a copy cut short by a kill or a power cut
// leaves both. True when fileName is one of them for a destination whose name matches
// destNames (a regular expression).
bool db_is_backup_leftover(const QString &fileName, const QString &destNames);
// Removes from folder what copies cut short left there for destinations whose names match
// destNames (plain files, never a link), and nothing else. Only while no copy into folder
// runs. False when one could not be removed (it is logged).
bool db_remove_backup_leftovers(const QString &folder, const QString &destNames);
