// Which columns a sort may get an index for (makeOrderIndex): what such an index costs on disk
// grows with the length of the column's values.
#include "platform/dbinternal.h"

#include <sqlite3.h>

namespace dbinternal {

OrderIndexRefusal orderIndexRefusal(sqlite3 *h, const QString &table, const QString &column)
{
    if (!h || sqlite3_db_readonly(h, "main") != 0)
        return OrderIndexRefusal::ReadOnly;
    // A long text (the findings, the conclusion) would hold every value whole in the index: at a
    // million examinations about 250 MB for 检查所见, a third of the database again, for a sort
    // the operator seldom chooses.
    Stmt st;
    if (st.prepare(h, QStringLiteral("SELECT type FROM pragma_table_info(%1) WHERE name = %2 COLLATE NOCASE")
                          .arg(sqlQuote(table), sqlQuote(column)))
        && sqlite3_step(st.s) == SQLITE_ROW) {
        QString type = columnValue(st.s, 0).toString().trimmed().toUpper();
        type = type.left(type.indexOf(QLatin1Char('('))).trimmed();
        static const QStringList longText = {QStringLiteral("MEMO"), QStringLiteral("LONGTEXT"), QStringLiteral("LONGCHAR"),
                                             QStringLiteral("NTEXT")};
        if (longText.contains(type))
            return OrderIndexRefusal::LongText;
    }
    return OrderIndexRefusal::None;
}

} // namespace dbinternal
