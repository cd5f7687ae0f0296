#include "platform/pagedquery.h"

#include "platform/dbinternal.h"
#include "platform/jetsql.h"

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

int PagedQueryModel::count() const
{
    sqlite3 *h = handleOf(QSqlDatabase::database(m_connection, false));
    Stmt st;
    if (!h || !st.prepare(h, QStringLiteral("SELECT count(*) FROM (%1)").arg(m_sql))) {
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
    Stmt st;
    if (!h || !st.prepare(h, QStringLiteral("SELECT * FROM (%1) LIMIT %2 OFFSET %3")
                                 .arg(m_sql).arg(kPageRows).arg(qint64(number) * kPageRows)))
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

QString PagedQueryModel::columnSql(const QString &column) const
{
    if (!m_open)
        return QString();
    return QStringLiteral("SELECT %1 FROM (%2)").arg(jetsql::quoteIdent(column), m_sql);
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
