#pragma once
// The case browser's queries and the folders of a stored examination, as plain functions:
// view ranges on 报告日期, the sort clause, the count caption, the selected examination's
// folders and the search for an examination folder that is not where its row says.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QStringList>
#include <QVariantList>

namespace cases {

// The items of the view-range list, by index: 今天 … 全部.
QStringList viewRangeItems();
// The first day of view range index, counted from today; invalid for an index outside the list.
QDate viewRangeStart(int index, const QDate &today);
// " where [报告日期] >= #YYYY-MM-DD# " for a view range (from the whole first day on, no
// upper bound); "" for no choice (-1 or outside).
QString viewRangeClause(int index, const QDate &today);
// The whole days first to last of a date column as Jet text: "([c] >= #first# and [c] <
// #day after last#)"; with last invalid only "[c] >= #first#". A value stored with a time or
// as the date alone counts on its day. The same rule as wholeDays, which binds the bounds.
// "" when first is invalid or the name cannot be bracketed.
QString dayRangeClause(const QString &column, const QDate &first, const QDate &last);

// A condition with values bound to its ? marks, in order.
struct BoundClause {
    QString sql;
    QVariantList binds;
    bool isEmpty() const { return sql.isEmpty(); }
};
// Whole days of a date column, first to last: "[column] >= ? and [column] < ?" bound to the
// first day and the day after the last as "YYYY-MM-DD". Every time of the last day counts, and
// a value stored as the date alone counts on its day. Empty for a column name that cannot be
// bracketed or an invalid day.
BoundClause wholeDays(const QString &column, const QDate &first, const QDate &last);
// [column] for the Jet text; "" for a name that cannot stand bracketed ("[" or "]" in it).
QString bracketedColumn(const QString &column);

// "select * from zhu " followed by a where clause.
QString manageSql(const QString &where = QString());
// The query with " order by [column]" (ascending); the query unchanged when column is empty.
QString sortedSql(const QString &sql, const QString &column);
// The query of one examination number; empty when the text is no number.
QString examSearchSql(const QString &number);
// "共有 N 人".
QString countCaption(int rows);

// The examination number written in decimal digits without leading zeros; empty when the
// text holds no whole number.
QString canonicalExamId(const QString &text);

// Where the examination folders are: the data folder when one is set, else the application
// folder.
QString dataRoot();
// A stored date value as its day: a date-time, a date or a date text; invalid for Null or a
// text that holds no date.
QDate storedDay(const QVariant &value);

// The folder of a stored examination (ends with "/"): <dataRoot><year>-<month>/<number>/ by its
// 报告日期, also found when the folder was made under a number written with leading zeros, or
// under an earlier month (an examination saved again in a later month keeps the folder of its
// first save). A folder that holds a saved report is preferred; with none anywhere the
// folder the row names is given. A folder away from the row's own whose saved report names
// another patient than patient (the row's 姓名; empty: not checked) is passed over.
QString findExamFolder(const QDate &date, const QString &number, const QString &dataRoot,
                       const QString &patient = QString());

} // namespace cases
