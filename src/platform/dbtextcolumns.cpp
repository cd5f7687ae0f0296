// Text columns that keep their texts: SQLite stores a text that looks like a number as that
// number ("007" as 7, "1.50" as 1.5) in a column whose declared type it does not read as text
// (MEMO, STRING). A table made so is changed once, at its opening: those columns get a
// declared type of the same class that SQLite reads as text, and the numbers such columns
// already hold become the texts the station shows for them.
#include "platform/dbinternal.h"

#include "platform/clock.h"
#include "platform/dbbackup.h"
#include "platform/dialogs.h"
#include "platform/jetsql.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>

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
    // A generated column holds what its expression makes of the others, nothing typed.
    for (int i = 0; i < columns.size(); ++i)
        if (fieldKindOf(columns[i].type) == FieldKind::Text && !textAffinity(columns[i].type)
            && columns[i].hidden != QLatin1String("2") && columns[i].hidden != QLatin1String("3")) {
            types.insert(i, textAffineType(columns[i].type));
            change.columns << columns[i].name;
        }
    if (types.isEmpty())
        return change;
    // A column of one of SQLite's names for the row number hides that name; none is left in a
    // table without row numbers (WITHOUT ROWID).
    change.rowAlias = rowIdName(h, change.table);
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

namespace {

// What is left of a database that SQLite cannot write now (a full disk, a lock, a failing
// disk): the same change may go through later, unlike one the table's rows or shape refuse.
bool passingFault(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_INTERRUPT:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// Triggers of the main database do not act on this connection while it lives: the change
// turns stored numbers into their texts and must not set off what other programs made to
// follow a change of a row (an audit, a count, a RAISE(IGNORE) that keeps a number under the
// new type). The station's own (counts, change log) have nothing to do either: no row comes
// or goes, no count changes and every row shows the same text as before.
struct TriggersOff {
    sqlite3 *h;
    bool off = false;
    explicit TriggersOff(sqlite3 *db) : h(db)
    {
        int now = 1;
        off = sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &now) == SQLITE_OK && now == 0;
    }
    ~TriggersOff() { sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, static_cast<int *>(nullptr)); }
};

// The faults SQLite's check finds in a table (the first three); false when it could not run.
// Under the new types before the numbers became texts, those numbers are no fault.
bool tableFaults(sqlite3 *h, const QString &quotedTable, QStringList *faults, bool numbersLeft = false)
{
    Stmt check;
    if (!check.prepare(h, QStringLiteral("PRAGMA integrity_check(%1)").arg(quotedTable)))
        return false;
    int rc;
    while ((rc = sqlite3_step(check.s)) == SQLITE_ROW)
        if (const QString line = columnValue(check.s, 0).toString(); line != QLatin1String("ok") && faults->size() < 3
            && !(numbersLeft && line.startsWith(QLatin1String("NUMERIC value in "))))
            *faults << line;
    return rc == SQLITE_DONE;
}

// A change the table's indexes or checks refuse under the new type, said as a conflict: which
// of them, and why, then the check's own lines.
QString conflictOf(const QString &table, const QStringList &faults)
{
    static const QRegularExpression inIndex(QStringLiteral("(?:missing from|entries in|entry in) index (.+)$"));
    QStringList indexes, what;
    bool check = false;
    for (const QString &f : faults) {
        if (const QRegularExpressionMatch m = inIndex.match(f); m.hasMatch() && !indexes.contains(m.captured(1)))
            indexes << m.captured(1);
        check = check || f.startsWith(QLatin1String("CHECK constraint failed"));
    }
    if (!indexes.isEmpty())
        what << QStringLiteral("索引 %1 由这些列算出的值改为文字后与索引中存的不同").arg(indexes.join(QStringLiteral("、")));
    if (check)
        what << QStringLiteral("表 %1 的 CHECK 约束按文字读这些列时不成立").arg(table);
    what << QStringLiteral("改动后的检查：%1").arg(faults.join(QStringLiteral("；")));
    return QStringLiteral("与表中已有的内容或表的约束冲突（%1）").arg(what.join(QStringLiteral("；")));
}

