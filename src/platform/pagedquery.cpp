#include "platform/pagedquery.h"

#include "platform/dbinternal.h"
#include "platform/jetsql.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <sqlite3.h>
#include <utility>

using namespace dbinternal;

namespace {
// A read transaction over the statements of its scope, where the connection has none open.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3 *h)
        : m_h(h && sqlite3_get_autocommit(h) && execSql(h, QStringLiteral("BEGIN"), nullptr) ? h : nullptr)
    {
    }
    ~ReadTransaction()
    {
        // Never left open: a later save could not begin its own.
        if (m_h && !sqlite3_get_autocommit(m_h) && !execSql(m_h, QStringLiteral("COMMIT"), nullptr))
            execSql(m_h, QStringLiteral("ROLLBACK"), nullptr);
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite3 *m_h;
};

// An identifier as the translation writes it (`a`, "a" or a), without its quotes.
QString unquoted(const QString &ident)
{
    if (ident.size() >= 2 && (ident.front() == QLatin1Char('`') || ident.front() == QLatin1Char('"'))) {
        const QChar q = ident.front();
        return ident.mid(1, ident.size() - 2).replace(QString(2, q), QString(q));
    }
    return ident;
}

const QString kIdent = QStringLiteral("(`(?:[^`]|``)+`|\"(?:[^\"]|\"\")+\"|[\\w]+)");

// A side of a bound this short is counted at once, before the sides are weighed.
constexpr qint64 kCountFromBelowCap = 512;
} // namespace

PagedQueryModel::PagedQueryModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool PagedQueryModel::setQuery(const QString &jetSql, const QSqlDatabase &db)
{
    beginResetModel();
    m_jetSql = jetSql;
    m_sql.clear();
    m_countSql.clear();
    m_reverseSql.clear();
    m_connection = db.connectionName();
    m_fields.clear();
    m_index.clear();
    m_rows = 0;
    m_open = false;
    m_error.clear();
    m_pages.clear();
    m_recent.clear();

    sqlite3 *h = handleOf(db);
    if (!h || jetSql.trimmed().isEmpty()) {
        m_error = h ? QStringLiteral("empty statement") : QStringLiteral("the database connection is not open");
        endResetModel();
        return false;
    }
    // The schema, the columns, the plan's facts and the count read in one read transaction: one
    // lock of the file instead of one per statement, and a count of one state of the table.
    std::optional<ReadTransaction> transaction(std::in_place, h);
    jetsql::registerFunctions(h);
    jetsql::Options opt;
    opt.dateColumns = dateColumns(h, jetSql);
    m_sql = jetsql::translate(jetSql, opt).sql.trimmed();
    while (m_sql.endsWith(QLatin1Char(';')))
        m_sql.chop(1);
    parseSimpleQuery(h);
    // Preparing reads no row but gives the columns, and refuses a bad statement.
    Stmt st;
    if (!st.prepare(h, m_sql) || sqlite3_column_count(st.s) == 0) {
        m_error = st.s ? QStringLiteral("not a query") : lastSqliteError(h);
        m_sql.clear();
        endResetModel();
        return false;
    }
    const int n = sqlite3_column_count(st.s);
    for (int i = 0; i < n; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st.s, i));
        const char *decl = sqlite3_column_decltype(st.s, i);
        f.declaredType = decl ? QString::fromUtf8(decl) : QString();
        f.kind = fieldKindOf(f.declaredType);
        m_index.insert(f.name.toLower(), int(m_fields.size()));
        m_fields.push_back(f);
    }
    readPlanFacts();
    // The operator's sort by a column that no index orders: its index is made first, in a
    // write of its own, and the reading starts afresh; a database opened read-only sorts the
    // rows instead. The wait is told outside the read: the caller may show it.
    if (m_makeOrderIndex && !m_column.isEmpty() && m_orderIndex.isEmpty()) {
        const bool readOnly = sqlite3_db_readonly(h, "main") != 0;
        transaction.reset();
        if (m_sortWait)
            m_sortWait({unquoted(m_column), readOnly ? SortWaitReason::ReadOnly : SortWaitReason::MakingIndex, m_tableRows});
        if (!readOnly)
            makeOrderIndex(h, unquoted(m_table), unquoted(m_column));
        transaction.emplace(h);
        readPlanFacts();
    }
    // What the pages read from now on may miss: the changes after these.
    m_logHead = m_table.isEmpty() ? -1 : changeLogHead(h, unquoted(m_table));
    m_dataVersion = dataVersion(h);
    m_handle = h;
    m_keptFresh = true;
    m_rows = count();
    m_keptFresh = false;
    m_open = m_rows >= 0;
    if (!m_open) {
        m_rows = 0;
        m_fields.clear();
        m_index.clear();
    }
    endResetModel();
    return m_open;
}

