#include "report/examnumber.h"

#include "model/appstate.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "model/reportlayout.h"
#include "report/examsave.h"

#include <QDir>

namespace examnumber {

namespace {

const QString kSection = QStringLiteral("标识号");
const QString kKey = QStringLiteral("当前");

std::optional<qint64> numberOf(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

bool savedReportIn(const QString &monthDir, const QString &number)
{
    return !savedReportNames(monthDir + number + QLatin1Char('/')).isEmpty();
}

// The number of a save the journal holds unfinished: used up as a saved one is, though its row
// or report may not be there yet.
std::optional<qint64> pendingSave()
{
    return numberOf(examsave::pendingNumber());
}

// Whether number is used up by what is outside the table: a saved report in its folder, or a
// save not finished yet.
bool heldOutsideTable(const QString &monthDir, qint64 number, std::optional<qint64> pending)
{
    return number == pending || savedReportIn(monthDir, QString::number(number));
}

// Whether a row of zhu holds n, through the index on 标识号 (the query's own connection: the
// shared recordset stays as it is). Nothing when the table cannot be read: an unreadable table
// is "don't know", never "no rows", or a saved examination's number would be handed out again
// and its folder emptied.
std::optional<bool> rowHolds(qint64 n)
{
    QSqlDatabase db = g_db_connection();
    Recordset rs;
    if (!db.isOpen() || !rs.open(QStringLiteral("select 1 from zhu where 标识号=") + QString::number(n) + QStringLiteral(" limit 1"), db))
        return std::nullopt;
    return rs.recordCount() > 0;
}

// The highest number of zhu (0 on an empty table), read from the index.
std::optional<qint64> highestRow()
{
    QSqlDatabase db = g_db_connection();
    Recordset rs;
    if (!db.isOpen() || !rs.open(QStringLiteral("select max(标识号) as m from zhu"), db))
        return std::nullopt;
    if (rs.recordCount() == 0)
        return 0;
    rs.moveFirst();
    const QVariant m = rs.value(0);
    return m.isNull() ? 0 : m.toLongLong();
}

// The lowest number from `from` on that no row and no saved report holds, found through the
// index: `from` itself when free, else the first number after a row whose next number has no
// row. Empty when every number up to kMaxNumber is used; nothing when the table cannot be read.
std::optional<QString> firstFreeFrom(const QString &monthDir, qint64 from)
{
    const std::optional<qint64> pending = pendingSave();
    QSqlDatabase db = g_db_connection();
    while (from <= kMaxNumber) {
        const QString f = QString::number(from);
        Recordset rs;
        if (!db.isOpen()
            || !rs.open(QStringLiteral("select case when not exists (select 1 from zhu where 标识号=%1) then %1 else "
                                       "(select min(a.标识号)+1 from zhu a where a.标识号>=%1 and not exists "
                                       "(select 1 from zhu b where b.标识号=a.标识号+1)) end as n")
                            .arg(f),
                        db)
            || rs.recordCount() == 0)
            return std::nullopt;
        rs.moveFirst();
        const qint64 n = rs.value(0).toLongLong();
        if (n < from || n > kMaxNumber)
            return QString();
        if (!heldOutsideTable(monthDir, n, pending))
            return QString::number(n);
        from = n + 1;
    }
    return QString();
}

} // namespace

std::optional<bool> numberTaken(const QString &monthDir, const QString &number)
{
    const auto n = numberOf(number);
    if (!n)
        return false;
    if (savedReportIn(monthDir, number) || *n == pendingSave())
        return true;
    return rowHolds(*n);
}

std::optional<QString> nextFreeNumber(const QString &monthDir, const QString &from)
{
    const auto start = numberOf(from);
    if (!start)
        return QString();
    if (*start > kMaxNumber)
        return firstFreeFrom(monthDir, 1);
    const auto taken = rowHolds(*start);
    if (!taken)
        return std::nullopt;
    const std::optional<qint64> pending = pendingSave();
    if (!*taken && *start != pending && !savedReportIn(monthDir, from))
        return from;
    // Past the highest row no row holds a number, so only saved folders (and an unfinished
    // save) are left to skip; the walk never visits the archive's own numbers, however many
    // there are.
    const auto top = highestRow();
    if (!top)
        return std::nullopt;
    qint64 n = std::max(*start, *top) + 1;
    while (n <= kMaxNumber && heldOutsideTable(monthDir, n, pending))
        ++n;
    if (n <= kMaxNumber)
        return QString::number(n);
    // The numbers after the archive are used up: the gaps below are free all the same.
    return firstFreeFrom(monthDir, 1);
}

std::optional<QString> numberAfterLastSaved(const QString &monthDir)
{
    const auto top = highestRow();
    if (!top)
        return std::nullopt;
    return nextFreeNumber(monthDir, QString::number(std::max<qint64>(*top + 1, 1)));
}

namespace {

// The table could not be read: no number can be chosen safely.
Choice unreadableTable()
{
    Choice c;
    c.unknown = true;
    c.notice = QStringLiteral("无法读取数据库中已保存的检查（kv.mdb 被占用或已损坏？），"
                              "不能确定哪些检查标识号已经使用：新检查没有开始，已保存的检查没有改动。");
    return c;
}

} // namespace

Choice chooseNumber(const QString &monthDir, const QString &stored)
{
    Choice c;
    const auto n = numberOf(stored);
    const QString tail = QStringLiteral("，新检查使用标识号 %1（已保存的最大标识号之后）。");
    if (n && *n == kMaxNumber + 1) {
        // The save of the last number moved the counter past the end: the first free number
        // below follows, gaps included.
        const auto next = firstFreeFrom(monthDir, 1);
        if (!next)
            return unreadableTable();
        c.number = *next;
        c.write = true;
        if (!c.number.isEmpty())
            c.notice = QStringLiteral("检查标识号已用到最大值 %1，新检查使用尚未使用的标识号 %2。").arg(kMaxNumber).arg(c.number);
        return c;
    }
    // 0 is no examination's number, as no negative one is.
    if (!n || *n > kMaxNumber || *n < -1 || *n == 0) {
        const auto next = numberAfterLastSaved(monthDir);
        if (!next)
            return unreadableTable();
        c.number = *next;
        c.write = true;
        bool fraction = false;
        stored.trimmed().toDouble(&fraction);
        const QString what = !n              ? (fraction ? QStringLiteral("不是整数") : QStringLiteral("不是数字"))
                             : *n > kMaxNumber ? QStringLiteral("超出标识号的范围（最大 %1）").arg(kMaxNumber)
                             : *n == 0         ? QStringLiteral("不是正数")
                                               : QStringLiteral("是负数");
        c.notice = QStringLiteral("set.ini 中 [标识号] 当前 的值“%1”%2").arg(stored, what)
            + QStringLiteral("，新检查使用标识号 %1。").arg(c.number);
        return c;
    }
    if (*n == -1) {
        // A missing counter on a station that has saved examinations was lost, not new.
        const auto next = numberAfterLastSaved(monthDir);
        if (!next)
            return unreadableTable();
        c.number = *next;
        c.write = true;
        if (c.number != QLatin1String("1"))
            c.notice = QStringLiteral("set.ini 中没有 [标识号] 当前") + tail.arg(c.number);
        return c;
    }
    const auto next = nextFreeNumber(monthDir, stored);
    if (!next)
        return unreadableTable();
    c.number = *next;
    if (c.number != stored) {
        c.write = true;
        c.notice = *n == pendingSave()
            ? QStringLiteral("标识号为 %1 的检查还没有保存完整，新检查使用标识号 %2。").arg(stored, c.number)
            : QStringLiteral("标识号为 %1 的检查已经保存过，新检查使用标识号 %2。").arg(stored, c.number);
    }
    return c;
}

Choice settleCounter(const QString &monthDir)
{
    const QString file = setIniPath();
    Choice c = chooseNumber(monthDir, ini_read(kSection, kKey, file));
    if (c.unknown)
        return c;
    if (c.number.isEmpty()) {
        c.notice = QStringLiteral("没有可用的检查标识号（最大 %1）。").arg(kMaxNumber);
        return c;
    }
    if (!ini_writable(file)) {
        c.writeProblem = QStringLiteral("set.ini 无法写入，检查标识号不能前进：已保存的检查不会被覆盖，"
                                        "但请检查 %1 是否可写、磁盘是否已满。")
                             .arg(QDir::toNativeSeparators(file));
    } else if (c.write && !ini_write(kSection, kKey, c.number, file)) {
        c.writeProblem = QStringLiteral("set.ini 中的检查标识号无法写入。");
    }
    return c;
}

records::IniWrite counterWrite(const QString &next)
{
    return {setIniPath(), kSection, kKey, next};
}

bool isCounterWrite(const records::IniWrite &w)
{
    return w.file == setIniPath() && w.section == kSection && w.key == kKey;
}

} // namespace examnumber