// For each generated column, a digest of the value it gives in every row (with the row's
// number where it has one): what the change must leave as it was. False when it could not be
// read.
bool generatedValues(sqlite3 *h, const QString &quotedTable, const QStringList &columns, const QString &rowAlias,
                     QVector<size_t> *sums)
{
    sums->fill(0, columns.size());
    QStringList select{rowAlias.isEmpty() ? QStringLiteral("NULL") : rowAlias};
    for (const QString &c : columns)
        select << jetsql::quoteIdent(c);
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), quotedTable)))
        return false;
    int rc;
    QByteArray value;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        const qint64 row = sqlite3_column_int64(st.s, 0);
        for (int i = 0; i < columns.size(); ++i) {
            const int type = sqlite3_column_type(st.s, i + 1);
            value = QByteArray(reinterpret_cast<const char *>(&row), sizeof row) + char(type);
            if (type == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(st.s, i + 1);
                value.append(reinterpret_cast<const char *>(&v), sizeof v);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(st.s, i + 1);
                value.append(reinterpret_cast<const char *>(&v), sizeof v);
            } else if (type != SQLITE_NULL) {
                const void *b = sqlite3_column_blob(st.s, i + 1);
                value.append(static_cast<const char *>(b), sqlite3_column_bytes(st.s, i + 1));
            }
            (*sums)[i] += qHash(value);
        }
    }
    return rc == SQLITE_DONE;
}

} // namespace

