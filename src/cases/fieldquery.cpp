#include "cases/fieldquery.h"

#include "model/casequery.h"
#include "platform/util.h"

#include <QDateTime>

namespace fieldquery {

FieldKind queryKind(const FieldInfo &column)
{
    const FieldKind k = fieldKindOf(column.declaredType);
    return k == FieldKind::Integer || k == FieldKind::Date ? k : FieldKind::Text;
}

std::optional<std::pair<QDate, QDate>> dayRange(const Row &row)
{
    if (row.first.isValid() && row.last.isValid())
        return std::make_pair(row.first, row.last);
    QDateTime day;
    if (!readDateTime(row.text.trimmed(), &day) || !day.date().isValid())
        return std::nullopt;
    return std::make_pair(day.date(), day.date());
}

std::optional<QString> term(const Row &row, bool fuzzy)
{
    const QString name = cases::bracketedColumn(row.column);
    if (name.isEmpty())
        return std::nullopt;
    switch (row.kind) {
    case FieldKind::Integer: {
        const auto n = integerValue(row.text);
        if (!n)
            return std::nullopt;
        return name + QLatin1Char('=') + QString::number(*n);
    }
    case FieldKind::Date: {
        const auto days = dayRange(row);
        if (!days)
            return std::nullopt;
        const QString clause = cases::dayRangeClause(row.column, days->first, days->second);
        if (clause.isEmpty())
            return std::nullopt;
        return clause;
    }
    default:
        if (fuzzy)
            return name + QStringLiteral(" LIKE ") + sqlQuote(QLatin1Char('%') + row.text + QLatin1Char('%'));
        return name + QLatin1Char('=') + sqlQuote(row.text);
    }
}

Result buildSql(const Search &search)
{
    Result r;
    const QString table = cases::bracketedColumn(search.table);
    if (table.isEmpty())
        return r;
    QStringList terms;
    for (const Row &row : search.rows) {
        if (!row.checked)
            continue;
        const auto t = term(row, search.fuzzy);
        if (!t) {
            r.failedColumn = row.column;
            return r;
        }
        terms.append(*t);
    }
    r.ok = true;
    r.sql = QStringLiteral("select * from ") + table;
    if (!terms.isEmpty())
        r.sql += QStringLiteral(" where ")
            + terms.join(search.join == Join::And ? QStringLiteral(" and ") : QStringLiteral(" or "));
    return r;
}

} // namespace fieldquery
