// The shared query: g_db_recordset over the shared connection, opened afresh for each
// statement, its failure told to the operator once.
#include "platform/db.h"

#include "platform/dialogs.h"
#include "platform/notice.h"

std::shared_ptr<Recordset> g_db_recordset = std::make_shared<Recordset>();

namespace {

// A fresh g_db_recordset opened by open; a failure is told as every shared query tells it.
bool openShared(const std::function<bool(Recordset &, const QSqlDatabase &)> &open)
{
    g_db_recordset = std::make_shared<Recordset>();
    if (open(*g_db_recordset, g_db_connection()))
        return true;
    platformNotice(QStringLiteral("数据库异常,建议退出软件重新进入！"), MB_INFORMATION);
    return false;
}

} // namespace

bool db_query(const QString &sql)
{
    return openShared([&sql](Recordset &rs, const QSqlDatabase &db) { return rs.open(sql, db); });
}

bool db_query_columns(const QString &table)
{
    return openShared([&table](Recordset &rs, const QSqlDatabase &db) { return rs.openColumns(table, db); });
}
