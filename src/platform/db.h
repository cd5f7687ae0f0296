#pragma once
// The station database: SQLite files under the names the station has always used
// (kv.mdb, kv_back.mdb, save/*.mdb …), reached with the Jet SQL the rest of the code builds.
// One translator (jetToSqlite) turns that SQL into SQLite's dialect; values reach SQL text
// only through sqlQuote / sqlNumber or bound parameters.
#include "platform/recordset.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

// The folder that holds kv.mdb (ends with "/"). The database layer knows nothing of the
// application state: the start-up connects this to the application folder (frame/wiring).
void db_set_folder(std::function<QString()> folder);

// The shared connection to <folder>kv.mdb. Fails (returns false, error in *error) when the
// file is missing or cannot be opened; never creates the database. Gives a kv.mdb of an earlier
// version, once, what the lists need (indexes, kept counts) and text columns SQLite reads as
// text (a copy kept in <folder>save/ first; a change refused is said, and the opening goes on).
bool db_open(QString *error = nullptr);
// The save/ folder whose leftovers the last db_open left alone, as a link takes it out of the
// station folder (the start says it with its other such folders); empty when none.
QString db_save_folder_refused();
QSqlDatabase g_db_connection();
// A long change db_open makes to the database once (the text columns of an earlier version
// made text) tells how far it got: what it does, done of total; an empty what when it ended.
// The widget part shows it (dbcopy.h); without it nothing is shown.
void db_set_progress_shower(std::function<void(const QString &what, int done, int total)> shower);
// Closes the shared connection. A run keeps it open to its end (a restore swaps the file at the
// next start); tests close it before they remove their station folder.
void db_close();
// Opens g_db_recordset afresh on sql; on failure shows
// "数据库异常,建议退出软件重新进入！" (information icon) and returns false.
bool db_query(const QString &sql);
extern std::shared_ptr<Recordset> g_db_recordset;
// Opens g_db_recordset afresh on the columns of table only (Recordset::openColumns); the
// failure message is db_query's.
bool db_query_columns(const QString &table);
// The columns of a table in table order, from the schema; empty when there is no such table.
QVector<FieldInfo> db_table_columns(const QString &table, const QSqlDatabase &db);

// The name that reaches a row of the table by its row number, no column of that name hiding
// it: rowid, _rowid_ or oid; empty when none does (a WITHOUT ROWID table, all three taken by
// columns, no such table). Rows of such a table are never written by number.
QString db_row_id_name(const QString &table, const QSqlDatabase &db);
// Why the rows of such a table cannot be written, as the operator is told it.
QString db_no_row_id_text(const QString &table);
// Why the database refused the last statement run on db, as the operator is told it: the
// reason in Chinese where the station names one (read-only, in use, a full disk …), then
// SQLite's own words. Read at once after the failure, before anything else runs on db.
QString db_refusal_text(const QSqlDatabase &db);

// Further connections (registered patients, another station's database).
// readOnly: the file is never written through this connection (another station's database).
QSqlDatabase db_open_named(const QString &connectionName, const QString &path, QString *error = nullptr,
                           bool readOnly = false);
void db_close_named(const QString &connectionName);

// SQL helpers.
QString jetToSqlite(const QString &jetSql);
QString sqlQuote(const QString &text);       // 'text' with every ' doubled
// A number for SQL text: digits only (with sign and decimal point); empty when not a number.
QString sqlNumber(const QString &text);
FieldKind fieldKindOf(const QString &declaredType);
// A date (and time) text as the station reads one: 2015-3-4, 2015-03-04 01:01:01, 2015/3/4,
// 2015年3月4日, 3/4/2015 (month first); an optional time H:M[:S] [AM|PM]. Invalid when no date.
QDateTime jetParseDate(const QString &text);
// The stored form of a date: "YYYY-MM-DD HH:MM:SS".
QString jetDateText(const QDateTime &dt);