TextChangeResult makeTextColumnsText(sqlite3 *h, const TextColumnsChange &change,
                                     const std::function<void(int done, int total)> &progress, QString *error, bool keep)
{
    if (change.createSql.isEmpty()) {
        *error = QStringLiteral("表 %1 的定义无法改写").arg(change.table);
        return TextChangeResult::Refused;
    }
    // The first fault's code, read before anything else runs on the connection.
    int fault = SQLITE_OK;
    const auto failed = [&] {
        if (fault == SQLITE_OK)
            fault = sqlite3_errcode(h) != SQLITE_OK ? sqlite3_extended_errcode(h) : SQLITE_ERROR;
        if (error->isEmpty())
            *error = lastSqliteError(h);
        return false;
    };
    if (sqlite3_create_function_v2(h, "es_number_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, numberText, nullptr,
                                   nullptr, nullptr)
        != SQLITE_OK) {
        failed();
        return passingFault(fault) ? TextChangeResult::Failed : TextChangeResult::Refused;
    }
    const TriggersOff triggersOff(h);
    if (!triggersOff.off) {
        *error = QStringLiteral("数据库的触发器无法暂停");
        return TextChangeResult::Failed;
    }
    if (!execSql(h, QStringLiteral("BEGIN IMMEDIATE"), error)) {
        failed();
        return passingFault(fault) ? TextChangeResult::Failed : TextChangeResult::Refused;
    }
    const QString t = jetsql::quoteIdent(change.table);
    // The generated columns give, under the new type, what they gave before, or the change is
    // refused: their values are read before and after it. A stored one is computed anew in
    // every row, so that none keeps a value its expression no longer gives.
    QStringList generated;
    bool stored = false;
    for (const ColumnInfo &c : tableColumns(h, change.table))
        if (c.hidden == QLatin1String("2") || c.hidden == QLatin1String("3")) {
            generated << c.name;
            stored = stored || c.hidden == QLatin1String("3");
        }
    QVector<size_t> generatedBefore;
    bool ok = generated.isEmpty() || generatedValues(h, t, generated, change.rowAlias, &generatedBefore) || failed();
    // The declared types are changed in the stored statement itself, as SQLite documents for a
    // change that leaves every row where it is: the rows, their numbers, the indexes and the
    // triggers stay; the new schema version makes every connection read the schema again.
    const auto changeTypes = [&] {
        qint64 version = 0;
        {
            Stmt v;
            if (!((v.prepare(h, QStringLiteral("PRAGMA schema_version")) && sqlite3_step(v.s) == SQLITE_ROW) || failed()))
                return false;
            version = sqlite3_column_int64(v.s, 0);
        }
        if (!(execSql(h, QStringLiteral("PRAGMA writable_schema = ON"), error) || failed()))
            return false;
        Stmt up;
        const QByteArray sql = change.createSql.toUtf8(), name = change.table.toUtf8();
        bool done = (up.prepare(h, QStringLiteral("UPDATE sqlite_master SET sql = ? WHERE type = 'table' AND name = ?"))
                     && sqlite3_bind_text(up.s, 1, sql.constData(), int(sql.size()), SQLITE_TRANSIENT) == SQLITE_OK
                     && sqlite3_bind_text(up.s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK
                     && sqlite3_step(up.s) == SQLITE_DONE && sqlite3_changes(h) == 1)
            || failed();
        done = (execSql(h, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1), error) || failed()) && done;
        done = (execSql(h, QStringLiteral("PRAGMA writable_schema = OFF"), error) || failed()) && done;
        return done;
    };
    ok = ok && changeTypes();
    // The numbers those columns hold become texts, a slice of row numbers at a time, so that the
    // operator sees how far it got (a table without row numbers in one go). OR ABORT: a text
    // that meets another row's on a unique key stops the change whole, where the key's own
    // ON CONFLICT REPLACE would delete that row.
    QStringList sets, any;
    for (const QString &c : change.columns) {
        const QString q = jetsql::quoteIdent(c);
        const QString number = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(q);
        sets << QStringLiteral("%1 = CASE WHEN %2 THEN es_number_text(%1) ELSE %1 END").arg(q, number);
        any << number;
    }
    const QString numbers = QStringLiteral("WHERE (%1)").arg(any.join(QStringLiteral(" OR ")));
    const QString update = QStringLiteral("UPDATE OR ABORT %1 SET %2 %3")
                               .arg(t, sets.join(QStringLiteral(", ")), stored ? QStringLiteral("WHERE 1") : numbers);
    // The last step is the check below.
    constexpr int kSlices = 100;
    if (ok && change.rowAlias.isEmpty()) {
        ok = execSql(h, update, error) || failed();
        if (ok && progress)
            progress(kSlices - 1, kSlices);
    }
    qint64 lo = 0, hi = -1;
    if (ok && !change.rowAlias.isEmpty()) {
        Stmt range;
        ok = (range.prepare(h, QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(change.rowAlias, t)) && sqlite3_step(range.s) == SQLITE_ROW)
            || failed();
        if (ok && sqlite3_column_type(range.s, 0) != SQLITE_NULL) {
            lo = sqlite3_column_int64(range.s, 0);
            hi = sqlite3_column_int64(range.s, 1);
        }
    }
    if (ok && hi >= lo) {
        Stmt slice;
        ok = slice.prepare(h, update + QStringLiteral(" AND %1 BETWEEN ? AND ?").arg(change.rowAlias)) || failed();
        const quint64 span = quint64(hi) - quint64(lo);
        const quint64 step = span / (kSlices - 1) + 1;
        quint64 from = 0;
        for (int done = 1; ok; ++done) {
            const quint64 to = span - from < step ? span : from + step - 1;
            sqlite3_reset(slice.s);
            ok = (sqlite3_bind_int64(slice.s, 1, qint64(quint64(lo) + from)) == SQLITE_OK
                  && sqlite3_bind_int64(slice.s, 2, qint64(quint64(lo) + to)) == SQLITE_OK && sqlite3_step(slice.s) == SQLITE_DONE)
                || failed();
            if (ok && progress)
                progress(qMin(done, kSlices - 1), kSlices);
            if (to == span)
                break;
            from = to + 1;
        }
    }
    // A row whose index entry the new type computes otherwise cannot be rewritten: SQLite
    // finds the entry missing and calls the database damaged. Damaged it is only when the
    // table as it is fails SQLite's check; else the new type alone makes the index disagree,
    // which its check under the new type names.
    if (!ok && (fault & 0xff) == SQLITE_CORRUPT) {
        execSql(h, QStringLiteral("ROLLBACK"), nullptr);
        QStringList faults;
        if (!tableFaults(h, t, &faults) || !faults.isEmpty())
            return TextChangeResult::Refused;
        if (execSql(h, QStringLiteral("BEGIN IMMEDIATE"), nullptr) && changeTypes())
            tableFaults(h, t, &faults, true);
        execSql(h, QStringLiteral("ROLLBACK"), nullptr);
        *error = conflictOf(change.table, faults.isEmpty() ? QStringList{QString::fromUtf8(sqlite3_errstr(fault))} : faults);
        return TextChangeResult::Refused;
    }
    // What would be committed is checked first: the changed type makes SQLite read the values
    // of a check, a partial index or an index on an expression anew, which the rows it did not
    // touch were never checked against; and no number may be left under the new type.
    bool refused = false;
    if (ok) {
        Stmt left;
        ok = (left.prepare(h, QStringLiteral("SELECT count(*) FROM %1 %2").arg(t, numbers)) && sqlite3_step(left.s) == SQLITE_ROW)
            || failed();
        if (ok && sqlite3_column_int64(left.s, 0) != 0) {
            refused = true;
            *error = QStringLiteral("与表中已有的内容或表的约束冲突（%1 行的数字未能改为文字）").arg(sqlite3_column_int64(left.s, 0));
        }
    }
    if (ok && !refused && !generated.isEmpty()) {
        QVector<size_t> after;
        ok = generatedValues(h, t, generated, change.rowAlias, &after) || failed();
        QStringList changed;
        for (int i = 0; ok && i < generated.size(); ++i)
            if (after[i] != generatedBefore[i])
                changed << generated[i];
        if (!changed.isEmpty()) {
            refused = true;
            *error = QStringLiteral("与表中已有的内容或表的约束冲突（生成列 %1 由这些列算出的值改为文字后会变）")
                         .arg(changed.join(QStringLiteral("、")));
        }
    }
    if (ok && !refused) {
        QStringList faults;
        ok = tableFaults(h, t, &faults) || failed();
        if (ok && !faults.isEmpty()) {
            refused = true;
            *error = conflictOf(change.table, faults);
        }
    }
    if (ok && !refused && progress)
        progress(kSlices, kSlices);
    if (ok && !refused && keep && (execSql(h, QStringLiteral("COMMIT"), error) || failed()))
        return TextChangeResult::Made;
    execSql(h, QStringLiteral("ROLLBACK"), nullptr);
    if (ok && !refused && !keep)
        return TextChangeResult::Made;
    return refused || !passingFault(fault) ? TextChangeResult::Refused : TextChangeResult::Failed;
}

