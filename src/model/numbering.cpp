#include "model/numbering.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/notice.h"
#include "platform/util.h"

#include <QRegularExpression>
#include <cmath>

namespace records {

namespace {

const QString kNumberSection = QStringLiteral("递增字段");
const QString kDefaultSection = QStringLiteral("默认字段");
const QString kDateNumbering = QStringLiteral("日期递增");
const QString kNotSet = QStringLiteral("-1");

// The name a key of the numbering file goes by. A column name that GBK cannot encode (a
// character beyond it, or the U+FFFD a damaged file decoded to) is written as "?" in that
// place; it is then found again under the name as written, so its day and running number
// hold across starts instead of starting over at every one. A key the file holds under the
// name itself keeps its bytes.
QString numberingKey(const QString &key)
{
    if (gbkCanEncode(key))
        return key;
    const QString written = fromGbk(toGbk(key));
    return ini_read(kNumberSection, key, numberingFile()) != kNotSet ? key : written;
}

QString readNumbering(const QString &key)
{
    return ini_read(kNumberSection, numberingKey(key), numberingFile());
}

bool writeNumbering(const QString &key, const QString &value)
{
    return ini_write(kNumberSection, numberingKey(key), value, numberingFile());
}

bool isDateNumbering(const QString &v)
{
    return v.left(4) == kDateNumbering;
}

// Decimal text of a whole count as the numbering files keep it.
QString countText(qint64 v)
{
    return QString::number(v);
}

// The number a stored or typed text begins with, read as the classic Val reads it ("0012" is
// 12, "12abc" 12, "1e+15" 10^15), when it is a whole number that stays exact; nothing for a
// fraction or a number beyond kMaxFieldNumber. Leading digits are read exactly, not through a
// double, so numbers up to 18 digits keep every digit.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[ \\t\\r\\n]*([+-]?[0-9]+)(.?)"));
    const QRegularExpressionMatch m = digits.match(text);
    const QString next = m.hasMatch() ? m.captured(2) : QString();
    if (m.hasMatch() && !QStringLiteral(".eEdD").contains(next.isEmpty() ? QChar(0x20) : next.at(0))) {
        QString d = m.captured(1);
        if (d.startsWith(QLatin1Char('+')))
            d.remove(0, 1);
        bool ok = false;
        const qint64 n = d.toLongLong(&ok);
        if (!ok || n > kMaxFieldNumber || n < -kMaxFieldNumber)
            return std::nullopt;
        return n;
    }
    const double v = vbVal(text);
    constexpr double exact = 9007199254740992.0;   // 2^53: every whole number below is exact
    if (!std::isfinite(v) || v != std::floor(v) || std::abs(v) >= exact)
        return std::nullopt;
    return qint64(v);
}

// A stored count that is no usable whole number: said, and the field gets no number this time.
QString unusableCount(const QString &column, const QString &stored)
{
    // Told through the platform's notice, as a settings file that cannot be written is: the
    // model shows no box of its own.
    platformNotice(QStringLiteral("项目“%1”的自动递增编号“%2”不是可用的整数（最多 %3 位数字），这次没有自动编号，"
                                  "请在项目内容设置中重新设定。")
                       .arg(column, stored)
                       .arg(QString::number(kMaxFieldNumber).size()),
                   MB_EXCLAMATION);
    return QString();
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

QString showNumber(const QString &column, const QDate &today)
{
    const QString v = readNumbering(column);
    if (v == kNotSet)
        return QString();
    if (isDateNumbering(v)) {
        const QString t = dayText(today);
        const QString prefix = today.toString(QStringLiteral("yyyyMMdd"));
        if (readNumbering(column + QLatin1Char('d')) != t) {
            writeNumbering(column + QLatin1Char('d'), t);
            writeNumbering(column + QLatin1Char('i'), QStringLiteral("1"));
            return prefix + QStringLiteral("001");
        }
        const QString stored = readNumbering(column + QLatin1Char('i'));
        const auto count = wholeNumber(stored);
        if (!count)
            return unusableCount(column, stored);
        const qint64 n = *count;
        const QString digits = QString::number(qAbs(n)).rightJustified(3, QLatin1Char('0'));
        return prefix + (n < 0 ? QStringLiteral("-") + digits : digits);
    }
    const auto n = wholeNumber(v);
    if (!n)
        return unusableCount(column, v);
    // Digits show as they are kept ("0042"); a count in another form (the "1e+15" an older
    // station wrote) as its whole number.
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    const QString number = digitsOnly.match(v).hasMatch() ? v : countText(*n);
    const QString p = readNumbering(column + QLatin1Char('q'));
    return p == kNotSet ? number : p + number;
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
        if (n == kNotSet)
            return IniWrite{numberingFile(), kNumberSection, numberingKey(key), QStringLiteral("2")};
        const auto count = wholeNumber(n);
        if (!count)
            return std::nullopt;   // said when the number was shown
        return IniWrite{numberingFile(), kNumberSection, numberingKey(key), countText(*count + 1)};
    }
    // One past the largest number is written as it is: the next examination is told that the
    // numbering ran out instead of getting the same number again.
    const auto count = wholeNumber(v);
    if (!count)
        return std::nullopt;
    return IniWrite{numberingFile(), kNumberSection, numberingKey(column), countText(*count + 1)};
}

bool isNumberingWrite(const IniWrite &w)
{
    return w.file == numberingFile() && w.section == kNumberSection;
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
    const auto x = wholeNumber(typed);
    if (!x || *x <= 0)
        return std::nullopt;
    return countText(*x);
}

bool startValueTooLarge(const QString &typed)
{
    static const QRegularExpression lead(QStringLiteral("^[ \\t\\r\\n]*\\+?0*([1-9][0-9]*)"));
    const QRegularExpressionMatch m = lead.match(typed);
    return m.hasMatch() && !startValue(typed) && m.capturedLength(1) > QString::number(kMaxFieldNumber).size();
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
        ok = writeNumbering(column, kDateNumbering) && ok;
        if (startDay) {
            ok = writeNumbering(column + QLatin1Char('d'), dayText(today)) && ok;
            ok = writeNumbering(column + QLatin1Char('i'), QStringLiteral("1")) && ok;
        }
        return out;
    }
    if (const auto x = startValue(s.start)) {
        ok = writeNumbering(column, *x) && ok;
        writeOrRemove(kNumberSection, numberingKey(column + QLatin1Char('q')), s.prefix, file, &out);
        return out;
    }
    ok = writeNumbering(column, kNotSet) && ok;
    return out;
}

} // namespace records
