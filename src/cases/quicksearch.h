#pragma once
// The quick-search pane's queries as plain functions: its view ranges and fixed filters, the
// exact search by one column, the barcode and the stepping values. Every list of the pane
// runs in ascending examination number.
#include "platform/db.h"

#include <QString>
#include <QVector>
#include <optional>

namespace cases {

// The text the pane runs: sql followed by " order by 标识号".
QString quickOrdered(const QString &sql);

enum class QuickFilter { Unprinted, Uncaptured, All };
// "未打印", "未采图" and "全部" (without the order).
QString quickFilterSql(QuickFilter filter);

// The exact search of column for value (without the order). The column must be one of
// columns (zhu's, from the schema); an integer column takes value as a whole number, any other
// column compares the text as a quoted value. Empty when nothing can match: an unknown column,
// or a value that is no whole number for an integer column.
QString quickValueSql(const QString &column, const QString &value, const QVector<FieldInfo> &columns);

// The examination number of a scanned report barcode (the text after its first four
// characters); nothing for a text that is too short or whose rest is no number above 0.
std::optional<qint64> scannedExamNumber(const QString &scanned);

// The value "上一报告" (up) or "下一报告" steps to from the text of the value box: its leading
// number rounded down, less or plus one; nothing when that number is 0 or there is none.
std::optional<qint64> steppedValue(const QString &text, bool up);

// "共有 N 例".
QString quickCountCaption(int rows);

} // namespace cases
