// The station database over SQLite: the connections, their schema, and the handles and
// statements the other parts of the layer (dbquery, recordset, dbbackup, pagedquery) share.
#include "platform/db.h"

#include "platform/dbinternal.h"
#include "platform/jetsql.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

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
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database connection");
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
const QString kRowCountTable = QStringLiteral("es_rowcount");

QString rowCountTrigger(const QString &table, bool insert)
{
    return QStringLiteral("es_rowcount_%1_%2").arg(table.toLower(), insert ? QStringLiteral("ins") : QStringLiteral("del"));
}

bool keptCountTriggersExist(sqlite3 *h, const QString &table)
{
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='trigger' AND tbl_name=%1 COLLATE NOCASE "
                                      "AND name IN (%2, %3)")
                           .arg(sqlQuote(table), sqlQuote(rowCountTrigger(table, true)),
                                sqlQuote(rowCountTrigger(table, false))))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return false;
    return sqlite3_column_int(st.s, 0) == 2;
}
} // namespace

bool keepRowCount(sqlite3 *h, const QString &table)
{
    if (!h)
        return false;
    if (keptCountTriggersExist(h, table))
        return true;
    // Counted once and kept by the triggers from then on, in one transaction: no row is written
    // between the count and the triggers.
    const QString t = jetsql::quoteIdent(table);
    const QString key = sqlQuote(table.toLower());
    QString error;
    if (!execSql(h, QStringLiteral("BEGIN IMMEDIATE"), &error))
        return false;
    const bool ok =
        execSql(h, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT PRIMARY KEY, n INTEGER NOT NULL)").arg(kRowCountTable), &error)
        && execSql(h, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(rowCountTrigger(table, true)), &error)
        && execSql(h, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(rowCountTrigger(table, false)), &error)
        && execSql(h, QStringLiteral("INSERT OR REPLACE INTO %1 (tbl, n) SELECT %2, count(*) FROM %3").arg(kRowCountTable, key, t), &error)
        && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN UPDATE %3 SET n = n + 1 WHERE tbl = %4; END")
                          .arg(rowCountTrigger(table, true), t, kRowCountTable, key), &error)
        && execSql(h, QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN UPDATE %3 SET n = n - 1 WHERE tbl = %4; END")
                          .arg(rowCountTrigger(table, false), t, kRowCountTable, key), &error);
    execSql(h, ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"), nullptr);
    return ok;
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
    // The quick search's 未打印 and 未采图: their rows alone, by number; counted from the index.
    for (const auto &[name, column] : {std::pair{"zhu_unprinted", "打印"}, std::pair{"zhu_uncaptured", "采集"}}) {
        Stmt has;
        if (has.prepare(h, QStringLiteral("SELECT 1 FROM pragma_table_info('zhu') WHERE name = '%1'").arg(QString::fromUtf8(column)))
            && sqlite3_step(has.s) == SQLITE_ROW)
            execSql(h, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON zhu (%2, 标识号) WHERE %2 = '否'")
                           .arg(QString::fromUtf8(name), QString::fromUtf8(column)), nullptr);
    }
    keepRowCount(h, QStringLiteral("zhu"));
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
    ensureNumberIndex(handleOf(g_db_connection()));
    ensureListSupport(handleOf(g_db_connection()));
    return true;
}

QSqlDatabase g_db_connection()
{
    return QSqlDatabase::database(QLatin1String(kSharedConnection), false);
}

void db_close()
{
    db_close_named(QLatin1String(kSharedConnection));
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
