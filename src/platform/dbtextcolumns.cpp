// Text columns that keep their texts: SQLite stores a text that looks like a number as that
// number ("007" as 7, "1.50" as 1.5) in a column whose declared type it does not read as text
// (MEMO, STRING). A table made so is changed once, at its opening: those columns get a
// declared type of the same class that SQLite reads as text, and the numbers such columns
// already hold become the texts the station shows for them.
#include "platform/dbinternal.h"

#include "platform/jetsql.h"
#include "platform/log.h"

#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <sqlite3.h>

namespace dbinternal {

bool textAffinity(const QString &declaredType)
{
    // SQLite's rules, in their order: a type with INT is integer, one with CHAR, CLOB or TEXT text.
    const QString t = declaredType.toUpper();
    return !t.contains(QLatin1String("INT"))
        && (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")));
}

QString textAffineType(const QString &declaredType)
{
    // Jet's long text under its other name; a sized one keeps its size.
    const int open = declaredType.indexOf(QLatin1Char('('));
    if (open < 0)
        return declaredType.trimmed().compare(QLatin1String("MEMO"), Qt::CaseInsensitive) == 0 ? QStringLiteral("LONGTEXT")
                                                                                              : QStringLiteral("VARCHAR");
    return QStringLiteral("VARCHAR") + declaredType.mid(open).trimmed();
}

namespace {

struct Token {
    int from = 0, to = 0;   // [from, to) in the statement
    enum Kind { Word, Quoted, Punct } kind = Punct;
};

// The tokens of an SQL statement, blanks and comments left out; empty when a quote or a
// comment is not closed.
QVector<Token> sqlTokens(const QString &sql)
{
    QVector<Token> out;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return {};
            i = end + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    return {};
                if (sql[j] == close) {
                    // A doubled quote stands for itself (not inside brackets).
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.push_back({i, j + 1, Token::Quoted});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')
                             || (sql[j].unicode() >= 0x80 && !sql[j].isSpace())))
                ++j;
            out.push_back({i, j, Token::Word});
            i = j;
        } else {
            out.push_back({i, i + 1, Token::Punct});
            ++i;
        }
    }
    return out;
}

} // namespace

QString withColumnTypes(const QString &createSql, const QHash<int, QString> &types)
{
    const QVector<Token> tokens = sqlTokens(createSql);
    const auto text = [&](const Token &t) { return createSql.mid(t.from, t.to - t.from); };
    const auto is = [&](const Token &t, char ch) { return t.kind == Token::Punct && createSql[t.from] == QLatin1Char(ch); };
    int k = 0;
    while (k < tokens.size() && !is(tokens[k], '('))
        ++k;
    if (k == tokens.size())
        return QString();   // CREATE TABLE … AS SELECT: no column list to change
    ++k;
    // What ends a column's type: a constraint, or the end of its definition.
    static const QSet<QString> constraint = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("NOT"),
                                             QStringLiteral("NULL"), QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                             QStringLiteral("DEFAULT"), QStringLiteral("COLLATE"), QStringLiteral("REFERENCES"),
                                             QStringLiteral("GENERATED"), QStringLiteral("AS")};
    static const QSet<QString> tableConstraint = {QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("UNIQUE"),
                                                  QStringLiteral("CHECK"), QStringLiteral("FOREIGN")};
    QString out = createSql;
    int shift = 0;
    int column = 0;
    int depth = 1;
    while (k < tokens.size() && depth > 0) {
        // One definition, up to the comma or bracket that closes it.
        const int first = k;
        if (tokens[first].kind == Token::Word && tableConstraint.contains(text(tokens[first]).toUpper()))
            break;   // the table's constraints follow the columns
        int typeFrom = -1, typeTo = -1;
        k = first + 1;   // past the column's name
        while (k < tokens.size() && (tokens[k].kind == Token::Word || tokens[k].kind == Token::Quoted)
               && !(tokens[k].kind == Token::Word && constraint.contains(text(tokens[k]).toUpper()))) {
            if (typeFrom < 0)
                typeFrom = tokens[k].from;
            typeTo = tokens[k].to;
            ++k;
        }
        if (typeFrom >= 0 && k < tokens.size() && is(tokens[k], '(')) {
            while (k < tokens.size() && !is(tokens[k], ')'))
                ++k;
            if (k == tokens.size())
                return QString();
            typeTo = tokens[k].to;
            ++k;
        }
        for (; k < tokens.size(); ++k) {
            if (is(tokens[k], '('))
                ++depth;
            else if (is(tokens[k], ')') && --depth == 0)
                break;
            else if (depth == 1 && is(tokens[k], ','))
                break;
        }
        if (k == tokens.size())
            return QString();
        if (types.contains(column)) {
            if (typeFrom < 0)
                return QString();
            out.replace(typeFrom + shift, typeTo - typeFrom, types.value(column));
            shift += int(types.value(column).size()) - (typeTo - typeFrom);
        }
        ++column;
        ++k;   // past the comma (or the closing bracket, which ends the loop)
    }
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        if (it.key() >= column)
            return QString();
    return out;
}

