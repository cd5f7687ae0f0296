// The station database over SQLite: the connections, their schema, and the handles and
// statements the other parts of the layer (dbquery, recordset, dbbackup, pagedquery) share.
#include "platform/db.h"

#include "platform/dbinternal.h"
#include "platform/dialogs.h"
#include "platform/jetsql.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/savefile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

#include <functional>
#include <sqlite3.h>

namespace dbinternal {

sqlite3 *handleOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

QString lastSqliteError(sqlite3 *db)
{
    if (!db)
        return QStringLiteral("no database connection");
    // What the operator reads first; SQLite's own words follow.
    const QString detail = QString::fromUtf8(sqlite3_errmsg(db));
    const char *file = sqlite3_db_filename(db, "main");
    // "数据库文件 kv.mdb", or only "数据库文件" for a connection with no file (a copy not yet made).
    const QString dbFile = file && *file
        ? QStringLiteral("数据库文件 %1").arg(QFileInfo(QString::fromLocal8Bit(file)).fileName())
        : QStringLiteral("数据库文件");
    QString why;
    switch (sqlite3_errcode(db) & 0xff) {   // the primary code of an extended one
    case SQLITE_READONLY: why = QStringLiteral("%1 只读，无法写入").arg(dbFile); break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: why = QStringLiteral("%1 正被另一个程序使用").arg(dbFile); break;
    case SQLITE_FULL: why = QStringLiteral("%1，%2 无法写入").arg(diskFullReason(), dbFile); break;
    case SQLITE_IOERR: why = QStringLiteral("读写%1 时出错").arg(dbFile); break;
    case SQLITE_CANTOPEN: why = QStringLiteral("%1 无法打开").arg(dbFile); break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: why = QStringLiteral("%1 已损坏或不是数据库").arg(dbFile); break;
    case SQLITE_CONSTRAINT: why = QStringLiteral("与表中已有的内容或表的约束冲突"); break;
    default: break;
    }
    return why.isEmpty() ? detail : QStringLiteral("%1（%2）").arg(why, detail);
}

bool Stmt::prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_finalize(s);
    s = nullptr;
    const QByteArray u = sql.toUtf8();
    return sqlite3_prepare_v2(db, u.constData(), int(u.size()), &s, nullptr) == SQLITE_OK && s;
}

Stmt::~Stmt() { sqlite3_finalize(s); }

QVariant columnValue(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                                          sqlite3_column_bytes(s, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)),
                                   sqlite3_column_bytes(s, i)));
    default:
        return QVariant();
    }
}

bool execSql(sqlite3 *db, const QString &sql, QString *error)
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        const QString why = msg ? QString::fromUtf8(msg) : lastSqliteError(db);
        qCWarning(lcDb).noquote() << "statement failed:" << sql.left(200) << "--" << why;
        if (error)
            *error = why;
        sqlite3_free(msg);
        return false;
    }
    return true;
}

namespace {
// The names that reach a row of the table by its number, in the order rowIdName prefers them;
// at most wanted of them.
QStringList rowIdNames(sqlite3 *h, const QString &table, int wanted = 3)
{
    if (!h || table.isEmpty())
        return {};
    // Every column counts, hidden and generated ones too: a column of one of these names is what
    // the name then reads.
    QSet<QString> taken;
    {
        Stmt st;
        if (!st.prepare(h, QStringLiteral("SELECT name FROM pragma_table_xinfo(%1)").arg(sqlQuote(table))))
            return {};
        while (sqlite3_step(st.s) == SQLITE_ROW)
            taken.insert(columnValue(st.s, 0).toString().toLower());
    }
    if (taken.isEmpty())
        return {};
    // A table without row numbers (WITHOUT ROWID) refuses every one of them.
    QStringList names;
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (names.size() == wanted)
            break;
        const QString alias = QLatin1String(name);
        Stmt probe;
        if (!taken.contains(alias) && probe.prepare(h, QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(alias, jetsql::quoteIdent(table))))
            names << alias;
    }
    return names;
}
} // namespace

QString rowIdName(sqlite3 *h, const QString &table)
{
    return rowIdNames(h, table, 1).value(0);
}

