/*
 * Builds the statistics window's SQL and turns its result into chart data without touching
 * widgets. statColumns splits zhu's columns into groupable and summable ones, and countQuery
 * writes the counting statement with the day range as bound values. chartRows and totalPatients
 * walk the result and leave it on its first row; chartCategories makes the chart's labels
 * distinct.
 */
#include "statistics/tongjisql.h"

#include "model/zhucolumns.h"
#include "platform/util.h"

#include <QSet>

// Starts as an empty recordset, so the pointer is never null before the first query.
std::shared_ptr<Recordset> g_stat_recordset = std::make_shared<Recordset>();

namespace tongji {

StatColumns statColumns(const QVector<FieldInfo> &fields)
{
    StatColumns out;
    for (const FieldInfo &f : fields) {
        if (f.name == zhu::kSaveDate || f.name == zhu::kExamId)
            continue;
        if (f.kind == FieldKind::Integer)
            out.sums << f.name;
        else
            out.groups << f.name;
    }
    return out;
}

QString openingSql()
{
    return QStringLiteral("select * from zhu ");
}

QString sumColumn(const QString &content)
{
    return content + QStringLiteral("合计");
}

cases::BoundClause countQuery(const QString &group, const QString &content, const QDate &first, const QDate &last)
{
    const QString n = cases::bracketedColumn(group);
    // A name that cannot be written as a column, or an empty day clause, returns an empty clause
    // instead of a statement.
    if (n.isEmpty())
        return {};
    const cases::BoundClause days = cases::wholeDays(zhu::kSaveDate, first, last);
    if (days.isEmpty())
        return {};
    QString sql = QStringLiteral("select ") + n + QStringLiteral(" ,count(*) as 病人数 ");
    if (!content.isEmpty()) {
        const QString c = cases::bracketedColumn(content);
        const QString total = cases::bracketedColumn(sumColumn(content));
        if (c.isEmpty() || total.isEmpty())
            return {};
        // Example: content 年龄 adds ",sum([年龄]) as [年龄合计] " after the count.
        sql += QStringLiteral(",sum(") + c + QStringLiteral(") as ") + total + QLatin1Char(' ');
    }
    sql += QStringLiteral("FROM zhu WHERE ") + days.sql + QStringLiteral(" GROUP BY ") + n;
    return {sql, days.binds};
}

QString shortDate(const QDate &day)
{
    return shortDateZh(day);
}

QString dateLine(const QDate &first, const QDate &last)
{
    return QStringLiteral("统计日期:") + shortDate(first) + QStringLiteral(" 到 ") + shortDate(last);
}

QVector<ChartRow> chartRows(Recordset &result, const QVector<ChartRow> &previous)
{
    const int rows = result.recordCount();
    if (rows <= 0 || result.fieldCount() < 2)
        return previous;
    QVector<ChartRow> out(rows);
    const int countCol = result.fieldIndex(QStringLiteral("病人数"));
    // The sum, when asked for, is the third column. With only two columns there are counts alone,
    // and every sum is set to 0.
    const int sumCol = result.fieldCount() >= 3 ? 2 : -1;
    Recordset &rs = result;
    rs.moveFirst();
    for (int i = 0; i < rows && !rs.eof(); ++i, rs.moveNext()) {
        // Rows beyond the previous list start from zeros and an empty label.
        ChartRow r = i < previous.size() ? previous[i] : ChartRow();
        const QVariant group = rs.value(0);
        if (!group.isNull() && group.isValid())
            r.label = rs.text(rs.field(0).name);
        const QVariant count = countCol >= 0 ? rs.value(countCol) : QVariant();
        if (!count.isNull() && count.isValid())
            r.count = count.toDouble();
        if (sumCol < 0) {
            r.sum = 0;
        } else {
            const QVariant sum = rs.value(sumCol);
            if (!sum.isNull() && sum.isValid())
                r.sum = sum.toDouble();
        }
        out[i] = r;
    }
    rs.moveFirst();
    return out;
}

QStringList chartCategories(const QVector<ChartRow> &rows)
{
    QStringList out;
    QSet<QString> taken;
    for (const ChartRow &r : rows) {
        QString text = r.label;
        // Example: labels A, A and empty give A, then A with one zero-width space, then one
        // zero-width space. Spaces are added until the text is unused.
        while (text.isEmpty() || taken.contains(text))
            text += QChar(0x200B);
        taken.insert(text);
        out << text;
    }
    return out;
}

int totalPatients(Recordset &result)
{
    const int col = result.fieldIndex(QStringLiteral("病人数"));
    if (col < 0)
        return 0;
    Recordset &rs = result;
    qint64 total = 0;
    // Summed as a 64-bit number before the cast to int.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        total += rs.value(col).toLongLong();
    rs.moveFirst();
    return int(total);
}

int chartTypeOf(int style)
{
    // Example: 6 gives 14, 3 stays 3, and any other value below 0 or above 5 is clamped to 0 or 5.
    return style == 6 ? 14 : qBound(0, style, 5);
}

} // namespace tongji
