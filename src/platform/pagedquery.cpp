#include "platform/pagedquery.h"

#include "platform/dbinternal.h"
#include "platform/jetsql.h"

#include <QRegularExpression>

#include <algorithm>
#include <sqlite3.h>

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

// Counts below this are read through the index; beyond it a count of the rows below a bound is
// given up for the plain count.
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
    const ReadTransaction transaction(h);
    jetsql::registerFunctions(h);
    jetsql::Options opt;
    opt.dateColumns = dateColumns(h, jetSql);
    m_sql = jetsql::translate(jetSql, opt).sql.trimmed();
    while (m_sql.endsWith(QLatin1Char(';')))
        m_sql.chop(1);
    parseSimpleQuery();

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

void PagedQueryModel::parseSimpleQuery()
{
    m_countSql = m_sql;
    m_reverseSql.clear();
    m_table.clear();
    m_where.clear();
    m_column.clear();
    m_descending = false;
    m_boundColumn.clear();
    m_boundValue.clear();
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
    const QString asc = QStringLiteral(" ASC"), desc = QStringLiteral(" DESC");
    const QString forward = column.isEmpty() ? QStringLiteral(" ORDER BY rowid")
                                             : QStringLiteral(" ORDER BY %1%2, rowid%2").arg(column, descending ? desc : asc);
    const QString backward = column.isEmpty() ? QStringLiteral(" ORDER BY rowid DESC")
                                              : QStringLiteral(" ORDER BY %1%2, rowid%2").arg(column, descending ? asc : desc);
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
}

void PagedQueryModel::readPlanFacts()
{
    m_orderIndex.clear();
    m_orderScan = false;
    m_tableRows = 0;
    m_keptRows = -1;
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    if (!h || m_where.isEmpty())
        return;
    const QString table = unquoted(m_table);
    if (m_column.isEmpty()) {
        m_orderScan = true;
    } else {
        // An index of the table on the order column alone, compared as the order compares it:
        // it gives the rows in the order and by row within equal values, with no sort.
        Stmt st;
        if (st.prepare(h, QStringLiteral("SELECT l.name FROM pragma_index_list(%1) AS l JOIN pragma_index_xinfo(l.name) AS i "
                                         "ON i.seqno = 0 WHERE l.partial = 0 AND i.name = %2 COLLATE NOCASE "
                                         "AND i.coll = 'BINARY' AND (SELECT count(*) FROM pragma_index_info(l.name)) = 1 "
                                         "ORDER BY l.name")
                                  .arg(sqlQuote(table), sqlQuote(unquoted(m_column))))
            && sqlite3_step(st.s) == SQLITE_ROW) {
            m_orderIndex = columnValue(st.s, 0).toString();
            m_orderScan = true;
        }
    }
    m_keptRows = keptRowCount(h, table);
    m_tableRows = m_keptRows;
    if (m_tableRows < 0) {
        Stmt st;
        m_tableRows = st.prepare(h, QStringLiteral("SELECT max(rowid) FROM %1").arg(m_table)) && sqlite3_step(st.s) == SQLITE_ROW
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
    const auto capped = [h](const QString &sql) -> qint64 {
        Stmt st;
        if (!st.prepare(h, QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2)").arg(sql, QString::number(kCountFromBelowCap + 1)))
            || sqlite3_step(st.s) != SQLITE_ROW)
            return -1;
        const qint64 n = sqlite3_column_int64(st.s, 0);
        return n <= kCountFromBelowCap ? n : -1;
    };
    // A short range is counted as it is; a long one as the rows kept less those below it.
    // Every value that is not Null is either below the bound or not.
    const qint64 direct = capped(QStringLiteral("SELECT 1 FROM %1%2").arg(m_table, m_where));
    if (direct >= 0)
        return direct;
    const qint64 below = capped(QStringLiteral("SELECT 1 FROM %1 WHERE %2 < %3 OR %2 IS NULL").arg(m_table, m_boundColumn, m_boundValue));
    return below >= 0 && below <= kept ? kept - below : -1;
}

QString PagedQueryModel::orderClause(bool reversed, bool plus) const
{
    const QString dir = m_descending != reversed ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    const QString p = plus ? QStringLiteral("+") : QString();
    if (m_column.isEmpty())
        return QStringLiteral(" ORDER BY ") + p + QStringLiteral("rowid") + dir;
    return QStringLiteral(" ORDER BY %1%2%3, %1rowid%3").arg(p, m_column, dir);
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
    if (!m_orderScan)
        return 0;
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
    if (m_where.isEmpty())
        return QStringLiteral("SELECT * FROM ") + m_table + orderClause(reversed, false) + window;
    if (budget > 0) {
        const QString indexed = m_orderIndex.isEmpty() ? QString() : QStringLiteral(" INDEXED BY ") + jetsql::quoteIdent(m_orderIndex);
        return QStringLiteral("SELECT * FROM (SELECT * FROM %1%2%3 LIMIT %4) AS %1%5%6")
            .arg(m_table, indexed, orderClause(reversed, false), QString::number(budget), m_where, window);
    }
    return QStringLiteral("SELECT * FROM ") + m_table + m_where + orderClause(reversed, true) + window;
}

bool PagedQueryModel::readRows(sqlite3 *h, const QString &sql, Page *rows) const
{
    Stmt st;
    if (!h || !st.prepare(h, sql))
        return false;
    const int n = sqlite3_column_count(st.s);
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = columnValue(st.s, i);
        rows->push_back(std::move(r));
    }
    return true;
}