QSet<QString> dateColumns(sqlite3 *h, const QString &jetSql)
{
    QSet<QString> names;
    QSet<QString> words;
    for (const QString &w : jetsql::identifiers(jetSql))
        words.insert(w.toLower());
    QStringList tables;
    {
        Stmt st;
        if (st.prepare(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view')")))
            while (sqlite3_step(st.s) == SQLITE_ROW) {
                const QString t = columnValue(st.s, 0).toString();
                if (words.contains(t.toLower()))
                    tables << t;
            }
    }
    for (const QString &t : std::as_const(tables)) {
        Stmt st;
        if (!st.prepare(h, QStringLiteral("PRAGMA table_info(%1)").arg(jetsql::quoteIdent(t))))
            continue;
        while (sqlite3_step(st.s) == SQLITE_ROW)
            if (fieldKindOf(columnValue(st.s, 2).toString()) == FieldKind::Date)
                names.insert(columnValue(st.s, 1).toString().toLower());
    }
    return names;
}

namespace {
QString rowCountTrigger(const QString &table, bool insert)
{
    return QStringLiteral("es_rowcount_%1_%2").arg(table.toLower(), insert ? QStringLiteral("ins") : QStringLiteral("del"));
}

// Whether every one of the named triggers is on the table: without all of them a kept figure
// may be stale (a database set up elsewhere, or a table made anew).
bool triggersExist(sqlite3 *h, const QString &table, const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << sqlQuote(n);
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND tbl_name=%1 COLLATE NOCASE "
                                      "AND name IN (%2)")
                           .arg(sqlQuote(table), quoted.join(QLatin1Char(','))))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return false;
    return sqlite3_column_int(st.s, 0) == names.size();
}

const QString kRowCountTable = QStringLiteral("es_rowcount");

// A REPLACE by another connection (REPLACE, INSERT OR REPLACE, UPDATE OR REPLACE) deletes the
// rows its new row meets on the rowid or on a unique index without firing their delete
// triggers (SQLite fires them only when that connection has recursive_triggers on): every
// kept figure of the table would go on counting them, and the change log would miss them. A
// guard before every insert and update marks the figures stale when the new row meets
// another row so (a row that a plain INSERT then refuses takes the mark back with it); stale
// figures are not used, and the next opening counts them afresh. The guard is made for the
// unique indexes the table has: one added later leaves it out of date, which counts as stale.
QStringList guardTriggers(const QString &table)
{
    return {QStringLiteral("es_guard_%1_ins").arg(table.toLower()), QStringLiteral("es_guard_%1_upd").arg(table.toLower())};
}

QString staleKey(const QString &table)
{
    return sqlQuote(table.toLower() + QStringLiteral("!replaced"));
}

// Another program may give the table a column of the name the triggers read the row number by
// (ALTER TABLE … ADD COLUMN rowid) while they stand: the name then reads that column, Null or
// any value. Nothing a trigger of the station's writes fails on it (the change log takes Null),
// so the write goes through; and a write where the names that reached the number when the guard
// was made disagree (as they do once one reads such a column) marks every figure stale: counted
// afresh, never read wrong. Until the next opening remakes them for the names the table has
// then, no figure is read either (keptFiguresTrue).
QString namesDisagree(const QStringList &names, const char *row)
{
    QStringList differ;
    for (int i = 1; i < names.size(); ++i)
        differ << QStringLiteral("%1.%2 IS NOT %1.%3").arg(QLatin1String(row), names[0], names[i]);
    return differ.join(QStringLiteral(" OR "));
}

// Whether each named trigger is on the database exactly as statements make it.
bool triggersAsMade(sqlite3 *h, const QStringList &names, const QStringList &statements)
{
    for (int i = 0; i < names.size(); ++i) {
        Stmt st;
        if (!st.prepare(h, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = %1").arg(sqlQuote(names[i])))
            || sqlite3_step(st.s) != SQLITE_ROW || columnValue(st.s, 0).toString() != statements.value(i))
            return false;
    }
    return true;
}

// The guard's two CREATE TRIGGER statements for the table as it is now; empty when one of its
// unique indexes cannot be compared from a trigger (a key on an expression), or when no name
// reaches its row numbers (rowIdName).
QStringList guardStatements(sqlite3 *h, const QString &table)
{
    const QString t = jetsql::quoteIdent(table);
    const QStringList ids = rowIdNames(h, table);
    if (ids.isEmpty())
        return {};
    const QString id = ids[0];
    QStringList meetsOnInsert{QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = NEW.%2)").arg(t, id)};
    QStringList meetsOnUpdate{QStringLiteral("(NEW.%2 <> OLD.%2 AND EXISTS (SELECT 1 FROM %1 WHERE %2 = NEW.%2))").arg(t, id)};
    // A column since named like the row number: the guard cannot see a REPLACE on the number.
    if (ids.size() > 1) {
        meetsOnInsert << QStringLiteral("(%1)").arg(namesDisagree(ids, "NEW"));
        meetsOnUpdate << QStringLiteral("(%1)").arg(namesDisagree(ids, "NEW"));
    }
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT l.name, x.cid, x.name, x.coll FROM pragma_index_list(%1) AS l "
                                      "JOIN pragma_index_xinfo(l.name) AS x WHERE l.\"unique\" = 1 AND x.key = 1 "
                                      "ORDER BY l.name, x.seqno").arg(sqlQuote(table))))
        return {};
    QString index;
    QStringList same;
    const auto close = [&] {
        if (same.isEmpty())
            return;
        meetsOnInsert << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(t, same.join(QStringLiteral(" AND ")));
        meetsOnUpdate << QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 <> OLD.%2 AND %3)").arg(t, id, same.join(QStringLiteral(" AND ")));
        same.clear();
    };
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        const QString name = columnValue(st.s, 0).toString();
        if (name != index) {
            close();
            index = name;
        }
        if (sqlite3_column_int(st.s, 1) < 0)
            return {};
        const QString c = jetsql::quoteIdent(columnValue(st.s, 2).toString());
        // Null never meets anything; compared as the index compares.
        same << QStringLiteral("%1 = NEW.%1 COLLATE %2").arg(c, jetsql::quoteIdent(columnValue(st.s, 3).toString()));
    }
    close();
    const QString mark = QStringLiteral("INSERT INTO %1 (tbl, n) SELECT %2, 1 WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE tbl = %2);")
                             .arg(kRowCountTable, staleKey(table));
    const QStringList names = guardTriggers(table);
    return {QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3 BEGIN %4 END")
                .arg(jetsql::quoteIdent(names[0]), t, meetsOnInsert.join(QStringLiteral(" OR ")), mark),
            QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 BEGIN %4 END")
                .arg(jetsql::quoteIdent(names[1]), t, meetsOnUpdate.join(QStringLiteral(" OR ")), mark)};
}