namespace {

struct ColumnInfo {
    QString name, type, notNull, defaultValue, key, hidden;
    bool operator==(const ColumnInfo &o) const
    {
        return name == o.name && type == o.type && notNull == o.notNull && defaultValue == o.defaultValue && key == o.key
            && hidden == o.hidden;
    }
};

QVector<ColumnInfo> tableColumns(sqlite3 *h, const QString &table)
{
    QVector<ColumnInfo> out;
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(%1) ORDER BY cid")
                           .arg(sqlQuote(table))))
        return out;
    while (sqlite3_step(st.s) == SQLITE_ROW)
        out.push_back({columnValue(st.s, 0).toString(), columnValue(st.s, 1).toString(), columnValue(st.s, 2).toString(),
                       columnValue(st.s, 3).toString(), columnValue(st.s, 4).toString(), columnValue(st.s, 5).toString()});
    return out;
}

// A number as the station shows it (a panel field, a grid cell): the text it becomes.
void numberText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const QByteArray u = (sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? QVariant(qlonglong(sqlite3_value_int64(argv[0])))
                                                                            : QVariant(sqlite3_value_double(argv[0])))
                                 .toString()
                                 .toUtf8();
        sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_result_value(ctx, argv[0]);
    }
}

} // namespace

TextColumnsChange textColumnsChange(sqlite3 *h, const QString &table)
{
    TextColumnsChange change;
    Stmt st;
    if (!h || !st.prepare(h, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                                 .arg(sqlQuote(table)))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return change;
    change.table = columnValue(st.s, 0).toString();
    const QString sql = columnValue(st.s, 1).toString();
    const QVector<ColumnInfo> columns = tableColumns(h, change.table);
    QHash<int, QString> types;
    for (int i = 0; i < columns.size(); ++i)
        if (fieldKindOf(columns[i].type) == FieldKind::Text && !textAffinity(columns[i].type)) {
            types.insert(i, textAffineType(columns[i].type));
            change.columns << columns[i].name;
        }
    if (types.isEmpty())
        return change;
    change.createSql = withColumnTypes(sql, types);
    // Tried on a scratch database first: the new statement must make the same columns, in the
    // same order, with the same constraints and defaults, differing in those types alone.
    sqlite3 *scratch = nullptr;
    bool same = false;
    if (!change.createSql.isEmpty() && sqlite3_open_v2(":memory:", &scratch, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && execSql(scratch, change.createSql, nullptr)) {
        QVector<ColumnInfo> expected = columns;
        for (auto it = types.cbegin(); it != types.cend(); ++it)
            expected[it.key()].type = it.value();
        same = tableColumns(scratch, change.table) == expected;
    }
    sqlite3_close(scratch);
    if (!same) {
        qCWarning(lcDb).noquote() << "the text columns of" << change.table << "cannot be given a text type:" << sql;
        change.createSql.clear();
    }
    return change;
}

bool makeTextColumnsText(sqlite3 *h, const TextColumnsChange &change, const std::function<void(int done, int total)> &progress,
                         QString *error)
{
    if (change.createSql.isEmpty()) {
        *error = QStringLiteral("表 %1 的定义无法改写").arg(change.table);
        return false;
    }
    if (sqlite3_create_function_v2(h, "es_number_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, numberText, nullptr,
                                   nullptr, nullptr)
        != SQLITE_OK) {
        *error = lastSqliteError(h);
        return false;
    }
    if (!execSql(h, QStringLiteral("BEGIN IMMEDIATE"), error))
        return false;
    const QString t = jetsql::quoteIdent(change.table);
    bool ok = false;
    qint64 version = 0;
    {
        Stmt v;
        ok = v.prepare(h, QStringLiteral("PRAGMA schema_version")) && sqlite3_step(v.s) == SQLITE_ROW;
        if (ok)
            version = sqlite3_column_int64(v.s, 0);
    }
    // The declared types are changed in the stored statement itself, as SQLite documents for a
    // change that leaves every row where it is: the rows, their numbers, the indexes and the
    // triggers stay; the new schema version makes every connection read the schema again.
    ok = ok && execSql(h, QStringLiteral("PRAGMA writable_schema = ON"), error);
    if (ok) {
        Stmt up;
        const QByteArray sql = change.createSql.toUtf8(), name = change.table.toUtf8();
        ok = up.prepare(h, QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"))
            && sqlite3_bind_text(up.s, 1, sql.constData(), int(sql.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_text(up.s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_step(up.s) == SQLITE_DONE && sqlite3_changes(h) == 1;
        if (!ok && error->isEmpty())
            *error = lastSqliteError(h);
        ok = execSql(h, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1), error) && ok;
        ok = execSql(h, QStringLiteral("PRAGMA writable_schema = OFF"), error) && ok;
    }
    // The numbers those columns hold become texts, a slice of row numbers at a time, so that the
    // operator sees how far it got.
    qint64 lo = 0, hi = -1;
    if (ok) {
        Stmt range;
        ok = range.prepare(h, QStringLiteral("SELECT min(rowid), max(rowid) FROM %1").arg(t)) && sqlite3_step(range.s) == SQLITE_ROW;
        if (ok && sqlite3_column_type(range.s, 0) != SQLITE_NULL) {
            lo = sqlite3_column_int64(range.s, 0);
            hi = sqlite3_column_int64(range.s, 1);
        }
    }
    if (ok && hi >= lo) {
        QStringList sets, any;
        for (const QString &c : change.columns) {
            const QString q = jetsql::quoteIdent(c);
            const QString number = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(q);
            sets << QStringLiteral("%1 = CASE WHEN %2 THEN es_number_text(%1) ELSE %1 END").arg(q, number);
            any << number;
        }
        Stmt slice;
        ok = slice.prepare(h, QStringLiteral("UPDATE %1 SET %2 WHERE rowid BETWEEN ? AND ? AND (%3)")
                                  .arg(t, sets.join(QStringLiteral(", ")), any.join(QStringLiteral(" OR "))));
        constexpr int kSlices = 100;
        const quint64 span = quint64(hi) - quint64(lo);
        const quint64 step = span / kSlices + 1;
        quint64 from = 0;
        for (int done = 1; ok; ++done) {
            const quint64 to = span - from < step ? span : from + step - 1;
            sqlite3_reset(slice.s);
            ok = sqlite3_bind_int64(slice.s, 1, qint64(quint64(lo) + from)) == SQLITE_OK
                && sqlite3_bind_int64(slice.s, 2, qint64(quint64(lo) + to)) == SQLITE_OK && sqlite3_step(slice.s) == SQLITE_DONE;
            if (ok && progress)
                progress(to == span ? kSlices : qMin(done, kSlices - 1), kSlices);
            if (to == span)
                break;
            from = to + 1;
        }
        if (!ok && error->isEmpty())
            *error = lastSqliteError(h);
    }
    if (ok && execSql(h, QStringLiteral("COMMIT"), error))
        return true;
    execSql(h, QStringLiteral("ROLLBACK"), nullptr);
    return false;
}

} // namespace dbinternal