namespace {

const QString kRefusalTable = QStringLiteral("es_textcolumns");

// The table as far as a change of its text columns depends on it: its statement, its unique
// and partial indexes and those on expressions, and the triggers of other programs (what can
// make the change fail), and its rows' change log (platform/db.h keepChangeLog); -1 where no
// log is kept.
QString tableState(sqlite3 *h, const QString &table)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Stmt st;
    if (st.prepare(h, QStringLiteral("SELECT m.type, m.name, m.sql FROM sqlite_master AS m WHERE m.tbl_name = %1 COLLATE NOCASE "
                                      "AND (m.type = 'table' OR (m.type = 'trigger' AND m.name NOT LIKE 'es\\_%' ESCAPE '\\') "
                                      "OR (m.type = 'index' AND EXISTS (SELECT 1 FROM pragma_index_list(m.tbl_name) AS l "
                                      "WHERE l.name = m.name AND (l.\"unique\" = 1 OR l.partial = 1 "
                                      "OR EXISTS (SELECT 1 FROM pragma_index_xinfo(l.name) AS x WHERE x.cid = -2))))) "
                                      "ORDER BY m.type, m.name")
                          .arg(sqlQuote(table)))) {
        while (sqlite3_step(st.s) == SQLITE_ROW)
            for (int i = 0; i < 3; ++i)
                hash.addData((columnValue(st.s, i).toString() + QChar(0)).toUtf8());
    }
    return QString::fromLatin1(hash.result().toHex()) + QLatin1Char('/') + QString::number(changeLogHead(h, table));
}

struct Refusal {
    QString state, reason;
};

Refusal refusalOf(sqlite3 *h, const QString &table)
{
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT state, reason FROM %1 WHERE tbl = %2").arg(kRefusalTable, sqlQuote(table.toLower())))
        || sqlite3_step(st.s) != SQLITE_ROW)
        return {};
    return {columnValue(st.s, 0).toString(), columnValue(st.s, 1).toString()};
}

bool rememberRefusal(sqlite3 *h, const QString &table, const Refusal &r)
{
    return execSql(h, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tbl TEXT PRIMARY KEY, state TEXT NOT NULL, reason TEXT NOT NULL)")
                          .arg(kRefusalTable), nullptr)
        && execSql(h, QStringLiteral("INSERT OR REPLACE INTO %1 (tbl, state, reason) VALUES (%2, %3, %4)")
                          .arg(kRefusalTable, sqlQuote(table.toLower()), sqlQuote(r.state), sqlQuote(r.reason)), nullptr);
}

// Where the copy kept before the change goes: save/ (listed, and restored, by the backups
// window), under a name no copy holds yet.
const QString kKeptCopyNames = QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}升级前(?:[1-9][0-9]*)?\\.mdb");

QString keptCopyPath(const QString &folder)
{
    const QString base = folder + QStringLiteral("save/") + stationToday().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("升级前");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name + QStringLiteral(".mdb")) || QFileInfo(name + QStringLiteral(".mdb")).isSymLink(); ++n)
        name = base + QString::number(n);
    return name + QStringLiteral(".mdb");
}

