// The Jet SQL the station builds, and its quoting: any statement text translates without a
// fault, and any text quoted as a literal or a name stays exactly one value: it can neither
// end the statement nor change what it does.
#include "fuzzsupport.h"

#include "platform/db.h"
#include "platform/jetsql.h"

#include <sqlite3.h>

namespace {
sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *h = nullptr;
        sqlite3_open(":memory:", &h);
        jetsql::registerFunctions(h);
        sqlite3_exec(h, "create table zhu (标识号 integer, 姓名 text, 报告日期 datetime); "
                        "insert into zhu values (1, 'a', '2015-03-08 00:00:00')", nullptr, nullptr, nullptr);
        return h;
    }();
    return db;
}

// The one row of a statement that must be a single SELECT, as text; "<error>" when it fails.
QString single(const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(database(), utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK)
        return QStringLiteral("<error>");
    const bool rest = tail && QByteArray(tail).trimmed().size() > 0;
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rest)
        fuzz::fail("a quoted value ended the statement", sql);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    jetsql::translate(text);
    jetsql::identifiers(text);
    QString target, select;
    jetsql::splitSelectInto(text, &target, &select);
    jetsql::val(text);

    // Text without NUL: SQLite ends a literal's text there.
    if (text.contains(QChar(0)))
        return 0;
    const QString quoted = jetToSqlite(QStringLiteral("select ") + sqlQuote(text) + QStringLiteral(" from zhu"));
    const QString got = single(quoted);
    // The translator reads # … # and * inside some literals as Jet's; the rest must come back as typed.
    if (!text.contains(QLatin1Char('#')) && !text.contains(QLatin1Char('*')))
        fuzz::check(got == text, "a quoted literal does not read back", quoted);
    sqlite3_exec(database(), "select count(*) from zhu", nullptr, nullptr, nullptr);
    const QString name = jetToSqlite(QStringLiteral("select count(*) from zhu where ") + jetsql::quoteIdent(text) + QStringLiteral("=1"));
    const QString r = single(name);
    fuzz::check(r == QLatin1String("<error>") || r == QLatin1String("0") || r == QLatin1String("1"),
                "a quoted name changed the statement", name);
    return 0;
}
