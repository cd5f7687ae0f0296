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

// Writes value under key, or removes the key when value is empty.
void writeOrRemove(const QString &section, const QString &key, const QString &value, const QString &file,
                   SettingsWriteOutcome *out)
{
    if (!value.isEmpty()) {
        out->ok = ini_write(section, key, value, file) && out->ok;
        return;
    }
    if (ini_read(section, key, file) == kNotSet || ini_delete(section, key, file))
        return;
    out->ok = false;
    out->removeFailed = true;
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

FieldSettings readFieldSettings(const QString &column)
{
    FieldSettings s;
    s.defaultText = defaultValue(column);
    const QString v = readNumbering(column);
    if (v == kNotSet)
        return s;
    if (isDateNumbering(v)) {
        s.dateNumbering = true;
        return s;
    }
    s.start = v;
    if (const QString q = readNumbering(column + QLatin1Char('q')); q != kNotSet)
        s.prefix = q;
    return s;
}

std::optional<QString> startValue(const QString &typed)
{
    if (typed.isEmpty())
        return std::nullopt;
    const QString x = countText(vbVal(typed));
    if (x == QLatin1String("0"))
        return std::nullopt;
    return x;
}

QString firstDayNumber(const QDate &today)
{
    return today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("001");
}

SettingsWriteOutcome writeFieldSettings(const QString &column, const FieldSettings &s, DayStart day,
                                        const QDate &today)
{
    const QString file = numberingFile();
    SettingsWriteOutcome out;
    writeOrRemove(kDefaultSection, column + QStringLiteral("："), s.defaultText, defaultFile(), &out);
    bool &ok = out.ok;
    if (s.dateNumbering) {
        bool startDay = day == DayStart::Always;
        if (day == DayStart::IfNewOrStale) {
            // Restarting the day's count on every save would give the day's numbers again.
            startDay = !isDateNumbering(readNumbering(column)) || readNumbering(column + QLatin1Char('d')) != dayText(today);
        }
        ok = ini_write(kNumberSection, column, kDateNumbering, file) && ok;
        if (startDay) {
            ok = ini_write(kNumberSection, column + QLatin1Char('d'), dayText(today), file) && ok;
            ok = ini_write(kNumberSection, column + QLatin1Char('i'), QStringLiteral("1"), file) && ok;
        }
        return out;
    }
    if (const auto x = startValue(s.start)) {
        ok = ini_write(kNumberSection, column, *x, file) && ok;
        writeOrRemove(kNumberSection, column + QLatin1Char('q'), s.prefix, file, &out);
        return out;
    }
    ok = ini_write(kNumberSection, column, kNotSet, file) && ok;
    return out;
}

} // namespace records
