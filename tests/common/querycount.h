#pragma once
// Counts the statements that read a table on one database connection, through SQLite's trace
// of every statement started: a test sees whether an action queried a list at all, whatever
// model or cursor the list reads through. One counter per connection at a time.
#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <functional>
#include <sqlite3.h>

class QueryCount {
public:
    QueryCount(const QSqlDatabase &db, const QByteArray &table) : m_table(table.toLower())
    {
        const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(v.constData());
        if (m_db)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &QueryCount::traced, this);
    }
    ~QueryCount()
    {
        if (m_hook)
            *m_hook = m_inner;
        if (m_db)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    }
    QueryCount(const QueryCount &) = delete;
    QueryCount &operator=(const QueryCount &) = delete;

    bool isValid() const { return m_db != nullptr; }
    // For the counter's life hook adds the reads it makes to *reads.
    void countIn(std::function<void()> &hook, int *reads)
    {
        m_hook = &hook;
        m_inner = hook;
        hook = [this, reads, inner = hook] {
            take();
            if (inner)
                inner();
            *reads += take();
        };
    }
    // The reading statements of the table started since the counter was made or taken.
    int take()
    {
        const int n = m_reads;
        m_reads = 0;
        return n;
    }

private:
    static int traced(unsigned, void *self, void *, void *sql)
    {
        auto *c = static_cast<QueryCount *>(self);
        const QByteArray text = QByteArray(static_cast<const char *>(sql)).trimmed().toLower();
        if (text.startsWith("select") && text.contains(c->m_table))
            ++c->m_reads;
        return 0;
    }

    sqlite3 *m_db = nullptr;
    QByteArray m_table;
    int m_reads = 0;
    std::function<void()> *m_hook = nullptr;
    std::function<void()> m_inner;
};