void PagedQueryModel::parseSimpleQuery(sqlite3 *h)
{
    m_countSql = m_sql;
    m_reverseSql.clear();
    m_table.clear();
    m_rowId.clear();
    m_where.clear();
    m_column.clear();
    m_descending = false;
    m_boundColumn.clear();
    m_boundValue.clear();
    m_equalColumn.clear();
    m_equalValue.clear();
    static const QRegularExpression order(
        QStringLiteral("\\s+order\\s+by\\s+(`(?:[^`]|``)+`|\"(?:[^\"]|\"\")+\"|[\\w]+)(?:\\s+(asc|desc))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression plain(
        QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(`(?:[^`]|``)+`|\"(?:[^\"]|\"\")+\"|[\\w]+)(\\s+where\\s.*)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption
            | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression other(QStringLiteral("\\b(order|group|limit|union|join|having|select)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString base = m_sql;
    QString column;
    bool descending = false;
    const QRegularExpressionMatch o = order.match(base);
    if (o.hasMatch()) {
        column = o.captured(1);
        descending = o.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        base = base.left(o.capturedStart());
    }
    const QRegularExpressionMatch p = plain.match(base);
    // Anything more than one table, a where clause and one order column is run as written.
    if (!p.hasMatch() || other.match(p.captured(2)).hasMatch())
        return;
    // Its rows are told apart and read by their numbers: a table without a name for them (its
    // columns took all three names, or WITHOUT ROWID) is read as the query is written.
    const QString id = rowIdName(h, unquoted(p.captured(1)));
    if (id.isEmpty())
        return;
    const QString asc = QStringLiteral(" ASC"), desc = QStringLiteral(" DESC");
    const QString forward = column.isEmpty() ? QStringLiteral(" ORDER BY %1").arg(id)
                                             : QStringLiteral(" ORDER BY %1%2, %3%2").arg(column, descending ? desc : asc, id);
    const QString backward = column.isEmpty() ? QStringLiteral(" ORDER BY %1 DESC").arg(id)
                                              : QStringLiteral(" ORDER BY %1%2, %3%2").arg(column, descending ? asc : desc, id);
    m_rowId = id;
    m_countSql = base;
    m_sql = base + forward;
    m_reverseSql = base + backward;
    m_table = p.captured(1);
    m_where = p.captured(2).trimmed().isEmpty() ? QString() : QLatin1Char(' ') + p.captured(2).trimmed();
    m_column = column;
    m_descending = descending;
    // A view range: one lower bound on one column.
    static const QRegularExpression bound(
        QStringLiteral("^\\s*where\\s+") + kIdent
            + QStringLiteral("\\s*>=\\s*('(?:[^']|'')*'|[-+]?[0-9]+(?:\\.[0-9]+)?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch b = bound.match(m_where);
    if (b.hasMatch()) {
        m_boundColumn = b.captured(1);
        m_boundValue = b.captured(2);
    }
    // A fixed list: one column equal to one text.
    static const QRegularExpression equal(
        QStringLiteral("^\\s*where\\s+") + kIdent + QStringLiteral("\\s*=\\s*'((?:[^']|'')*)'\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch e = equal.match(m_where);
    if (e.hasMatch()) {
        m_equalColumn = e.captured(1);
        m_equalValue = e.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
}

void PagedQueryModel::readPlanFacts()
{
    m_orderIndex.clear();
    m_filterIndex.clear();
    m_orderScan = false;
    m_tableRows = 0;
    m_keptRows = -1;
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    if (!h || m_table.isEmpty())
        return;
    const QString table = unquoted(m_table);
    if (m_column.isEmpty()) {
        m_orderScan = true;
    } else {
        const QString column = unquoted(m_column);
        m_orderIndex = orderIndexOf(h, table, column);
        m_orderScan = !m_orderIndex.isEmpty();
        // A partial index that holds the order column and that SQLite takes for the where clause
        // holds its rows and no other (the quick search's 未打印: 打印 = '否', then the number).
        Stmt list;
        if (!m_where.isEmpty()
            && list.prepare(h, QStringLiteral("SELECT DISTINCT l.name FROM pragma_index_list(%1) AS l JOIN pragma_index_info(l.name) AS i "
                                              "WHERE l.partial = 1 AND i.name = %2 COLLATE NOCASE ORDER BY l.name")
                                   .arg(sqlQuote(table), sqlQuote(column)))) {
            while (m_filterIndex.isEmpty() && sqlite3_step(list.s) == SQLITE_ROW) {
                const QString name = columnValue(list.s, 0).toString();
                Stmt use;
                if (use.prepare(h, QStringLiteral("SELECT 1 FROM %1 INDEXED BY %2%3").arg(m_table, jetsql::quoteIdent(name), m_where)))
                    m_filterIndex = name;
            }
        }
    }
    m_keptRows = keptRowCount(h, table);
    m_tableRows = m_keptRows;
    if (m_tableRows < 0) {
        Stmt st;
        m_tableRows = st.prepare(h, QStringLiteral("SELECT max(%1) FROM %2").arg(m_rowId, m_table)) && sqlite3_step(st.s) == SQLITE_ROW
                          ? sqlite3_column_int64(st.s, 0)
                          : 0;
    }
}

qint64 PagedQueryModel::countFromBelow() const
{
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    // Read afresh for a refresh; at the query's start readPlanFacts has just read it.
    const qint64 kept = m_keptFresh ? m_keptRows : keptRowCount(h, unquoted(m_table));
    if (kept < 0)
        return -1;
    // The count of sql's rows; with a cap, -1 beyond it.
    const auto counted = [h](const QString &sql, qint64 cap) -> qint64 {
        Stmt st;
        const QString from = cap < 0 ? sql : QStringLiteral("%1 LIMIT %2").arg(sql, QString::number(cap + 1));
        if (!st.prepare(h, QStringLiteral("SELECT count(*) FROM (%1)").arg(from)) || sqlite3_step(st.s) != SQLITE_ROW)
            return -1;
        const qint64 n = sqlite3_column_int64(st.s, 0);
        return cap < 0 || n <= cap ? n : -1;
    };
    // Every value that is not Null is either below the bound or not.
    const QString in = QStringLiteral("SELECT 1 FROM %1%2").arg(m_table, m_where);
    // Below the bound and Null counted apart: each a range of the column's index, where one
    // condition "< OR IS NULL" would gather the row numbers of both to count them once.
    const QString under = QStringLiteral("SELECT 1 FROM %1 WHERE %2 < %3").arg(m_table, m_boundColumn, m_boundValue);
    const QString nulls = QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL").arg(m_table, m_boundColumn);
    const auto fromBelow = [kept](qint64 n) { return n >= 0 && n <= kept ? kept - n : -1; };
    // A short side is counted at once; with both long, the one the sampled rows show shorter.
    const qint64 direct = counted(in, kCountFromBelowCap);
    m_countWay = QStringLiteral("range");
    if (direct >= 0)
        return direct;
    m_countWay = QStringLiteral("below");
    const qint64 shortBelow = counted(under + QStringLiteral(" UNION ALL ") + nulls, kCountFromBelowCap);
    if (shortBelow >= 0)
        return fromBelow(shortBelow);
    if (sampledShare() >= 0.5) {
        const qint64 a = counted(under, -1), b = counted(nulls, -1);
        return a >= 0 && b >= 0 ? fromBelow(a + b) : -1;
    }
    m_countWay = QStringLiteral("range");
    return counted(in, -1);
}

double PagedQueryModel::sampledShare() const
{
    constexpr int kSamples = 64;
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    Stmt top;
    if (!top.prepare(h, QStringLiteral("SELECT max(%1) FROM %2").arg(m_rowId, m_table)) || sqlite3_step(top.s) != SQLITE_ROW)
        return -1;
    const qint64 last = sqlite3_column_int64(top.s, 0);
    QStringList rows;
    for (int k = 0; k < kSamples; ++k)
        rows << QString::number(1 + (2 * k + 1) * (last / (2 * kSamples)) + k);
    Stmt st;
    if (!st.prepare(h, QStringLiteral("SELECT count(*), total(%1 >= %2) FROM %3 WHERE %5 IN (%4)")
                           .arg(m_boundColumn, m_boundValue, m_table, rows.join(QLatin1Char(',')), m_rowId))
        || sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_int64(st.s, 0) == 0)
        return -1;
    return sqlite3_column_double(st.s, 1) / double(sqlite3_column_int64(st.s, 0));
}

QString PagedQueryModel::orderClause(bool reversed, const QString &prefix) const
{
    const QString dir = m_descending != reversed ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    if (m_column.isEmpty())
        return QStringLiteral(" ORDER BY ") + prefix + m_rowId + dir;
    return QStringLiteral(" ORDER BY %1%2%3, %1%4%3").arg(prefix, m_column, dir, m_rowId);
}

bool PagedQueryModel::firstInOrderMatch(bool reversed, qint64 rows) const
{
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    Stmt st;
    return h && st.prepare(h, pageSql(reversed, 0, 1, rows)) && sqlite3_step(st.s) == SQLITE_ROW;
}

qint64 PagedQueryModel::orderScanBudget(bool reversed, qint64 skip, qint64 limit) const
{
    if (m_where.isEmpty())
        return 0;
    if (m_budgetForTest >= 0)
        return m_budgetForTest;
    // Along the order, rows are filtered until the page is full: with the matching rows spread
    // evenly that reads (rows wanted) × (table / matching) rows, far fewer when they lie where
    // the order starts (the newest examinations, read from the end), far more when they lie at
    // its other end. Through the where clause every matching row is read and sorted. The first
    // is tried within a few times its even reading where that is less than the second's, and
    // the rows where the order starts hold a match as evenly spread ones would; else, when the
    // first row in the order matches (the matching rows lie there), within an eighth of the
    // second's (or twice the rows wanted), so that a page it does not find costs little more.
    if (!m_orderScan || !m_filterIndex.isEmpty())
        return 0;
    // When the range holds most of the table, every row outside it lying first still leaves
    // the page within them and the page's own rows: fewer than the range has to sort.
    const qint64 outside = qMax<qint64>(0, m_tableRows - m_rows) + skip + limit;
    if (outside <= m_rows)
        return outside;
    const double matching = double(qMax(1, m_rows));
    const double spread = double(qMax<qint64>(m_tableRows, m_rows)) / matching;
    const double expected = 4.0 * double(skip + limit) * spread + 256;
    if (expected < matching)
        return firstInOrderMatch(reversed, qint64(8 * spread) + 1) ? qint64(expected) : 0;
    const qint64 budget = qMax<qint64>(qMax(1, m_rows) / 8, 2 * (skip + limit));
    return budget < m_rows && firstInOrderMatch(reversed, 1) ? budget : 0;
}

QString PagedQueryModel::pageSql(bool reversed, qint64 skip, qint64 limit, qint64 budget) const
{
    const QString window = QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(skip);
    if (m_where.isEmpty() && m_orderScan)
        return QStringLiteral("SELECT *, %1 FROM ").arg(m_rowId) + m_table + orderClause(reversed) + window;
    if (budget > 0) {
        const QString indexed = m_orderIndex.isEmpty() ? QString() : QStringLiteral(" INDEXED BY ") + jetsql::quoteIdent(m_orderIndex);
        // A budget that holds every row outside the result and the page's own never stops the
        // reading short: the rows are read along the order at once, with no bound to carry.
        if (budget >= qMax<qint64>(0, m_tableRows - m_rows) + skip + limit)
            return QStringLiteral("SELECT *, %6 FROM %1%2%3%4%5")
                .arg(m_table, m_orderIndex.isEmpty() ? QStringLiteral(" NOT INDEXED") : indexed, m_where, orderClause(reversed), window, m_rowId);
        // The budget's rows taken as row numbers from the index alone, each row then read once
        // for the where clause: no row is carried whole through the bounded reading.
        return QStringLiteral("SELECT %1.*, es_keys.es_row FROM (SELECT %7 AS es_row FROM %1%2%3 LIMIT %4) AS es_keys "
                              "CROSS JOIN %1 ON %1.%7 = es_keys.es_row%5%6")
            .arg(m_table, indexed, orderClause(reversed), QString::number(budget), m_where, window, m_rowId);
    }
    if (!m_filterIndex.isEmpty())
        return QStringLiteral("SELECT *, %6 FROM %1 INDEXED BY %2%3%4%5")
            .arg(m_table, jetsql::quoteIdent(m_filterIndex), m_where, orderClause(reversed), window, m_rowId);
    // The page's rows picked by sorting only the order column's values and the row numbers,
    // then read by row: a sort of whole rows would carry every column of every matching row.
    // A range of most of the table is read in the table's order, not row by row through the
    // where clause's index.
    const QString scan = !m_where.isEmpty() && 2 * qint64(m_rows) >= m_tableRows ? QStringLiteral(" NOT INDEXED") : QString();
    return QStringLiteral("SELECT %1.*, es_keys.es_row FROM (SELECT %7 AS es_row FROM %1%2%3%4%5) AS es_keys CROSS JOIN %1 ON %1.%7 = es_keys.es_row%6")
        .arg(m_table, scan, m_where, orderClause(reversed, QStringLiteral("+")), window, orderClause(reversed, m_table + QLatin1Char('.')), m_rowId);
}

QString PagedQueryModel::pageWay(qint64 budget) const
{
    if (m_where.isEmpty() && m_orderScan)
        return QStringLiteral("order");
    if (budget > 0)
        return QStringLiteral("along");
    return m_filterIndex.isEmpty() ? QStringLiteral("keys") : QStringLiteral("filter");
}

bool PagedQueryModel::readRows(sqlite3 *h, const QString &sql, Page *page, bool withIds) const
{
    Stmt st;
    if (!h || !st.prepare(h, sql))
        return false;
    const int n = sqlite3_column_count(st.s) - (withIds ? 1 : 0);
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = columnValue(st.s, i);
        page->rows.push_back(std::move(r));
        if (withIds)
            page->ids.push_back(sqlite3_column_int64(st.s, n));
    }
    return true;
}

int PagedQueryModel::count() const
{
    // Every row of the table: the kept count.
    if (!m_table.isEmpty() && m_where.isEmpty()) {
        const qint64 kept = m_keptFresh ? m_keptRows : keptRowCount(handleOf(QSqlDatabase::database(m_connection, false)), unquoted(m_table));
        m_countWay = QStringLiteral("kept");
        if (kept >= 0)
            return int(kept);
    }
    // A fixed list and a view range: from their kept counts, when the database keeps them.
    if (!m_equalColumn.isEmpty()) {
        const qint64 n = keptValueCount(handleOf(QSqlDatabase::database(m_connection, false)), unquoted(m_table),
                                        unquoted(m_equalColumn), m_equalValue);
        m_countWay = QStringLiteral("kept");
        if (n >= 0)
            return int(n);
    }
    if (!m_boundColumn.isEmpty() && m_boundValue.startsWith(QLatin1Char('\''))) {
        const qint64 n = keptCountFromDay(handleOf(QSqlDatabase::database(m_connection, false)), unquoted(m_table),
                                          unquoted(m_boundColumn), m_boundValue.mid(1, m_boundValue.size() - 2));
        m_countWay = QStringLiteral("days");
        if (n >= 0)
            return int(n);
    }
    if (!m_boundColumn.isEmpty()) {
        const qint64 n = countFromBelow();
        if (n >= 0)
            return int(n);
    }
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    Stmt st;
    m_countWay = QStringLiteral("query");
    if (!h || !st.prepare(h, QStringLiteral("SELECT count(*) FROM (%1)").arg(m_countSql))) {
        const_cast<PagedQueryModel *>(this)->m_error = lastSqliteError(h);
        return -1;
    }
    if (sqlite3_step(st.s) != SQLITE_ROW) {
        const_cast<PagedQueryModel *>(this)->m_error = lastSqliteError(h);
        return -1;
    }
    return int(sqlite3_column_int64(st.s, 0));
}

void PagedQueryModel::keepUntouched(const QHash<int, Page> &pages, int before, const QSet<qint64> &changed)
{
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    if (!h || before <= 0)
        return;
    // A page as it was read: all its rows, each with its row number.
    const auto whole = [&](int p) {
        const auto it = pages.constFind(p);
        return it != pages.constEnd() && it->ids.size() == it->rows.size()
            && it->rows.size() == qMin<qint64>(kPageRows, before - qint64(p) * kPageRows);
    };
    const int lastBefore = (before - 1) / kPageRows;
    int top = 0;
    while (top <= lastBefore && whole(top))
        ++top;
    int endFirst = lastBefore + 1;
    while (endFirst > 0 && whole(endFirst - 1))
        --endFirst;
    // Whether bound comes first of itself and the changed rows still in the list, in the
    // list's order (against it when reversed): one statement however many rows changed.
    QStringList numbers;
    for (qint64 id : changed)
        numbers << QString::number(id);
    const QString where = m_where.isEmpty() ? QStringLiteral(" WHERE ")
                                            : QStringLiteral(" WHERE (%1) AND ").arg(m_where.trimmed().mid(int(qstrlen("where"))));
    const auto comesFirst = [&](qint64 bound, bool reversed) {
        Stmt st;
        return st.prepare(h, QStringLiteral("SELECT %5 FROM %1%2%5 IN (%3)%4 LIMIT 1")
                                 .arg(m_table, where, (QStringList(numbers) << QString::number(bound)).join(QLatin1Char(',')),
                                      orderClause(reversed), m_rowId))
            && sqlite3_step(st.s) == SQLITE_ROW && sqlite3_column_int64(st.s, 0) == bound;
    };
    // The held pages from the top, when every changed row is out of the list or after them: they
    // keep their places. Else those at the end: when every changed row is out of the list or
    // before them, they move by the rows the list gained; when after them (a save at the end),
    // they keep their places and the pages the new rows reach are read again.
    enum class Block { Top, EndMoved, EndAppended };
    for (const Block block : {Block::Top, Block::EndMoved, Block::EndAppended}) {
        const bool fromTop = block == Block::Top;
        const int first = fromTop ? 0 : endFirst, end = fromTop ? top : lastBefore + 1;
        if (first >= end)
            continue;
        // The pages the held rows fill whole at their new places; none: nothing to keep.
        const qint64 shift = block == Block::EndMoved ? m_rows - before : 0;
        const qint64 from = qint64(first) * kPageRows + shift;
        const qint64 to = qMin<qint64>(qint64(end) * kPageRows, before) + shift;
        QList<qint64> filled;
        for (qint64 p = (from + kPageRows - 1) / kPageRows; p * kPageRows < to && qMin<qint64>(p * kPageRows + kPageRows, m_rows) <= to; ++p)
            filled << p;
        if (filled.isEmpty())
            continue;
        Page heldRows;
        for (int p = first; p < end; ++p) {
            heldRows.rows += pages.value(p).rows;
            heldRows.ids += pages.value(p).ids;
        }
        const QSet<qint64> held(heldRows.ids.cbegin(), heldRows.ids.cend());
        bool untouched = true;
        for (auto it = changed.cbegin(); untouched && it != changed.cend(); ++it)
            untouched = !held.contains(*it);
        // Where the rows stay, the last held row comes before every changed one; where they move,
        // read backwards, the first held row after every changed one.
        const bool moved = block == Block::EndMoved;
        const qint64 bound = moved ? heldRows.ids.front() : heldRows.ids.back();
        if (!untouched || (!changed.isEmpty() && !comesFirst(bound, moved)))
            continue;
        for (qint64 p : filled) {
            const qint64 pageFrom = p * kPageRows, pageTo = qMin<qint64>(pageFrom + kPageRows, m_rows);
            keepPage(int(p), heldRows.mid(pageFrom - from, pageTo - pageFrom));
        }
        return;
    }
}

qint64 PagedQueryModel::dataVersion(sqlite3 *h)
{
    Stmt st;
    return h && st.prepare(h, QStringLiteral("PRAGMA data_version")) && sqlite3_step(st.s) == SQLITE_ROW ? sqlite3_column_int64(st.s, 0) : -1;
}

bool PagedQueryModel::refresh()
{
    if (!m_open)
        return false;
    // The rows the changes since the pages were read (logged by the database) did not touch
    // stay held: a save's refresh does not read again the rows it shows. Only while nothing but
    // this connection wrote: another program's change is not logged in order with ours, and
    // may renumber rows. The log's head is taken before the changes are read, so a change made
    // after it is seen by the next refresh.
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    // Counted first: a list the database does not let be counted now (another program holding
    // it locked) keeps its rows and count, never taken for an empty one.
    const int n = count();
    if (n < 0)
        return false;
    // Another program may since have given a column the name the pages read the row numbers by
    // (ALTER TABLE … ADD COLUMN rowid): the list is read anew through the name that reaches them.
    if (!m_rowId.isEmpty() && h && rowIdName(h, unquoted(m_table)) != m_rowId) {
        const QString jetSql = m_jetSql;
        return setQuery(jetSql, QSqlDatabase::database(m_connection, false));
    }
    const qint64 version = dataVersion(h);
    qint64 head = -1;
    QSet<qint64> changed;
    const bool logged = !m_table.isEmpty() && changedRowsSince(h, unquoted(m_table), m_logHead, &changed, &head)
        && version >= 0 && version == m_dataVersion && h == m_handle && !m_reverseSql.isEmpty();
    m_logHead = head;
    m_dataVersion = version;
    m_handle = h;
    const int before = m_rows;
    const QHash<int, Page> pages = std::exchange(m_pages, {});
    m_recent.clear();
    // The table's size as the page reads weigh it, after the rows a save added.
    if (!m_table.isEmpty()) {
        m_keptRows = keptRowCount(h, unquoted(m_table));
        if (m_keptRows >= 0)
            m_tableRows = m_keptRows;
    }
    // The views hear of the rows gained or lost at the end and of every row's values changed,
    // not of a reset: a reset makes a view lay out every row again, a million rows' worth of
    // work in its header for the few rows it shows.
    const int after = qMax(0, n);
    if (after > before)
        beginInsertRows(QModelIndex(), before, after - 1);
    else if (after < before)
        beginRemoveRows(QModelIndex(), after, before - 1);
    m_rows = after;
    if (logged && n >= 0)
        keepUntouched(pages, before, changed);
    if (after > before)
        endInsertRows();
    else if (after < before)
        endRemoveRows();
    if (m_rows > 0 && !m_fields.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_fields.size()) - 1));
    return true;
}

int PagedQueryModel::fieldIndex(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

const PagedQueryModel::Page *PagedQueryModel::page(int number) const
{
    auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd()) {
        m_recent.removeOne(number);
        m_recent.append(number);
        return &it.value();
    }
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    const qint64 first = qint64(number) * kPageRows;
    const qint64 pageEnd = qMin<qint64>(first + kPageRows, m_rows);
    // A page in the back half is read from the end: OFFSET walks every row it skips.
    const bool backwards = !m_reverseSql.isEmpty() && first > m_rows - pageEnd;
    // The last page, when short, is read with the one before it, whichever of the two the grid
    // asks for first: the rows it shows at the end lie across both, and one reading of the result
    // serves them.
    const int lastPage = (m_rows - 1) / kPageRows;
    const bool shortLast = m_rows % kPageRows != 0 && lastPage > 0;
    const bool pair = backwards && shortLast
        && ((number == lastPage && !m_pages.contains(number - 1)) || (number == lastPage - 1 && !m_pages.contains(lastPage)));
    // The pair's first page, and where it ends.
    const int pairFirst = number == lastPage ? number - 1 : number;
    const qint64 from = pair ? qint64(pairFirst) * kPageRows : first;
    const qint64 end = pair ? qint64(m_rows) : pageEnd;
    Page rows;
    rows.rows.reserve(end - from);
    if (m_reverseSql.isEmpty()) {
        // In one pass: a text of the statement ('%2' of a search) is never taken for a place.
        m_pageWay = QStringLiteral("query");
        if (!readRows(h, QStringLiteral("SELECT * FROM (%1) LIMIT %2 OFFSET %3").arg(m_sql, QString::number(kPageRows), QString::number(first)),
                      &rows, false))
            return nullptr;
    } else {
        const qint64 skip = backwards ? m_rows - end : from;
        const qint64 budget = orderScanBudget(backwards, skip, end - from);
        const bool read = readRows(h, pageSql(backwards, skip, end - from, budget), &rows, true);
        m_pageWay = pageWay(budget);
        // Along the order within the budget the rows found are the result's first ones; when
        // they do not fill the page, it is read through the where clause.
        if (budget > 0 && (!read || rows.rows.size() != end - from)) {
            rows = Page();
            m_pageWay = pageWay(0);
            if (!readRows(h, pageSql(backwards, skip, end - from, 0), &rows, true))
                return nullptr;
        } else if (!read) {
            return nullptr;
        }
    }
    if (backwards) {
        std::reverse(rows.rows.begin(), rows.rows.end());
        std::reverse(rows.ids.begin(), rows.ids.end());
    }
    if (pair && rows.rows.size() == end - from) {
        Page before = rows.mid(0, kPageRows);
        Page last = rows.mid(kPageRows, -1);
        // The page asked for is kept last, as the one most recently read.
        if (number == pairFirst) {
            keepPage(lastPage, std::move(last));
            return keepPage(number, std::move(before));
        }
        keepPage(pairFirst, std::move(before));
        return keepPage(number, std::move(last));
    }
    if (pair) {
        // Fewer rows than counted (the table changed since): the page keeps what lies at its place.
        // Read from the end, the row r of the result lies at size - (m_rows - r).
        const auto at = [&](qint64 r) { return qBound<qint64>(0, rows.rows.size() - (m_rows - r), rows.rows.size()); };
        rows = rows.mid(at(first), at(pageEnd) - at(first));
    }
    return keepPage(number, std::move(rows));
}

const PagedQueryModel::Page *PagedQueryModel::keepPage(int n, Page &&p) const
{
    while (m_recent.size() >= kKeptPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent.append(n);
    return &*m_pages.insert(n, std::move(p));
}

QVector<QVariant> PagedQueryModel::rowValues(int row) const
{
    if (!m_open || row < 0 || row >= m_rows)
        return {};
    const Page *p = page(row / kPageRows);
    const int i = row % kPageRows;
    return p && i < p->rows.size() ? p->rows.at(i) : QVector<QVariant>();
}

void PagedQueryModel::setOrderScanBudgetForTest(qint64 budget)
{
    m_budgetForTest = budget;
}

QString PagedQueryModel::readWayForTest() const
{
    return m_countWay + QLatin1Char('/') + m_pageWay;
}

int PagedQueryModel::heldRowCount() const
{
    int n = 0;
    for (const Page &p : m_pages)
        n += int(p.rows.size());
    return n;
}

int PagedQueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int PagedQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVector<QVariant> r = rowValues(index.row());
    if (index.column() >= r.size())
        return QVariant();
    return displayText(m_fields[index.column()].kind, r[index.column()]);
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < m_fields.size() ? QVariant(m_fields[section].name) : QVariant();
    return section + 1;
}
