/*
 * Reads and writes one record field's numbering and default in two INI files. Each setting is a
 * key named after the column, with keys beside it carrying a suffix: q for the prefix, and d for
 * the stored day and i for the running number under date numbering. The default sits under the
 * column followed by a full-width colon. A read of "-1" is treated as no value, and writing "-1"
 * switches plain numbering off.
 */
#include "records/fieldsettings.h"

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "model/numbering.h"

namespace records {

namespace {

const QString kNumberSection = QStringLiteral("递增字段");
const QString kDefaultSection = QStringLiteral("默认字段");
const QString kDateNumbering = QStringLiteral("日期递增");
const QString kNotSet = QStringLiteral("-1");

// Writes value under key, or removes the key when value is empty.
bool writeOrRemove(const QString &section, const QString &key, const QString &value, const QString &file)
{
    // A key that already reads as "-1" is taken as absent, so nothing is deleted. A delete that
    // fails is told to the operator here.
    if (!value.isEmpty())
        return ini_write(section, key, value, file);
    if (ini_read(section, key, file) == kNotSet)
        return true;
    if (ini_delete(section, key, file))
        return true;
    msgbox(QStringLiteral("写出错！"));
    return false;
}

} // namespace

FieldSettings readFieldSettings(const QString &column)
{
    FieldSettings s;
    const QString def = ini_read(kDefaultSection, column + QStringLiteral("："), defaultFile());
    if (def != kNotSet)
        s.defaultText = def;
    const QString v = ini_read(kNumberSection, column, numberingFile());
    if (v == kNotSet)
        return s;
    // Only the first four characters are compared, so a stored value that starts with 日期递增 counts
    // as date numbering. The start value and prefix are then not read.
    if (v.left(4) == kDateNumbering) {
        s.dateNumbering = true;
        return s;
    }
    s.start = v;
    const QString q = ini_read(kNumberSection, column + QLatin1Char('q'), numberingFile());
    if (q != kNotSet)
        s.prefix = q;
    return s;
}

std::optional<QString> startValue(const QString &typed)
{
    if (typed.isEmpty())
        return std::nullopt;
    // Printing the number with 15 significant digits turns "000001" into "1". Text that gives 0,
    // such as "ID00001", yields no value.
    const QString x = QString::number(vbVal(typed), 'g', 15);
    if (x == QLatin1String("0"))
        return std::nullopt;
    return x;
}

QString firstDayNumber(const QDate &today)
{
    return today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("001");
}

bool writeFieldSettings(const QString &column, const FieldSettings &s, DayStart day, const QDate &today)
{
    const QString file = numberingFile();
    bool ok = writeOrRemove(kDefaultSection, column + QStringLiteral("："), s.defaultText, defaultFile());
    if (s.dateNumbering) {
        bool startDay = day == DayStart::Always;
        if (day == DayStart::IfNewOrStale) {
            // Restarting the day's count on every save would give the day's numbers again.
            const bool wasDate = ini_read(kNumberSection, column, file).left(4) == kDateNumbering;
            // If the stored day equals today and date numbering was already on, the running number
            // is left as it is. A second save on the same day therefore continues the day's count.
            startDay = !wasDate || ini_read(kNumberSection, column + QLatin1Char('d'), file) != dayText(today);
        }
        // Each write is tried even after an earlier one failed, and ok gathers the failures.
        ok = ini_write(kNumberSection, column, kDateNumbering, file) && ok;
        if (startDay) {
            ok = ini_write(kNumberSection, column + QLatin1Char('d'), dayText(today), file) && ok;
            ok = ini_write(kNumberSection, column + QLatin1Char('i'), QStringLiteral("1"), file) && ok;
        }
        return ok;
    }
    if (const auto x = startValue(s.start)) {
        ok = ini_write(kNumberSection, column, *x, file) && ok;
        ok = writeOrRemove(kNumberSection, column + QLatin1Char('q'), s.prefix, file) && ok;
        return ok;
    }
    // An unusable start value writes "-1" and leaves any prefix, day or running-number key
    // untouched.
    return ini_write(kNumberSection, column, kNotSet, file) && ok;
}

} // namespace records
