#include "platform/pagedquery.h"

#include "platform/dbinternal.h"
#include "platform/jetsql.h"

#include <QRegularExpression>

#include <algorithm>
#include <sqlite3.h>

using namespace dbinternal;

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
    m_rows = count();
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
}

int PagedQueryModel::count() const
{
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
    const QString sql = backwards ? QStringLiteral("%1 LIMIT %2 OFFSET %3").arg(m_reverseSql).arg(end - first).arg(m_rows - end)
                                  : QStringLiteral("SELECT * FROM (%1) LIMIT %2 OFFSET %3").arg(m_sql).arg(kPageRows).arg(first);
    Stmt st;
    if (!h || !st.prepare(h, sql))
        return nullptr;
    Page rows;
    rows.reserve(kPageRows);
    const int n = sqlite3_column_count(st.s);
    while (sqlite3_step(st.s) == SQLITE_ROW) {
        QVector<QVariant> r(n);
        for (int i = 0; i < n; ++i)
            r[i] = columnValue(st.s, i);
        rows.push_back(std::move(r));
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