// Whether the table's kept figures can be trusted: its guard is there, made for the table as
// it is, and no REPLACE has marked them stale since they were counted.
bool keptFiguresTrue(sqlite3 *h, const QString &table)
{
    const QStringList expected = guardStatements(h, table);
    if (expected.isEmpty())
        return false;
    if (!triggersAsMade(h, guardTriggers(table), expected))
        return false;
    Stmt marked;
    return marked.prepare(h, QStringLiteral("SELECT 1 FROM %1 WHERE tbl = %2").arg(kRowCountTable, staleKey(table)))
        && sqlite3_step(marked.s) == SQLITE_DONE;
}

bool keptCountTriggersExist(sqlite3 *h, const QString &table)
{
    return triggersExist(h, table, {rowCountTrigger(table, true), rowCountTrigger(table, false)}) && keptFiguresTrue(h, table);
}

// The kept counts of one column's values (equal to one value; by day) are kept by three
// triggers each: a row added, removed, and its value changed.
QStringList columnTriggers(const QString &kind, const QString &table, const QString &column)
{
    QStringList names;
    for (const char *on : {"ins", "del", "upd"})
        names << QStringLiteral("es_%1_%2_%3_%4").arg(kind, table.toLower(), column.toLower(), QLatin1String(on));
    return names;
}

QStringList changeLogTriggers(const QString &table)
{
    return columnTriggers(QStringLiteral("changed"), table, QStringLiteral("rows")) << QStringLiteral("es_changed_%1_renumbered").arg(table.toLower());
}

// The row of es_rowcount that holds the count of a table's rows whose column equals value.
QString valueCountKey(const QString &table, const QString &column, const QString &value)
{
    return QStringLiteral("%1.%2=%3").arg(table.toLower(), column.toLower(), value);
}

// A value's day: the first ten characters of a text (every stored date, with or without its
// time), any other value as it is. A text sorts below a date written as the date alone exactly
// when its day does, so the rows below a day are the counts of the days below it.
QString dayKey(const QString &value)
{
    return QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN substr(%1, 1, 10) ELSE %1 END").arg(value);
}

bool makeRowCountTable(sqlite3 *h, QString *error)
{
    return execSql(h, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT PRIMARY KEY, n INTEGER NOT NULL)").arg(kRowCountTable), error);
}

const QString kDayCountTable = QStringLiteral("es_daycount");

// The rows of es_daycount that hold the days of one column.
QString dayCountKey(const QString &table, const QString &column)
{
    return sqlQuote(table.toLower() + QLatin1Char('.') + column.toLower());
}

bool dropTriggers(sqlite3 *h, const QStringList &names, QString *error)
{
    for (const QString &n : names)
        if (!execSql(h, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(jetsql::quoteIdent(n)), error))
            return false;
    return true;
}

// Runs setup in one immediate transaction, so no row is written between a count and the
// triggers that keep it.
bool inWriteTransaction(sqlite3 *h, const std::function<bool()> &setup)
{
    if (!execSql(h, QStringLiteral("BEGIN IMMEDIATE"), nullptr))
        return false;
    const bool ok = setup();
    execSql(h, ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), nullptr);
    return ok;
}
} // namespace

namespace {
// The triggers that keep a table's figures (not its guard), as the database holds them.
bool figureTriggers(sqlite3 *h, const QString &table, QStringList *names)
{
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = %1 COLLATE NOCASE")
                           .arg(sqlQuote(table))))
        return false;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        const QString name = columnValue(st.s, 0).toString();
        for (const char *kind : {"es_rowcount_", "es_valuecount_", "es_daycount_", "es_changed_"})
            if (name.startsWith(QLatin1String(kind)))
                *names << name;
    }
    return true;
}
} // namespace

