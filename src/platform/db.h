#pragma once
// The station database: SQLite files under the names the station has always used
// (kv.mdb, kv_back.mdb, save/*.mdb …), reached with the Jet SQL the rest of the code builds.
// One translator (jetToSqlite) turns that SQL into SQLite's dialect; values reach SQL text
// only through sqlQuote / sqlNumber or bound parameters.
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QAbstractTableModel;
class QObject;

// Type classes of a column, told apart by its declared type.
enum class FieldKind { Text, Date, Integer, Other };

struct FieldInfo {
    QString name;
    QString declaredType;
    FieldKind kind = FieldKind::Other;
};

// A client-side, static, batch-optimistic recordset: every row in memory, changes kept
// until updateBatch() writes them in one transaction.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Opens on a Jet SQL text over a connection. A statement that returns no rows
    // (DELETE, DROP TABLE, SELECT … INTO) runs and leaves an open, empty recordset.
    bool open(const QString &jetSql, const QSqlDatabase &db);
    // The same with values for the statement's ? marks, in order (a QDate or QDateTime binds
    // its stored text form). A count of values other than the count of marks fails.
    bool open(const QString &jetSql, const QSqlDatabase &db, const QVariantList &binds);
    // Opens on the columns of a table alone, from the schema: the field list of
    // "select * from <table>" without reading a row (however many the table holds).
    bool openColumns(const QString &table, const QSqlDatabase &db);
    bool isOpen() const;
    QString lastError() const;
    QString source() const;                  // the Jet SQL text it was opened on

    int fieldCount() const;
    FieldInfo field(int index) const;
    QVector<FieldInfo> fields() const;       // in table order
    int fieldIndex(const QString &name) const;  // -1 when absent; names compared without case

    int recordCount() const;
    bool eof() const;
    bool bof() const;
    int absolutePosition() const;            // 1-based; 0 when at BOF/EOF
    void setAbsolutePosition(int pos);
    void moveFirst();
    void moveLast();
    void moveNext();

    QVariant value(const QString &name) const;     // of the current row; invalid when absent
    QVariant value(int column) const;
    QString text(const QString &name) const;       // value as text; "" for Null
    bool setValue(const QString &name, const QVariant &value);  // Null = QVariant()

    void addNew();                           // appends an empty row and makes it current
    void deleteCurrent();                    // marks the current row deleted
    bool updateBatch();                      // writes every change in one transaction

    // A read-only table model over the rows (for a grid); owned by the caller.
    QAbstractTableModel *createModel(QObject *parent = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The folder that holds kv.mdb (ends with "/"). The database layer knows nothing of the
// application state: the start-up connects this to the application folder (frame/wiring).
void db_set_folder(std::function<QString()> folder);

// The shared connection to <folder>kv.mdb. Fails (returns false, error in *error) when the
// file is missing or cannot be opened; never creates the database.
bool db_open(QString *error = nullptr);
QSqlDatabase g_db_connection();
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

// A consistent copy of a database file through SQLite's backup API, written aside and
// renamed into place. Returns false (error in *error) and leaves dest untouched on failure.
// progress, when given, is called after each slice of pages with the pages copied so far and
// the total; returning false stops the copy (a failure).
bool db_backup_file(const QString &sourcePath, const QString &destPath, QString *error = nullptr,
                    const std::function<bool(int done, int total)> &progress = {});
// The copy is written into ".<destination name>.<32 hex digits>.tmp" beside its destination,
// with SQLite's "<that>-journal" while it writes; a copy cut short by a kill or a power cut
// leaves both. True when fileName is one of them for a destination whose name matches
// destNames (a regular expression).
bool db_is_backup_leftover(const QString &fileName, const QString &destNames);
