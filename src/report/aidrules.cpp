/*
 * Plain calculations for the report's writing aids: the due date from a last period, a check mark
 * inside a caption's closing bracket pair, and the size and place of a pick list on the page or
 * within its shown rows. No function keeps state; pickListPlaceShown starts from pickListPlace.
 */
#include "report/aidrules.h"

namespace aidrules {

namespace {

bool leapYear(int y)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

bool validPeriod(const Ymd &p)
{
    return p.y >= 1 && p.y <= 9999 && p.m >= 1 && p.m <= 12 && p.d >= 1 && p.d <= 31;
}

Ymd dueDate(Ymd p)
{
    // Bounded here, not only by the calculator: a year past the calendar's would overflow.
    if (!validPeriod(p))
        return {};
    int y = p.y, m = p.m, d = p.d;
    // For example, 2023-05-10 becomes month 2 of 2024, and day 10 + 7 gives 2024-02-17; months 1
    // to 3 stay in the same year as months 10 to 12.
    if (m > 3) {
        m -= 3;
        y += 1;
    } else {
        m += 9;
    }
    switch (m) {
    case 2:
        // In a leap February, day 22 becomes the 29th, and day 23 becomes 23 + 7 − 29 = 1 March.
        if (d > 21 && leapYear(y)) {
            if (d > 22) {
                d = d + 7 - 29;
                m = 3;
            } else {
                d += 7;
            }
        } else if (d > 21) {
            d = d + 7 - 28;
            m = 3;
        } else {
            d += 7;
        }
        break;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        if (d > 24) {
            d = d + 7 - 31;
            m += 1;
            // Only month 12 (from a period in March) can pass 12. For example, 2023-03-30 gives 30
            // + 7 − 31 = 6, so 2024-01-06.
            if (m == 13) {
                m = 1;
                y += 1;
            }
        } else {
            d += 7;
        }
        break;
    default:
        // The 30-day months 4, 6, 9 and 11. For example, 2023-12-28 gives month 9 of 2024 and 28 +
        // 7 − 30 = 5, so 2024-10-05.
        if (d > 23) {
            d = d + 7 - 30;
            m += 1;
        } else {
            d += 7;
        }
        break;
    }
    return {y, m, d};
}

QString dueDateText(const Ymd &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.y).arg(date.m).arg(date.d);
}

QString markedCaption(const QString &caption, Mark mark)
{
    static const QString closing = QStringLiteral("]})>］｝");
    static const QString opening = QStringLiteral("[{(<［｛");
    if (caption.isEmpty())
        return caption;
    // The last character picks the pair by its place in the two strings; the first matching
    // opening bracket in the caption is used, and everything after it is replaced: "a(b)c(d)" with
    // Check gives "a(√)".
    const int k = int(closing.indexOf(caption.back()));
    if (k < 0)
        return caption;
    const int at = int(caption.indexOf(opening[k]));
    if (at < 0)
        return caption;
    // √ for Check, × for Cross and an ideographic space for Blank, so the bracket keeps its width.
    const QChar inside = mark == Mark::Check ? QChar(0x221A) : mark == Mark::Cross ? QChar(0x00D7) : QChar(0x3000);
    return caption.left(at) + opening[k] + inside + closing[k];
}

int pickListHeight(int items)
{
    return items > 9 ? 312 : 156;
}

QRect pickListPlace(const QRect &box, int listHeight, int pageHeight)
{
    // The fit is measured from the box's top, not its bottom. Below, the list starts one pixel
    // past the row after the box. For example, on a 600-pixel page a box with top 500 and a
    // 156-pixel list has only 100 pixels, so top = 500 − 157 = 343.
    const int top = pageHeight - box.top() >= listHeight ? box.bottom() + 1 + 1 : box.top() - listHeight - 1;
    return QRect(box.left(), top, box.width(), listHeight);
}

QRect pickListPlaceShown(const QRect &box, int listHeight, int pageHeight, int shownTop, int shownBottom)
{
    QRect r = pickListPlace(box, listHeight, pageHeight);
    const int above = box.top() - listHeight - 1;
    // Moved up only when the list's bottom passes the last shown row and the place above starts at
    // or below the first shown row.
    if (r.bottom() > shownBottom && above >= shownTop)
        r.moveTop(above);
    return r;
}

} // namespace aidrules