bool keepReplaceGuard(sqlite3 *h, const QString &table)
{
    if (!h)
        return false;
    if (keptFiguresTrue(h, table))
        return true;
    const QStringList statements = guardStatements(h, table);
    if (statements.isEmpty()) {
        // A table whose row numbers no name reaches keeps no trigger of ours: one made before (the
        // table since given a column of that name, or made anew without row numbers) would read
        // that column, or make every insert into the table fail.
        QStringList ours;
        if (rowIdName(h, table).isEmpty() && sqlite3_db_readonly(h, "main") == 0 && figureTriggers(h, table, &ours)
            && (!ours.isEmpty() || triggersExist(h, table, {guardTriggers(table)[0]}) || triggersExist(h, table, {guardTriggers(table)[1]})))
            inWriteTransaction(h, [&] { return dropTriggers(h, ours + guardTriggers(table), nullptr); });
        return false;
    }
    return inWriteTransaction(h, [&] {
        // Whatever was kept before may count rows a REPLACE removed: every figure is dropped, to
        // be counted afresh when it is kept again (the change log then starts past a gap).
        QStringList kept;
        if (!figureTriggers(h, table, &kept))
            return false;
        QString error;
        return makeRowCountTable(h, &error) && dropTriggers(h, kept + guardTriggers(table), &error)
            && execSql(h, QStringLiteral("DELETE FROM %1 WHERE tbl = %2").arg(kRowCountTable, staleKey(table)), &error)
            && execSql(h, statements[0], &error) && execSql(h, statements[1], &error);
    });
}

bool keepRowCount(sqlite3 *h, const QString &table)
{
    if (!h)
        return false;
    if (keptCountTriggersExist(h, table))
        return true;
    // Counted once and kept by the triggers from then on.
    const QString t = jetsql::quoteIdent(table);
    const QString key = sqlQuote(table.toLower());
    return inWriteTransaction(h, [&] {
        QString error;
        return makeRowCountTable(h, &error)
            && dropTriggers(h, {rowCountTrigger(table, true), rowCountTrigger(table, false)}, &error)
            && execSql(h, QStringLiteral("INSERT OR REPLACE INTO %1 (tbl, n) SELECT %2, count(*) FROM %3").arg(kRowCountTable, key, t), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %3 SET n = n + 1 WHERE tbl = %4; END")
                              .arg(rowCountTrigger(table, true), t, kRowCountTable, key), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN UPDATE %3 SET n = n - 1 WHERE tbl = %4; END")
                              .arg(rowCountTrigger(table, false), t, kRowCountTable, key), &error);
    });
}

bool keepValueCount(sqlite3 *h, const QString &table, const QString &column, const QString &value)
{
    if (!h || keptValueCount(h, table, column, value) >= 0)
        return h != nullptr;
    const QStringList names = columnTriggers(QStringLiteral("valuecount"), table, column);
    const QString t = jetsql::quoteIdent(table), c = jetsql::quoteIdent(column), v = sqlQuote(value);
    const QString key = sqlQuote(valueCountKey(table, column, value));
    // The same comparison as a list's where clause makes, so the count is of exactly its rows.
    const auto is = [&](const char *row) { return QStringLiteral("coalesce(%1.%2 = %3, 0)").arg(QLatin1String(row), c, v); };
    return inWriteTransaction(h, [&] {
        QString error;
        return makeRowCountTable(h, &error)
            // Another value of the column kept before has triggers no more.
            && execSql(h, QStringLiteral("DELETE FROM %1 WHERE substr(tbl, 1, %2) = %3")
                              .arg(kRowCountTable)
                              .arg(valueCountKey(table, column, QString()).size())
                              .arg(sqlQuote(valueCountKey(table, column, QString()))),
                       &error)
            && dropTriggers(h, names, &error)
            && execSql(h, QStringLiteral("INSERT INTO %1 (tbl, n) SELECT %2, count(*) FROM %3 WHERE %4 = %5").arg(kRowCountTable, key, t, c, v), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN %3 BEGIN UPDATE %4 SET n = n + 1 WHERE tbl = %5; END")
                              .arg(jetsql::quoteIdent(names[0]), t, is("NEW"), kRowCountTable, key), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 WHEN %3 BEGIN UPDATE %4 SET n = n - 1 WHERE tbl = %5; END")
                              .arg(jetsql::quoteIdent(names[1]), t, is("OLD"), kRowCountTable, key), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 <> %5 BEGIN "
                                         "UPDATE %6 SET n = n + %5 - %4 WHERE tbl = %7; END")
                              .arg(jetsql::quoteIdent(names[2]), c, t, is("OLD"), is("NEW"), kRowCountTable, key), &error);
    });
}

qint64 keptValueCount(sqlite3 *h, const QString &table, const QString &column, const QString &value)
{
    if (!h || !triggersExist(h, table, columnTriggers(QStringLiteral("valuecount"), table, column)) || !keptFiguresTrue(h, table))
        return -1;
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT n FROM %1 WHERE tbl = %2").arg(kRowCountTable, sqlQuote(valueCountKey(table, column, value))))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(st.s, 0);
}

