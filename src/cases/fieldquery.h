#pragma once
// The SQL of the per-column search form (FieldQueryPanel), as plain functions: the checked
// rows of a table's columns, each with what the operator typed or picked, become one SELECT
// over the whole table. Values reach the text only as quoted text, decimal digits or date
// literals; a column's kind comes from its declared type in the table, never from the rows of
// an earlier result; a row that cannot be turned into a condition makes the whole search
// fail instead of being left out (left out, it would widen the search).
#include "model/examrecord.h"
#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace fieldquery {

enum class Join { Or, And };

// One row of the form.
struct Row {
    QString column;
    FieldKind kind = FieldKind::Text;   // Integer and Date have terms of their own; every other kind is text
    bool checked = false;
    QString text;                        // as typed or picked
    QDate first, last;                   // a range taken from the date frame; invalid when none
};

struct Search {
    QString table;                       // zhu, yuyue …
    QVector<Row> rows;
    Join join = Join::Or;
    bool fuzzy = false;                  // text conditions match contained text (模糊查询)
};

struct Result {
    bool ok = false;
    QString sql;                         // "select * from <table> [where …]", no order clause
    QString failedColumn;                // the row that could not be made a condition
    QString problem;                     // why, when the typed value is at fault (a number
                                         // too large, a contained text too long); else empty
};

// The whole SELECT. No checked row: every row of the table.
Result buildSql(const Search &search);

// The condition of one checked row; nullopt when it cannot be made (an integer outside the
// 32-bit range, a date that is no date, a column name that cannot be written, a contained
// text too long to search). A contained text matches with * and ? as wildcards; every other
// character, % and _ too, stands for itself.
std::optional<QString> term(const Row &row, bool fuzzy);

// The number of an integer row, read as the record reads an integer column: the leading number
// of the text (blanks skipped, 0 when the text starts with none), rounded to a whole number
// with halves to the even one (12.5 → 12, 13.5 → 14, "7kg" → 7); nullopt outside the 32-bit
// signed range.
using records::integerValue;

// The days a date row searches: the kept range when there is one, else the text read as one
// day (2015-3-8, 2015/3/8, 2015年3月8日); nullopt when neither gives a day.
std::optional<std::pair<QDate, QDate>> dayRange(const Row &row);

// The column's kind as the form treats it: Integer, Date or Text.
FieldKind queryKind(const FieldInfo &column);

} // namespace fieldquery
