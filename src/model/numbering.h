#pragma once
// Numbering and defaults of the record fields, kept per column in
// set_info/bg_info/flt_dizeng.ini [递增字段] and set_info/bg_info/flt_moren.ini [默认字段].
// A number is shown when a new examination starts and advances only at its first save; the
// settings windows read and write a column's numbering and default here.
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

// The largest number a numbered field takes (18 digits: every one stays exact). A count past it
// or no whole number is said when the field would show it, and the field gets no number.
constexpr qint64 kMaxFieldNumber = 999'999'999'999'999'999;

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
// Whether w goes where numberingAdvance writes: the numbering section of the numbering file.
bool isNumberingWrite(const IniWrite &w);

// ---- The settings windows' view of a column ------------------------------------------------
struct FieldSettings {
    bool dateNumbering = false;
    QString start;          // plain numbering: the next number as stored
    QString prefix;
    QString defaultText;
};

// The numbering and default of a column as the windows show them.
FieldSettings readFieldSettings(const QString &column);

// The start value as it is stored: the number at the start of the typed text as decimal
// text ("000001" gives "1"), or nothing when the box is empty or holds no number above 0
// ("ID00001", "0"), which switches numbering off.
std::optional<QString> startValue(const QString &typed);
// Whether typed starts with a number of more digits than a field number has (kMaxFieldNumber):
// startValue gives nothing for it, but the operator meant a start, so the windows say so.
bool startValueTooLarge(const QString &typed);

// When date numbering is written, the day and its running number "1" are written too:
enum class DayStart {
    Always,          // every time
    IfNewOrStale,    // only when date numbering is newly switched on or the stored day is not today
    Never,
};

// Writes the default (an empty one removes the key) and the numbering of a column. For plain
// numbering the prefix is written too (an empty one removes the key); an unusable start value
// writes "-1" and leaves prefix, day and running number. A key write that failed has been told
// by the INI layer; a key that could not be removed is for the caller to tell.
struct SettingsWriteOutcome {
    bool ok = true;
    bool removeFailed = false;
};
SettingsWriteOutcome writeFieldSettings(const QString &column, const FieldSettings &s, DayStart day, const QDate &today);

// The first number of a day under date numbering: "YYYYMMDD001".
QString firstDayNumber(const QDate &today);

} // namespace records