bool keepDayCount(sqlite3 *h, const QString &table, const QString &column)
{
    const QStringList names = columnTriggers(QStringLiteral("daycount"), table, column);
    if (!h || triggersExist(h, table, names))
        return h != nullptr;
    const QString t = jetsql::quoteIdent(table), c = jetsql::quoteIdent(column);
    const QString key = dayCountKey(table, column);
    const auto add = [&](const char *row, const char *n) {
        const QString value = QLatin1String(row) + QLatin1Char('.') + c;
        return QStringLiteral("INSERT INTO %1 (col, k, n) SELECT %2, %3, %4 WHERE %5 IS NOT NULL "
                              "ON CONFLICT (col, k) DO UPDATE SET n = n + excluded.n;")
            .arg(kDayCountTable, key, dayKey(value), QLatin1String(n), value);
    };
    return inWriteTransaction(h, [&] {
        QString error;
        // No affinity on the day: a number stored in the column keeps its place below every text.
        return execSql(h, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (col TEXT NOT NULL, k NOT NULL, n INTEGER NOT NULL, "
                                         "PRIMARY KEY (col, k)) WITHOUT ROWID").arg(kDayCountTable), &error)
            && execSql(h, QStringLiteral("DELETE FROM %1 WHERE col = %2").arg(kDayCountTable, key), &error)
            && dropTriggers(h, names, &error)
            && execSql(h, QStringLiteral("INSERT INTO %1 (col, k, n) SELECT %2, %3, count(*) FROM %4 WHERE %5 IS NOT NULL GROUP BY 2")
                              .arg(kDayCountTable, key, dayKey(c), t, c), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END").arg(jetsql::quoteIdent(names[0]), t, add("NEW", "1")), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END").arg(jetsql::quoteIdent(names[1]), t, add("OLD", "-1")), &error)
            && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 WHEN %4 IS NOT %5 BEGIN %6 %7 END")
                              .arg(jetsql::quoteIdent(names[2]), c, t, dayKey(QStringLiteral("OLD.") + c), dayKey(QStringLiteral("NEW.") + c),
                                   add("OLD", "-1"), add("NEW", "1")), &error);
    });
}

qint64 keptCountFromDay(sqlite3 *h, const QString &table, const QString &column, const QString &day)
{
    // Only a date alone: a longer text would split its day's count.
    static const QRegularExpression dateAlone(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    if (!h || !dateAlone.match(day).hasMatch())
        return -1;
    // A column compared other than byte by byte orders its texts apart from the days.
    const char *collation = nullptr;
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    if (sqlite3_table_column_metadata(h, "main", t.constData(), c.constData(), nullptr, &collation, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || !collation || qstricmp(collation, "BINARY") != 0)
        return -1;
    if (!triggersExist(h, table, columnTriggers(QStringLiteral("daycount"), table, column)) || !keptFiguresTrue(h, table))
        return -1;
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT total(n) FROM %1 WHERE col = %2 AND k >= %3")
                           .arg(kDayCountTable, dayCountKey(table, column), sqlQuote(day)))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(st.s, 0);
}

namespace {
// The log keeps the latest changes only: a list that missed more reads itself afresh.
constexpr int kChangeLogLength = 256;
const QString kChangeLogTable = QStringLiteral("es_changed");
} // namespace

bool keepChangeLog(sqlite3 *h, const QString &table)
{
    const QStringList names = changeLogTriggers(table);
    const QString id = rowIdName(h, table);
    if (!h || id.isEmpty())
        return false;
    const QString t = jetsql::quoteIdent(table), key = sqlQuote(table.toLower());
    // Each change logs its row and drops the entries beyond the log's length; the newest entry
    // is never dropped, so an entry's number is never given again.
    const auto log = [&](const char *row) {
        return QStringLiteral("INSERT INTO %1 (tbl, r) VALUES (%2, %3.%5); "
                              "DELETE FROM %1 WHERE seq <= (SELECT max(seq) FROM %1) - %4;")
            .arg(kChangeLogTable, key, QLatin1String(row))
            .arg(kChangeLogLength)
            .arg(id);
    };
    const QStringList statements = {
        QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END").arg(jetsql::quoteIdent(names[0]), t, log("NEW")),
        QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END").arg(jetsql::quoteIdent(names[1]), t, log("OLD")),
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 BEGIN %3 END").arg(jetsql::quoteIdent(names[2]), t, log("OLD")),
        // A row given another number is a change of both.
        QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN OLD.%3 <> NEW.%3 BEGIN %4 END").arg(jetsql::quoteIdent(names[3]), t, id, log("NEW")),
    };
    // A log made before holds its row numbers under NOT NULL, which a trigger reading a column
    // that took the name would fail on (and with it the write).
    bool made = false, nullable = false;
    {
        Stmt st;
        if (st.prepare(h, QStringLiteral("SELECT \"notnull\" FROM pragma_table_info(%1) WHERE name = 'r'").arg(sqlQuote(kChangeLogTable)))
            && sqlite3_step(st.s) == SQLITE_ROW) {
            made = true;
            nullable = sqlite3_column_int(st.s, 0) == 0;
        }
    }
    // Made for the names the table has now: the guard, made for them too, is remade with every
    // figure (these among them) once a column takes one of them (keepReplaceGuard).
    if (nullable && triggersExist(h, table, names))
        return true;
    return inWriteTransaction(h, [&] {
        QString error;
        qint64 last = 0;
        if (made) {
            Stmt st;
            if (!st.prepare(h, QStringLiteral("SELECT coalesce(max(seq), 0) FROM %1").arg(kChangeLogTable)) || sqlite3_step(st.s) != SQLITE_ROW)
                return false;
            last = sqlite3_column_int64(st.s, 0);
        }
        if (!dropTriggers(h, names, &error) || (made && !nullable && !execSql(h, QStringLiteral("DROP TABLE %1").arg(kChangeLogTable), &error))
            || !execSql(h, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, r INTEGER)")
                                   .arg(kChangeLogTable), &error)
            // Changes made while a trigger was missing were not logged: the log starts past a gap,
            // so no list takes it as reaching back over them.
            || !execSql(h, QStringLiteral("INSERT INTO %1 (seq, tbl, r) VALUES (%2, '', 0)").arg(kChangeLogTable).arg(last + 2), &error)
            || !execSql(h, QStringLiteral("DELETE FROM %1 WHERE seq < %2").arg(kChangeLogTable).arg(last + 2), &error))
            return false;
        for (const QString &statement : statements)
            if (!execSql(h, statement, &error))
                return false;
        return true;
    });
}