// save/ of the station folder when it lies there, links resolved; empty when a link takes it
// elsewhere (or nowhere): then nothing in it is swept, taken or removed.
QString &saveFolderRefused()
{
    static QString refused;
    return refused;
}

bool saveFolderInside(const QString &folder)
{
    const QString save = QDir::cleanPath(folder + QStringLiteral("/save"));
    const bool inside = placeBelow(save, QDir::cleanPath(folder)) == QLatin1String("save");
    saveFolderRefused() = inside ? QString() : save;
    return inside;
}

// Whether the file at copy holds the database at path byte for byte, but for the header
// fields SQLite's backup API writes into its copy of their own: the change counter and the
// size in pages (24–31), the schema cookie (40–43: the copy's own old value + 1, so 1 in a new
// file, whatever the source's) and the version-valid-for and writer's version (92–99). Every
// page is copied as it is, so the rest holds the source's bytes; no other comparison is as
// cheap (it stops at the first page that differs, and reads both files only for a copy of
// this very database) while no other state of the database can pass it.
bool sameDatabase(const QString &path, const QString &copy)
{
    QFile a(path), b(copy);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size() || a.size() < 100)
        return false;
    constexpr qint64 kChunk = 1 << 20;
    for (qint64 at = 0; at < a.size(); at += kChunk) {
        QByteArray x = a.read(kChunk), y = b.read(kChunk);
        if (x.size() != y.size() || x.isEmpty())
            return false;
        if (at == 0) {
            for (const auto &[from, to] : {std::pair{24, 32}, std::pair{40, 44}, std::pair{92, 100}})
                for (int i = from; i < to; ++i)
                    x[i] = y[i] = 0;
        }
        if (x != y)
            return false;
    }
    return true;
}

// The station's copies in save/ of the database exactly as it is now: what a kill between the
// copy and the commit of the change left (a copy of a database the change went through differs
// from it). Plain files of the copies' names only, never a link; read while no other program
// can commit to the database.
QStringList copiesOfThisState(sqlite3 *h, const QString &folder)
{
    QStringList out;
    const QString save = folder + QStringLiteral("save");
    const QString db = folder + QStringLiteral("kv.mdb");
    const qint64 size = QFileInfo(db).size();
    static const QRegularExpression names(QStringLiteral("^(?:%1)$").arg(kKeptCopyNames));
    QStringList candidates;
    for (const QString &f : QDir(save).entryList({QStringLiteral("*.mdb")}, QDir::Files | QDir::System, QDir::Name)) {
        const QString path = childPath(save, f);
        const QFileInfo info(path);
        if (!path.isEmpty() && names.match(f).hasMatch() && !info.isSymLink() && info.isFile() && info.size() == size)
            candidates << path;
    }
    if (candidates.isEmpty() || !execSql(h, QStringLiteral("BEGIN"), nullptr))
        return out;
    {
        Stmt read;   // the read takes the database's shared lock, which the transaction holds
        if (read.prepare(h, QStringLiteral("SELECT count(*) FROM sqlite_master")) && sqlite3_step(read.s) == SQLITE_ROW)
            for (const QString &c : candidates)
                if (sameDatabase(db, c))
                    out << c;
    }
    execSql(h, QStringLiteral("COMMIT"), nullptr);
    return out;
}

// The copies a change that did not go through leaves are the database as it still is.
void removeCopies(const QStringList &copies)
{
    for (const QString &c : copies)
        if (!removeEntry(c))
            qCWarning(lcDb).noquote() << "a copy of the database kept for a change that was not made cannot be removed:" << c;
}

} // namespace

