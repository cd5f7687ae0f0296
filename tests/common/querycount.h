#pragma once
// Counts the statements that read a table on one database connection, through SQLite's trace
// of every statement started: a test sees whether an action queried a list at all, whatever
// model or cursor the list reads through. One counter per connection at a time.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &QueryCount::traced, this);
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
    // Of the reading statements finished since the counter was made or these were taken, the
    // ones that sorted rows (no index gave their order).
    int takeSorts()
    {
        const int n = m_sorts;
        m_sorts = 0;
        return n;
    }

private:
    bool reads(const char *sql) const
    {
        const QByteArray text = QByteArray(sql).trimmed().toLower();
        return text.startsWith("select") && text.contains(m_table);
    }
    static int traced(unsigned type, void *self, void *p, void *x)
    {
        auto *c = static_cast<QueryCount *>(self);
        if (type == SQLITE_TRACE_STMT && c->reads(static_cast<const char *>(x)))
            ++c->m_reads;
        if (type == SQLITE_TRACE_PROFILE) {
            auto *st = static_cast<sqlite3_stmt *>(p);
            if (c->reads(sqlite3_sql(st)) && sqlite3_stmt_status(st, SQLITE_STMTSTATUS_SORT, 0) > 0)
                ++c->m_sorts;
        }
        return 0;
    }

    sqlite3 *m_db = nullptr;
    QByteArray m_table;
    int m_reads = 0;
    int m_sorts = 0;
    std::function<void()> *m_hook = nullptr;
    std::function<void()> m_inner;
};

// The statements that read a table's rows (FROM it, its name bare or quoted) on every connection
// opened while it lives: what opening the database reads, which no counter on a connection open
// before can see. One at a time.
class OpeningReads {
public:
    explicit OpeningReads(const QByteArray &table) : m_table(table.toLower())
    {
        s_self = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&OpeningReads::attach));
    }
    ~OpeningReads()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&OpeningReads::attach));
        s_self = nullptr;
    }
    OpeningReads(const OpeningReads &) = delete;
    OpeningReads &operator=(const OpeningReads &) = delete;

    // The reading statements since made or taken.
    QList<QByteArray> take()
    {
        QList<QByteArray> out;
        out.swap(m_reads);
        return out;
    }

private:
    static int attach(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &OpeningReads::traced, nullptr);
        return SQLITE_OK;
    }
    static int traced(unsigned, void *, void *, void *sql)
    {
        if (!s_self)
            return 0;
        const QByteArray text = QByteArray(static_cast<const char *>(sql)).simplified().toLower();
        if (text.startsWith("create "))
            return 0;   // a trigger's or view's text: nothing read now
        for (const char *quote : {"", "`", "\"", "["}) {
            const QByteArray close = *quote == '[' ? QByteArray("]") : QByteArray(quote);
            const QByteArray from = "from " + QByteArray(quote) + s_self->m_table + close;
            const qsizetype at = text.indexOf(from);
            const qsizetype end = at + from.size();
            if (at >= 0 && (end == text.size() || QByteArrayView(" );,").contains(text[end]))) {
                s_self->m_reads << text;
                break;
            }
        }
        return 0;
    }

    static inline OpeningReads *s_self = nullptr;
    QByteArray m_table;
    QList<QByteArray> m_reads;
};
