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

namespace {

// Longer contained texts are refused: SQLite gives up on patterns of 50,000 bytes, and no
// operator types a search term a tenth as long.
constexpr qsizetype kMaxFuzzyText = 5000;

// The operator's contained text as a LIKE pattern with '\\' as its escape: Jet's * and ? are
// the wildcards the operator knows; SQLite's own % and _ (and the escape) are plain characters.
QString likePattern(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('*')) {
            out += QLatin1Char('%');
            continue;
        }
        if (c == QLatin1Char('?')) {
            out += QLatin1Char('_');
            continue;
        }
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('%');
    return out;
}

} // namespace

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
        if (fuzzy) {
            if (row.text.size() > kMaxFuzzyText)
                return std::nullopt;
            const QString pattern = likePattern(row.text);
            // The escape is named only when the pattern uses it: plain texts keep their statement.
            const bool escaped = pattern.contains(QLatin1Char('\\'));
            return name + QStringLiteral(" LIKE ") + sqlQuote(pattern) + (escaped ? QStringLiteral(" ESCAPE '\\'") : QString());
        }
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
            // What the operator typed is at fault, not the database: said as such.
            if (row.kind == FieldKind::Integer && !row.text.trimmed().isEmpty() && !integerValue(row.text))
                r.problem = QStringLiteral("“%1”中的数字太大，无法查询！").arg(row.column);
            else if (row.kind != FieldKind::Integer && row.kind != FieldKind::Date && search.fuzzy && row.text.size() > kMaxFuzzyText)
                r.problem = QStringLiteral("“%1”中的查询内容太长！").arg(row.column);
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