TextColumnsOutcome ensureTextColumns(sqlite3 *h, const QString &folder,
                                     const std::function<void(const QString &what, int done, int total)> &progress)
{
    // A copy cut short by a kill left its aside file (and SQLite's journal of it); none runs now.
    const bool saveInside = saveFolderInside(folder);
    if (saveInside)
        db_remove_backup_leftovers(folder + QStringLiteral("save"), kKeptCopyNames);
    const TextColumnsChange change = textColumnsChange(h, QStringLiteral("zhu"));
    if (change.columns.isEmpty())
        return {};
    if (sqlite3_db_readonly(h, "main") != 0)
        return {change.columns, false};
    const QString columns = change.columns.join(QStringLiteral("、"));
    const QString state = tableState(h, change.table);
    const Refusal before = refusalOf(h, change.table);
    // Copies of the database as it is, made for a change a kill cut short: the first is the
    // change's copy, any other one too many.
    QStringList leftCopies = saveInside ? copiesOfThisState(h, folder) : QStringList();
    // A change that failed is not tried again while the table is as it met it.
    if (!before.state.isEmpty() && before.state == state) {
        removeCopies(leftCopies);
        return {};
    }
    const auto say = [&](const QString &why, bool remembered) {
        qCWarning(lcDb).noquote() << "the text columns" << columns << "of" << change.table << "were not made text:" << why;
        if (remembered && why == before.reason)
            return;   // said when it was first refused
        platformNotice(QStringLiteral("数据库 kv.mdb 表 %1 的%2未能改存为文字（%3），数据库没有改动：在这些列里，像数字的文字"
                                      "（如 007、1.50）仍会被存成数字。%4")
                           .arg(change.table, columns, why,
                                remembered ? QStringLiteral("表 %1 有改动之前不会再试。").arg(change.table)
                                           : QStringLiteral("下次启动时会再试。")),
                       MB_EXCLAMATION);
    };
    TextColumnsOutcome out;
    // A refusal is remembered; a write SQLite could not make now is tried again next time.
    const auto notMade = [&](TextChangeResult result, const QString &why) {
        if (result == TextChangeResult::Failed) {
            say(why, false);
            return;
        }
        out.remembered = rememberRefusal(h, change.table, {state, why});
        say(why, out.remembered);
    };
    const auto changing = [&](const QString &what) {
        return [&progress, what](int done, int total) {
            if (progress)
                progress(what, done, total);
        };
    };
    const auto ended = [&] {
        if (progress)
            progress(QString(), 0, 0);
    };
    QString why;
    if (change.createSql.isEmpty()) {
        removeCopies(leftCopies);
        notMade(TextChangeResult::Refused, QStringLiteral("表 %1 的定义无法改写").arg(change.table));
        return out;
    }
    // Refused before: tried first without a copy, which only a change that goes through needs.
    if (!before.state.isEmpty()) {
        const TextChangeResult would = makeTextColumnsText(
            h, change, changing(QStringLiteral("正在检查数据库 kv.mdb 的%1能否改存为文字……").arg(columns)), &why, false);
        ended();
        if (would != TextChangeResult::Made) {
            removeCopies(leftCopies);
            notMade(would, why);
            return out;
        }
    }
    QElapsedTimer timer;
    timer.start();
    bool ok = true;
    QString copy;
    if (!leftCopies.isEmpty()) {
        // The copy a kill left is this database's: kept for this change, not made again.
        copy = leftCopies.takeFirst();
        removeCopies(leftCopies);
        qCInfo(lcDb).noquote() << "the copy of the database a cut-short change left is kept for it:" << copy;
    } else {
        copy = keptCopyPath(folder);
        ok = QDir().mkpath(folder + QStringLiteral("save"));
        if (!ok)
            why = QStringLiteral("文件夹 save 无法创建");
        const QString copying = QStringLiteral("正在把数据库 kv.mdb 复制为 %1 ……").arg(QDir::toNativeSeparators(copy));
        if (progress)
            progress(copying, 0, 100);
        if (ok)
            ok = db_backup_file(folder + QStringLiteral("kv.mdb"), copy, &why, [&](int done, int total) {
                changing(copying)(done, total);
                return true;
            });
    }
    if (!ok) {
        ended();
        say(why, false);
        return {};
    }
    const TextChangeResult made =
        makeTextColumnsText(h, change, changing(QStringLiteral("正在把数据库 kv.mdb 的%1改存为文字……").arg(columns)), &why);
    ended();
    if (made == TextChangeResult::Made) {
        if (!before.state.isEmpty())
            execSql(h, QStringLiteral("DELETE FROM %1 WHERE tbl = %2").arg(kRefusalTable, sqlQuote(change.table.toLower())), nullptr);
        qCInfo(lcDb).noquote() << "columns" << columns << "of" << change.table << "made text in" << timer.elapsed() << "ms; copy kept:" << copy;
        return {};
    }
    // Taken back whole: the copy is the database as it still is.
    if (sqlite3_get_autocommit(h) != 0)
        removeCopies({copy});
    notMade(made, why);
    return out;
}

void restampTextColumnsRefusal(sqlite3 *h)
{
    const QString table = QStringLiteral("zhu");
    const Refusal r = refusalOf(h, table);
    if (!r.state.isEmpty())
        rememberRefusal(h, table, {tableState(h, table), r.reason});
}

} // namespace dbinternal

QString db_save_folder_refused()
{
    return dbinternal::saveFolderRefused();
}