int PagedQueryModel::count() const
{
    if (!m_boundColumn.isEmpty()) {
        const qint64 n = countFromBelow();
        if (n >= 0)
            return int(n);
    }
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    Stmt st;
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

void PagedQueryModel::refresh()
{
    if (!m_open)
        return;
    beginResetModel();
    m_pages.clear();
    m_recent.clear();
    const int n = count();
    m_rows = qMax(0, n);
    endResetModel();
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
    const qint64 end = qMin<qint64>(first + kPageRows, m_rows);
    // A page in the back half is read from the end: OFFSET walks every row it skips.
    const bool backwards = !m_reverseSql.isEmpty() && first > m_rows - end;
    Page rows;
    rows.reserve(kPageRows);
    if (m_reverseSql.isEmpty()) {
        // In one pass: a text of the statement ('%2' of a search) is never taken for a place.
        if (!readRows(h, QStringLiteral("SELECT * FROM (%1) LIMIT %2 OFFSET %3").arg(m_sql, QString::number(kPageRows), QString::number(first)),
                      &rows))
            return nullptr;
    } else {
        const qint64 skip = backwards ? m_rows - end : first;
        const qint64 budget = orderScanBudget(backwards, skip, end - first);
        const bool read = readRows(h, pageSql(backwards, skip, end - first, budget), &rows);
        // Along the order within the budget the rows found are the result's first ones; when
        // they do not fill the page, it is read through the where clause.
        if (budget > 0 && (!read || rows.size() != end - first)) {
            rows.clear();
            if (!readRows(h, pageSql(backwards, skip, end - first, 0), &rows))
                return nullptr;
        } else if (!read) {
            return nullptr;
        }
    }
    if (backwards)
        std::reverse(rows.begin(), rows.end());
    while (m_recent.size() >= kKeptPages)
        m_pages.remove(m_recent.takeFirst());
    m_recent.append(number);
    return &*m_pages.insert(number, std::move(rows));
}

QVector<QVariant> PagedQueryModel::rowValues(int row) const
{
    if (!m_open || row < 0 || row >= m_rows)
        return {};
    const Page *p = page(row / kPageRows);
    const int i = row % kPageRows;
    return p && i < p->size() ? p->at(i) : QVector<QVariant>();
}

void PagedQueryModel::setOrderScanBudgetForTest(qint64 budget)
{
    m_budgetForTest = budget;
}

int PagedQueryModel::heldRowCount() const
{
    int n = 0;
    for (const Page &p : m_pages)
        n += int(p.size());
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
