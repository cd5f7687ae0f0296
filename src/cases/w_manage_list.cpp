// The case browser's "报表": the case list of the rows it shows, in its order.
#include "cases/w_manage.h"

#include "model/casequery.h"
#include "cases/w_manage_prt.h"
#include "model/appstate.h"

#include <QComboBox>

void w_manage::exbt_pbiao_Click()
{
    // Without a sort entry the list keeps the query's own order.
    const QString column = cb_px->currentIndex() >= 0 ? cb_px->currentText() : QString();
    appState().g_list_query = cases::sortedSql(manage_sql, column);
    w_manage_prt::showList(this);
}
