#pragma once
// Numbering and defaults of the record fields, kept per column in
// set_info/bg_info/flt_dizeng.ini [递增字段] and set_info/bg_info/flt_moren.ini [默认字段].
// A number is shown when a new examination starts and advances only at its first save.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace records {

QString numberingFile();                 // <app>/set_info/bg_info/flt_dizeng.ini
QString defaultFile();                   // <app>/set_info/bg_info/flt_moren.ini

// The day text kept beside a date number and shown in date fields: always "yyyy/M/d",
// whatever the machine's locale, so a stored day keeps matching.
QString dayText(const QDate &date);
// A date and time as a date field of the current panel shows it after a reset.
QString dayTimeText(const QDateTime &dt);

bool isNumbered(const QString &column);
// The number column shows for a new examination, or a null text when it is not numbered.
// Date numbering starts the day (day text and running number 1) when the stored day differs.
QString showNumber(const QString &column, const QDate &today);
// The default of the column, or a null text when it has none.
QString defaultValue(const QString &column);
// One key to write into an INI file.
struct IniWrite {
    QString file, section, key, value;
};
// The write that advances the numbering of the column, worked out now and made later (it
// can be made again with the same result); nothing for a column that is not numbered.
std::optional<IniWrite> numberingAdvance(const QString &column);
// Advances the numbering of the column (plain: the stored number + 1; date: the day's
// running number + 1). Nothing for a column that is not numbered.
void advanceNumbering(const QString &column);

} // namespace records
