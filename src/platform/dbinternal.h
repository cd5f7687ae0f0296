#pragma once
// Pieces of the SQLite layer shared by its parts: the connections (db.cpp), the recordset
// (recordset.cpp), the copies (dbbackup.cpp) and the paged query model (pagedquery.cpp).
// Nothing outside src/platform includes this.
#include "platform/db.h"

#include <QSet>
#include <QString>
#include <QVariant>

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
