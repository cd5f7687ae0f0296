// The shared query: g_db_recordset over the shared connection, opened afresh for each
// statement, its failure told to the operator once.
#include "platform/db.h"

#include "platform/dialogs.h"
#include "platform/notice.h"

std::shared_ptr<Recordset> g_db_recordset = std::make_shared<Recordset>();

bool db_query(const QString &sql)
{
    g_db_recordset = std::make_shared<Recordset>();
    if (g_db_recordset->open(sql, g_db_connection()))
        return true;
    platformNotice(QStringLiteral("数据库异常,建议退出软件重新进入！"), MB_INFORMATION);
    return false;
}

bool db_query_columns(const QString &table)
{
    g_db_recordset = std::make_shared<Recordset>();
    if (g_db_recordset->openColumns(table, g_db_connection()))
        return true;
    platformNotice(QStringLiteral("数据库异常,建议退出软件重新进入！"), MB_INFORMATION);
    return false;
}
