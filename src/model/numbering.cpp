#include "model/numbering.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/util.h"

namespace records {

namespace {

const QString kNumberSection = QStringLiteral("递增字段");
const QString kDefaultSection = QStringLiteral("默认字段");
const QString kDateNumbering = QStringLiteral("日期递增");
const QString kNotSet = QStringLiteral("-1");

QString readNumbering(const QString &key)
{
    return ini_read(kNumberSection, key, numberingFile());
}

bool isDateNumbering(const QString &v)
{
    return v.left(4) == kDateNumbering;
}

// Decimal text of a whole count as the numbering files keep it.
QString countText(double v)
{
    return QString::number(v, 'g', 15);
}

} // namespace

QString numberingFile()
{
    return appPath(QStringLiteral("set_info/bg_info/flt_dizeng.ini"));
}

QString defaultFile()
{
    return appPath(QStringLiteral("set_info/bg_info/flt_moren.ini"));
}

QString dayText(const QDate &date)
{
    return shortDateZh(date);
}

QString dayTimeText(const QDateTime &dt)
{
    return dayText(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("H:mm:ss"));
}

bool isNumbered(const QString &column)
{
    return readNumbering(column) != kNotSet;
}

QString showNumber(const QString &column, const QDate &today)
{
    const QString v = readNumbering(column);
    if (v == kNotSet)
        return QString();
    if (isDateNumbering(v)) {
        const QString t = dayText(today);
        const QString prefix = today.toString(QStringLiteral("yyyyMMdd"));
        if (readNumbering(column + QLatin1Char('d')) != t) {
            ini_write(kNumberSection, column + QLatin1Char('d'), t, numberingFile());
            ini_write(kNumberSection, column + QLatin1Char('i'), QStringLiteral("1"), numberingFile());
            return prefix + QStringLiteral("001");
        }
        const qint64 n = qint64(vbVal(readNumbering(column + QLatin1Char('i'))));
        const QString digits = QString::number(qAbs(n)).rightJustified(3, QLatin1Char('0'));
        return prefix + (n < 0 ? QStringLiteral("-") + digits : digits);
    }
    const QString p = readNumbering(column + QLatin1Char('q'));
    return p == kNotSet ? v : p + v;
}

QString defaultValue(const QString &column)
{
    const QString u = ini_read(kDefaultSection, column + QStringLiteral("："), defaultFile());
    return u == kNotSet ? QString() : u;
}

std::optional<IniWrite> numberingAdvance(const QString &column)
{
    const QString v = readNumbering(column);
    if (v == kNotSet)
        return std::nullopt;
    if (isDateNumbering(v)) {
        const QString key = column + QLatin1Char('i');
        const QString n = readNumbering(key);
        return IniWrite{numberingFile(), kNumberSection, key,
                        n == kNotSet ? QStringLiteral("2") : countText(vbVal(n) + 1)};
    }
    return IniWrite{numberingFile(), kNumberSection, column, countText(vbVal(v) + 1)};
}

void advanceNumbering(const QString &column)
{
    if (const auto w = numberingAdvance(column))
        ini_write(w->section, w->key, w->value, w->file);
}

} // namespace records