qint64 changeLogHead(sqlite3 *h, const QString &table)
{
    if (!h || !triggersExist(h, table, changeLogTriggers(table)) || !keptFiguresTrue(h, table))
        return -1;
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT coalesce(max(seq), 0) FROM %1").arg(kChangeLogTable)) || sqlite3_step(st.s) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(st.s, 0);
}

bool changedRowsSince(sqlite3 *h, const QString &table, qint64 since, QSet<qint64> *rows, qint64 *head)
{
    *head = changeLogHead(h, table);
    if (*head < 0 || since < 0 || since > *head)
        return false;
    Stmt st;
    // The log reaches back to since when it holds the entry after it (or nothing came since).
    if (!st.prepare(h, QStringLiteral("SELECT coalesce(min(seq), %2 + 1) <= %2 + 1 FROM %1 WHERE seq > %2")
                           .arg(kChangeLogTable).arg(since))
        || sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_int(st.s, 0) == 0)
        return false;
    Stmt list;
    if (!list.prepare(h, QStringLiteral("SELECT r FROM %1 WHERE seq > %2 AND tbl = %3").arg(kChangeLogTable).arg(since).arg(sqlQuote(table.toLower()))))
        return false;
    while (sqlite3_step(list.s) == SQLITE_ROW)
        rows->insert(sqlite3_column_int64(list.s, 0));
    return true;
}

qint64 keptRowCount(sqlite3 *h, const QString &table)
{
    // Without both triggers (a database set up elsewhere, or a table made anew) the figure may
    // be stale: not used.
    if (!h || !keptCountTriggersExist(h, table))
        return -1;
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT n FROM %1 WHERE tbl = %2").arg(kRowCountTable, sqlQuote(table.toLower())))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(st.s, 0);
}

QString orderIndexOf(sqlite3 *h, const QString &table, const QString &column)
{
    Stmt st;
    if (!h || !st.prepare(h, QStringLiteral("SELECT l.name FROM pragma_index_list(%1) AS l JOIN pragma_index_xinfo(l.name) AS i "
                                            "ON i.seqno = 0 WHERE l.partial = 0 AND i.name = %2 COLLATE NOCASE "
                                            "AND i.coll = 'BINARY' AND (SELECT count(*) FROM pragma_index_info(l.name)) = 1 "
                                            "ORDER BY l.name")
                                     .arg(sqlQuote(table), sqlQuote(column)))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return QString();
    return columnValue(st.s, 0).toString();
}

bool makeOrderIndex(sqlite3 *h, const QString &table, const QString &column)
{
    if (!h || column.isEmpty())
        return false;
    if (!orderIndexOf(h, table, column).isEmpty())
        return true;
    // Another station's database, opened read-only, is only read.
    if (sqlite3_db_readonly(h, "main") != 0)
        return false;
    const QString name = QStringLiteral("es_order_%1_%2").arg(table.toLower(), column);
    return execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                          .arg(jetsql::quoteIdent(name), jetsql::quoteIdent(table), jetsql::quoteIdent(column)),
                   nullptr)
        && !orderIndexOf(h, table, column).isEmpty();
}

} // namespace dbinternal

using namespace dbinternal;

