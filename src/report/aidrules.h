#pragma once
// The arithmetic of the report's writing aids, free of widgets: the due date from the last
// menstrual period, the check marks of bracketed labels and where a pick list goes.
#include <QRect>
#include <QString>

namespace aidrules {

struct Ymd {
    int y = 0, m = 0, d = 0;
    bool operator==(const Ymd &o) const { return y == o.y && m == o.m && d == o.d; }
};
// Naegele's rule as the station has always counted it: month + 9 or − 3, day + 7, carried
// into the next month by the length of the new month.
// A period outside year 1 to 9999, month 1 to 12, day 1 to 31 has no due date: {0, 0, 0}.
bool validPeriod(const Ymd &lastPeriod);
Ymd dueDate(Ymd lastPeriod);
// "y年m月d日", numbers without leading zeros.
QString dueDateText(const Ymd &date);

enum class Mark { Check, Cross, Blank };
// The caption with its closing bracket pair holding the mark; the caption unchanged when it
// ends in no known bracket or holds no matching opening one.
QString markedCaption(const QString &caption, Mark mark);

// 156 pixels, 312 when the list holds more than 9 items.
int pickListHeight(int items);
// Under the box when it fits between the box's top and the page's bottom, else above it.
QRect pickListPlace(const QRect &box, int listHeight, int pageHeight);
// The same where the window shows only the page's rows shownTop to shownBottom: a list that
// would run out of sight below goes above the box when it fits there.
QRect pickListPlaceShown(const QRect &box, int listHeight, int pageHeight, int shownTop, int shownBottom);

} // namespace aidrules
