#pragma once
// The counting behind the statistics window, free of widgets: which columns may group and
// which may be summed, the counting statement with its day range as bound values, and the
// arithmetic of the printed pages.
#include "model/casequery.h"
#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

// The statistics result, shared by the statistics window and its print window; replaced by
// every query and kept after the statistics window closes.
extern std::shared_ptr<Recordset> g_stat_recordset;

namespace tongji {

struct StatColumns {
    QStringList groups;   // 项目名称: every column but the integer ones
    QStringList sums;     // 统计内容: the integer columns
};
// The columns of zhu in table order, 报告日期 and 标识号 left out of both lists.
StatColumns statColumns(const QVector<FieldInfo> &fields);

// The query the window opens with: every row of zhu.
QString openingSql();

// "select [N] ,count(*) as 病人数 [,sum([C]) as [C合计]] FROM zhu WHERE <whole days of
// 报告日期> GROUP BY [N]", the days bound. Empty sql when N is empty or a name cannot be
// written as a column name.
cases::BoundClause countQuery(const QString &group, const QString &content, const QDate &first,
                              const QDate &last);

// Name of the sum column of a content column: C followed by "合计".
QString sumColumn(const QString &content);
// The chart's title and the print's date line: "统计日期:" D1 " 到 " D2.
QString dateLine(const QDate &first, const QDate &last);
// The station's short date text of a day ("2026/12/13").
QString shortDate(const QDate &day);

// One row of the chart: the group's label, its count and its sum.
struct ChartRow {
    QString label;
    double count = 0;
    double sum = 0;
};
// The chart's rows from a statistics result (columns: group, 病人数[, sum]). No result row
// leaves previous as it was; a Null group or sum keeps that row's previous label or value.
// The result is left on its first row.
QVector<ChartRow> chartRows(Recordset &result, const QVector<ChartRow> &previous);
// The texts of the chart's categories, one for each row in its order: the row's label, with
// zero-width spaces behind it where another row has the same label or it is empty (a category
// axis keeps a text once and drops an empty one, which left a blank group's count under the
// next group's label).
QStringList chartCategories(const QVector<ChartRow> &rows);
// The total of 病人数 over every row (0 when the result has no such column).
int totalPatients(Recordset &result);
// The chart type of a style button (0 三维柱形 … 6 二维平面饼形): 0 to 5, and 14 for the pie.
int chartTypeOf(int style);

// The printed table: 40 rows a page.
constexpr int kRowsPerPage = 40;

} // namespace tongji