namespace {

const char *const kSharedConnection = "es_kv";

bool openSqlite(const QString &connectionName, const QString &path, QString *error, bool readOnly = false)
{
    if (QSqlDatabase::contains(connectionName)) {
        {
            QSqlDatabase old = QSqlDatabase::database(connectionName, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(connectionName);
    }
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile()) {
        if (error)
            *error = QStringLiteral("数据库文件不存在：") + path;
        return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // mode=rw: SQLite opens an existing file only and never creates one; mode=ro never
        // writes it either (another station's database).
        db.setDatabaseName(QUrl::fromLocalFile(fi.absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                      : QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        ok = db.open();
        QString why;
        if (!ok) {
            why = db.lastError().text();
        } else {
            // A file that is no SQLite database opens lazily; read the schema to find out.
            sqlite3 *h = handleOf(db);
            Stmt st;
            ok = h && st.prepare(h, QStringLiteral("SELECT count(*) FROM sqlite_master"))
                && sqlite3_step(st.s) == SQLITE_ROW;
            if (!ok)
                why = lastSqliteError(h);
            else
                jetsql::registerFunctions(h);
        }
        if (!ok) {
            qCWarning(lcDb).noquote() << "database cannot be opened:" << path << "--" << why;
            if (error)
                *error = why;
            db.close();
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(connectionName);
    return ok;
}

std::function<QString()> &databaseFolder()
{
    static std::function<QString()> folder;
    return folder;
}

std::function<void(const QString &, int, int)> &progressShower()
{
    static std::function<void(const QString &, int, int)> shower;
    return shower;
}

void showProgress(const QString &what, int done, int total)
{
    if (progressShower())
        progressShower()(what, done, total);
}

// The number guard looks examinations up by 标识号 at every start and first save; without an
// index each lookup reads the whole table. Databases made by the station's schema have one;
// an older or converted one gets it here, once. A database that refuses (read-only media)
// still opens: the lookups are only slower.
void ensureNumberIndex(sqlite3 *h)
{
    Stmt list;
    if (!h || !list.prepare(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='zhu' COLLATE NOCASE"))
        || sqlite3_step(list.s) != SQLITE_ROW)
        return;
    Stmt first;
    if (first.prepare(h, QStringLiteral("SELECT 1 FROM pragma_index_list('zhu') AS l "
                                        "JOIN pragma_index_info(l.name) AS i ON i.seqno=0 WHERE i.name='标识号'"))
        && sqlite3_step(first.s) == SQLITE_ROW)
        return;
    execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS zhu_exam_id ON zhu (标识号)"), nullptr);
}

// Whether zhu has an index (not partial) on exactly these columns, in this order.
bool hasIndexOn(sqlite3 *h, const QStringList &columns)
{
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT 1 FROM pragma_index_list('zhu') AS l WHERE l.partial=0 AND "
                                      "(SELECT group_concat(name, '|') FROM (SELECT name FROM pragma_index_info(l.name) "
                                      "ORDER BY seqno)) = ?")))
        return false;
    const QByteArray key = columns.join(QLatin1Char('|')).toUtf8();
    sqlite3_bind_text(st.s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
    return sqlite3_step(st.s) == SQLITE_ROW;
}

// The lists read a view range through the index on 报告日期 and 标识号 (a range in the order of
// the number is sorted from the index alone), and sort by 姓名 (and search it) through its own
// index, and the quick search's 未打印 and 未采图 through partial indexes of their rows; a database
// made before any of them gets it here, once, and the index on 报告日期 alone that
// the new one replaces goes. The kept row count (dbinternal::keptRowCount) is set up beside
// them. Each step that the database refuses (read-only media) leaves it working, only slower.
void ensureListSupport(sqlite3 *h)
{
    {
        Stmt list;
        if (!h || !list.prepare(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='zhu' COLLATE NOCASE"))
            || sqlite3_step(list.s) != SQLITE_ROW)
            return;
    }
    if (!hasIndexOn(h, {QStringLiteral("报告日期"), QStringLiteral("标识号")})
        && execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS zhu_report_date_id ON zhu (报告日期, 标识号)"), nullptr)) {
        bool plain = false;
        {
            Stmt st;
            plain = st.prepare(h, QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('zhu_report_date')"))
                    && sqlite3_step(st.s) == SQLITE_ROW && columnValue(st.s, 0).toString() == QStringLiteral("报告日期");
        }
        if (plain)
            execSql(h, QStringLiteral("DROP INDEX zhu_report_date"), nullptr);
    }
    if (!hasIndexOn(h, {QStringLiteral("姓名")}))
        execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS zhu_name ON zhu (姓名)"), nullptr);
    // No figure is kept where a REPLACE by another program could go unseen. Counting them
    // afresh reads every row: seconds at a million, shown.
    const bool recount = !keptFiguresTrue(h, QStringLiteral("zhu")) && sqlite3_db_readonly(h, "main") == 0;
    int counted = 0;
    const auto step = [&] {
        if (recount)
            showProgress(QStringLiteral("正在清点数据库 kv.mdb 中的检查……"), ++counted, 5);
    };
    const bool guarded = keepReplaceGuard(h, QStringLiteral("zhu"));
    step();
    if (guarded)
        keepRowCount(h, QStringLiteral("zhu"));
    step();
    // The quick search's 未打印 and 未采图: their rows alone, by number, and their count kept, so
    // a save's refresh of the pane reads neither all of them nor the table.
    for (const auto &[name, column] : {std::pair{"zhu_unprinted", "打印"}, std::pair{"zhu_uncaptured", "采集"}}) {
        Stmt has;
        if (has.prepare(h, QStringLiteral("SELECT 1 FROM pragma_table_info('zhu') WHERE name = '%1'").arg(QString::fromUtf8(column)))
            && sqlite3_step(has.s) == SQLITE_ROW) {
            execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON zhu (%2, 标识号) WHERE %2 = '否'")
                           .arg(QString::fromUtf8(name), QString::fromUtf8(column)), nullptr);
            if (guarded)
                keepValueCount(h, QStringLiteral("zhu"), QString::fromUtf8(column), QStringLiteral("否"));
            step();
        }
    }
    // A view range is counted from the examinations of each day.
    if (guarded)
        keepDayCount(h, QStringLiteral("zhu"), QStringLiteral("报告日期"));
    step();
    // A list refreshed after a save keeps the rows it holds that the save did not touch.
    if (guarded)
        keepChangeLog(h, QStringLiteral("zhu"));
    if (recount)
        showProgress(QString(), 0, 0);
}

// kv.mdb opened read-only (the file may not be written): nothing the operator does can be
// saved, said at the start rather than at the first save.
QString readOnlyNotice(const QStringList &unchangedColumns)
{
    QString text = QStringLiteral("数据库文件 kv.mdb 只读（该文件不允许写入）：检查和病人信息都无法保存到数据库。"
                                  "请让管理员取消它的只读属性，然后重新启动本程序。");
    if (!unchangedColumns.isEmpty())
        text += QStringLiteral("\n数据库的一次性改动也没有做：表 zhu 的%1没有改存为文字。").arg(unchangedColumns.join(QStringLiteral("、")));
    return text;
}

} // namespace

void db_set_folder(std::function<QString()> folder)
{
    databaseFolder() = std::move(folder);
}

bool db_open(QString *error)
{
    const QString folder = databaseFolder() ? databaseFolder()() : QString();
    if (!openSqlite(QLatin1String(kSharedConnection), folder + QStringLiteral("kv.mdb"), error))
        return false;
    sqlite3 *h = handleOf(g_db_connection());
    const TextColumnsOutcome textColumns = ensureTextColumns(h, folder, showProgress);
    if (sqlite3_db_readonly(h, "main") != 0)
        platformNotice(readOnlyNotice(textColumns.unchanged), MB_EXCLAMATION);
    ensureNumberIndex(h);
    ensureListSupport(h);
    // No save could write its row: said now, not at the first save.
    if (!db_table_columns(QStringLiteral("zhu"), g_db_connection()).isEmpty() && rowIdName(h, QStringLiteral("zhu")).isEmpty())
        platformNotice(QStringLiteral("数据库文件 kv.mdb 中，%1：检查和病人信息都无法保存到数据库，病例簿中也不能删除病历。"
                                      "请让管理员改回表 zhu 的结构，然后重新启动本程序。")
                           .arg(db_no_row_id_text(QStringLiteral("zhu"))),
                       MB_EXCLAMATION);
    // Its own setup done: a failure of the change remembered now meets the table as the next
    // opening will find it.
    if (textColumns.remembered)
        restampTextColumnsRefusal(h);
    return true;
}

void db_set_progress_shower(std::function<void(const QString &what, int done, int total)> shower)
{
    progressShower() = std::move(shower);
}

QSqlDatabase g_db_connection()
{
    return QSqlDatabase::database(QLatin1String(kSharedConnection), false);
}

void db_close()
{
    db_close_named(QLatin1String(kSharedConnection));
}

QString db_row_id_name(const QString &table, const QSqlDatabase &db)
{
    return rowIdName(handleOf(db), table);
}

QString db_no_row_id_text(const QString &table)
{
    return QStringLiteral("表 %1 的行没有本程序能找到的行号（它是 WITHOUT ROWID 表，或它的列占用了 rowid、_rowid_ 和 oid "
                          "这三个名字），本程序不写入它的任何一行").arg(table);
}

QString db_refusal_text(const QSqlDatabase &db)
{
    return lastSqliteError(handleOf(db));
}

QVector<FieldInfo> db_table_columns(const QString &table, const QSqlDatabase &db)
{
    QVector<FieldInfo> out;
    sqlite3 *h = handleOf(db);
    Stmt st;
    if (!h || !st.prepare(h, QStringLiteral("PRAGMA table_info(%1)").arg(jetsql::quoteIdent(table))))
        return out;
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        FieldInfo f;
        f.name = columnValue(st.s, 1).toString();
        f.declaredType = columnValue(st.s, 2).toString();
        f.kind = fieldKindOf(f.declaredType);
        out.push_back(f);
    }
    return out;
}

QSqlDatabase db_open_named(const QString &connectionName, const QString &path, QString *error, bool readOnly)
{
    if (!openSqlite(connectionName, path, error, readOnly))
        return QSqlDatabase();
    return QSqlDatabase::database(connectionName, false);
}

void db_close_named(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
