#pragma once
// A read-only grid model over one SELECT that holds only the rows a view shows: the count
// comes from count(*), rows are read a page at a time (LIMIT/OFFSET, from the nearer end of
// the result) as the view asks for them, and only a few recent pages stay in memory. A grid
// over a million examinations costs what a grid over a hundred does.
#include "platform/db.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

struct sqlite3;

class PagedQueryModel : public QAbstractTableModel {
public:
    static constexpr int kPageRows = 128;
    static constexpr int kKeptPages = 4;

    explicit PagedQueryModel(QObject *parent = nullptr);

    // Runs a Jet SELECT: its columns and count(*) are read, no row yet. False (the model
    // empty, the reason in lastError()) when the database refuses the statement.
    bool setQuery(const QString &jetSql, const QSqlDatabase &db);
    bool isOpen() const { return m_open; }
    QString lastError() const { return m_error; }
    QString source() const { return m_jetSql; }

    // Counts again and forgets the pages read, so the rows shown are read afresh (after a save);
    // whole pages from the top that the changes since (logged by the database) did not touch stay.
    // False (the reason in lastError()) when the list cannot be counted now: it stays as it was.
    bool refresh();

    QVector<FieldInfo> fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;   // -1 when absent; without case
    // The values of one row (its page read when it is not held); empty outside the result.
    QVector<QVariant> rowValues(int row) const;

    // Rows held in memory now, over every kept page.
    int heldRowCount() const;

    // The list is sorted by the operator's choice: when no index gives the order column's
    // order, one is made at setQuery (once; the database keeps it), so its pages and refreshes
    // read along it instead of sorting the rows.
    void setMakeOrderIndex(bool make) { m_makeOrderIndex = make; }
    // Such a list on a large table is long to come the first time: its index is made (once), or,
    // on a database opened read-only, every row is sorted for its pages (each time). The hook is
    // told which, right before setQuery starts on it; the caller says so to the operator until
    // the list's first page is read.
    enum class SortWaitReason { MakingIndex, ReadOnly };
    struct SortWait {
        QString column;
        SortWaitReason reason = SortWaitReason::MakingIndex;
        qint64 tableRows = 0;
    };
    void setSortWaitHook(std::function<void(const SortWait &)> hook) { m_sortWait = std::move(hook); }

    // Test seam: how a page of a plain query with a where clause is read. -1 (the default): as
    // the sizes choose; 0: always through the where clause, then sorted; n > 0: first along
    // the order, with the where clause as a filter, over at most n rows.
    void setOrderScanBudgetForTest(qint64 budget);
    // Test seam: how the last count and page were read, "<count>/<page>". The count: "kept"
    // (the table's kept count, or the kept count of a fixed list's value), "days" (a view range
    // from the kept counts of its days), "range" (the rows counted), "below" (the kept count less
    // the rows below the bound), "query" (the statement's rows); the page: "order" (along the
    // order, no where clause), "along" (along the order, filtered), "filter" (a partial index
    // that holds the rows), "keys" (the order's values sorted, then the rows read), "query".
    QString readWayForTest() const;


    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A page's rows, and the row number of each when the query is a plain one.
    struct Page {
        QVector<QVector<QVariant>> rows;
        QVector<qint64> ids;
        Page mid(qsizetype from, qsizetype count) const { return {rows.mid(from, count), ids.mid(from, count)}; }
    };
    const Page *page(int number) const;
    // Holds page number n, the least recently used page going when kKeptPages are held.
    const Page *keepPage(int n, Page &&p) const;
    int count() const;
    // A plain "select * from <table> [where …] [order by <column>]": rows are then ordered
    // completely (row identity last), and a page near the end is read backwards from the end
    // instead of past every row before it; the count runs without the order. Only a table whose
    // row numbers a name reaches (rowIdName): another one's query is run as written.
    void parseSimpleQuery(sqlite3 *h);
    // For a plain query with a where clause: the index that gives the order, and the table's size.
    void readPlanFacts();
    // The count of "where <column> >= <value>", from whichever side of the bound is shorter
    // (the range, or the kept count less the rows below it); -1 when that does not apply.
    qint64 countFromBelow() const;
    // The share of the table's rows in the range of the bound, from a few rows spread evenly
    // over the row numbers; -1 when none is read.
    double sampledShare() const;
    // " ORDER BY <column>, <row number>" in the query's direction or against it, each term after
    // prefix: "+" in a form no index can give, so the where clause's index leads; a table name.
    QString orderClause(bool reversed, const QString &prefix = QString()) const;
    // How many rows along the order a page of a plain query is looked for in before it is read
    // through its where clause; 0: through the where clause at once.
    qint64 orderScanBudget(bool reversed, qint64 skip, qint64 limit) const;
    // Whether one of the first rows along the order (from the end when reversed) meets the
    // where clause.
    bool firstInOrderMatch(bool reversed, qint64 rows) const;
    // limit rows after skip of a plain query's result, in its order or against it.
    QString pageSql(bool reversed, qint64 skip, qint64 limit, qint64 budget) const;
    // The name readWayForTest gives a page read with budget.
    QString pageWay(qint64 budget) const;
    // The rows of sql into page; withIds: its last column is the row number, put in page->ids.
    bool readRows(sqlite3 *h, const QString &sql, Page *page, bool withIds) const;
    // At a refresh, puts back the pages held before it (the list then had before rows) that
    // the changed rows leave as they were: the held pages from the top when no changed row is
    // held or now lies among or before them; else those at the end when no changed row is held
    // or now lies among or after them, moved by the rows the list gained, or among or before
    // them, in their places.
    void keepUntouched(const QHash<int, Page> &pages, int before, const QSet<qint64> &changed);
    static qint64 dataVersion(sqlite3 *h);

    QString m_jetSql;
    QString m_sql;             // translated, for SQLite
    QString m_countSql;        // the statement count(*) runs over
    QString m_reverseSql;      // the rows in the opposite order; "" when not a plain query
    // The parts of a plain query: table, " WHERE …" (or ""), order column ("" for rowid).
    QString m_table, m_where, m_column;
    QString m_rowId;           // the name of the table's row number no column hides
    bool m_descending = false;
    QString m_orderIndex;      // an index whose first column is m_column ("" when none)
    // A partial index with m_column that holds exactly the rows of the where clause.
    QString m_filterIndex;
    bool m_makeOrderIndex = false;
    std::function<void(const SortWait &)> m_sortWait;
    bool m_orderScan = false;  // the order can be followed without sorting (index or rowid)
    qint64 m_tableRows = 0;    // the table's rows, kept or estimated from the highest rowid
    qint64 m_keptRows = -1;    // the kept row count read with the plan's facts; -1: not kept
    bool m_keptFresh = false;  // m_keptRows was read by this very query's start
    QString m_boundColumn, m_boundValue;  // where <column> >= <value>, else ""
    QString m_equalColumn, m_equalValue;  // where <column> = '<text>' (the text unquoted), else ""
    qint64 m_budgetForTest = -1;
    QString m_connection;
    QVector<FieldInfo> m_fields;
    QHash<QString, int> m_index;
    int m_rows = 0;
    bool m_open = false;
    QString m_error;
    mutable QString m_countWay, m_pageWay;
    mutable QHash<int, Page> m_pages;
    qint64 m_logHead = -1;     // the change log's newest entry when the rows held were read
    qint64 m_dataVersion = -1; // the database's version as another connection's write moves it
    const sqlite3 *m_handle = nullptr;  // the connection both were read on: one opened anew knows neither
    mutable QList<int> m_recent;   // page numbers, most recent last
};
