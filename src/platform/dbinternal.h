#pragma once
// Pieces of the SQLite layer shared by its parts: the connections (db.cpp), the recordset
// (recordset.cpp), the copies (dbbackup.cpp) and the paged query model (pagedquery.cpp).
// Nothing outside src/platform includes this.
#include "platform/db.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace dbinternal {

// The SQLite handle behind an open Qt connection; null when there is none.
sqlite3 *handleOf(const QSqlDatabase &db);
QString lastSqliteError(sqlite3 *db);
// Runs statements that return no rows; a failure is logged and its reason put in *error.
bool execSql(sqlite3 *db, const QString &sql, QString *error);
// One column of the current result row as the station reads it (Null → invalid QVariant).
QVariant columnValue(sqlite3_stmt *s, int i);
// Lower-case names of the date columns of the tables a Jet statement names.
QSet<QString> dateColumns(sqlite3 *h, const QString &jetSql);
// A value as a grid shows it: dates without a midnight time, Null as "".
QString displayText(FieldKind kind, const QVariant &v);

// The name of the row number no column hides: the first of rowid, _rowid_ and oid that names
// no column of the table (a column of that name is what the name reads in SQL); empty when
// there is none (a WITHOUT ROWID table, all three taken, a view, no such table). Every
// statement of the station that reaches one row by its number, and every trigger it makes
// that logs one, names it so.
QString rowIdName(sqlite3 *h, const QString &table);

// Every figure below is kept only under a guard against REPLACE by another program (which
// removes rows without firing their delete triggers): keepReplaceGuard sets it up, dropping
// every figure kept before so that it is counted afresh, when the guard is missing, out of
// date with the table's unique indexes, or has marked the figures stale; false when it cannot
// be made (a unique index on an expression, a database that refuses). Until then no figure
// is read.
bool keepReplaceGuard(sqlite3 *h, const QString &table);
// The rows of a table kept by triggers (table es_rowcount), so a count of (nearly) every row
// does not read them all: keepRowCount sets it up once (false when the database refuses), and
// keptRowCount reads it; -1 when the table's count is not kept.
bool keepRowCount(sqlite3 *h, const QString &table);
qint64 keptRowCount(sqlite3 *h, const QString &table);
// The rows whose column equals value (compared as a where clause compares), kept the same way;
// -1 when not kept.
bool keepValueCount(sqlite3 *h, const QString &table, const QString &column, const QString &value);
qint64 keptValueCount(sqlite3 *h, const QString &table, const QString &column, const QString &value);
// The rows of each day of a date column (stored as text), kept the same way (es_daycount), so
// a view range "column >= 'yyyy-MM-dd'" is counted from its days, not its rows: keptCountFromDay
// gives that count; -1 when not kept, or for a bound that is not a date alone.
bool keepDayCount(sqlite3 *h, const QString &table, const QString &column);
qint64 keptCountFromDay(sqlite3 *h, const QString &table, const QString &column, const QString &day);
// The rows of a table changed (added, altered, removed), logged by triggers (es_changed) with
// a rising number: changeLogHead gives the newest number (-1 when not logged), changedRowsSince
// the row numbers changed after the number since, and the newest number in *head (-1 when not
// logged); false when the log does not reach back there.
bool keepChangeLog(sqlite3 *h, const QString &table);
qint64 changeLogHead(sqlite3 *h, const QString &table);
bool changedRowsSince(sqlite3 *h, const QString &table, qint64 since, QSet<qint64> *rows, qint64 *head);

// The index that gives a table's rows in the order of one column and by row within equal
// values, with no sort: on that column alone, not partial, compared as the order compares
// (binary). "" when there is none.
QString orderIndexOf(sqlite3 *h, const QString &table, const QString &column);
// Makes such an index (es_order_<table>_<column>) when there is none: a list the operator
// sorts by the column then reads its pages and refreshes along it. False when the database
// refuses (read-only media; the list then sorts the column's keys).
bool makeOrderIndex(sqlite3 *h, const QString &table, const QString &column);

// Whether SQLite reads a declared type as text (its affinity rules).
bool textAffinity(const QString &declaredType);
// The declared type of the same class (text, platform/db.h fieldKindOf) that SQLite reads as
// text: MEMO becomes LONGTEXT, STRING(20) VARCHAR(20).
QString textAffineType(const QString &declaredType);
// A CREATE TABLE statement with the declared types of some columns (by position) replaced,
// everything else as written; empty when the statement cannot be read so.
QString withColumnTypes(const QString &createSql, const QHash<int, QString> &types);
// The change that makes a table's text columns text (textAffinity): its stored name, the
// columns to change (none: nothing to do; generated columns are left as they are), the new
// CREATE TABLE statement, tried on a scratch database (empty when it cannot be made or does
// not make the same table), and the name of the row number no column hides (rowid, _rowid_,
// oid; empty when all three are columns' names or the table has none).
struct TextColumnsChange {
    QString table;
    QStringList columns;
    QString createSql;
    QString rowAlias;
};
TextColumnsChange textColumnsChange(sqlite3 *h, const QString &table);
// Makes the change in one transaction, the triggers of the database (other programs' and the
// station's) not acting on it: the declared types, and the numbers those columns hold turned
// into the texts the station shows for them; no other value of any row changes, generated
// columns included (a stored one is computed anew in every row). Before the commit the table is
// checked as it would be committed (no number left, every generated column giving what it gave,
// PRAGMA integrity_check on it: its checks, partial indexes and indexes on expressions read the
// new type). progress is told how far it got (done of total). Anything but Made (the reason in
// *error) leaves the database as it was: Refused when the table's rows or shape refuse it (a
// text meeting another row's on a unique key, a check, an index or a generated column the change
// would break, said as a conflict naming it; a database said damaged only when the table as it
// is fails SQLite's check), Failed when SQLite could
// not write (a full disk, a lock, a failing disk), which may pass. With keep false it is taken
// back even when it went through: whether it would.
enum class TextChangeResult { Made, Refused, Failed };
TextChangeResult makeTextColumnsText(sqlite3 *h, const TextColumnsChange &change,
                                     const std::function<void(int done, int total)> &progress, QString *error, bool keep = true);
// The change of zhu's text columns at an opening (db_open): made once, after a copy of the
// database is kept in <folder>save/; one that fails is said, and, when the table refused it,
// remembered in the table es_textcolumns with the state of the table it met (its statement,
// the indexes and others' triggers that can refuse it, change log), so it is tried again,
// first without a copy, only once that changed; one SQLite could not write (a full disk) is
// tried again at the next opening. A copy in save/ of the database exactly as it is now (one a
// kill left between the copy and the commit; the header fields SQLite's backup writes of its own
// aside) is the copy the change keeps: used, not made a
// second time, and removed when the change does not go through. Also removes what a copy into
// save/ cut short left there; a save/ that a link takes out of the folder is left as it is
// (db_save_folder_refused). Gives the columns still to change
// of a read-only database, where nothing is tried, and whether a failure was remembered now:
// the opening then restamps it (restampTextColumnsRefusal) once its own setup of the table is
// done, so that the next opening meets the table as the record says.
struct TextColumnsOutcome {
    QStringList unchanged;
    bool remembered = false;
};
TextColumnsOutcome ensureTextColumns(sqlite3 *h, const QString &folder,
                                     const std::function<void(const QString &what, int done, int total)> &progress);
void restampTextColumnsRefusal(sqlite3 *h);

// A prepared statement finalised when it goes out of scope.
struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt() = default;
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    ~Stmt();
    bool prepare(sqlite3 *db, const QString &sql);
};

} // namespace dbinternal
