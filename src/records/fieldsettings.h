#pragma once
// The settings of one record field as the two settings windows edit them: its phrase list,
// its numbering (plain with an optional prefix, or by date) and its default, kept in
// flt_dizeng.ini [递增字段] and flt_moren.ini [默认字段] (see numbering.h).
#include <QDate>
#include <QString>
#include <optional>

namespace records {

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

// When date numbering is written, the day and its running number "1" are written too:
enum class DayStart {
    Always,          // every time
    IfNewOrStale,    // only when date numbering is newly switched on or the stored day is not today
    Never,
};

// Writes the default (an empty one removes the key) and the numbering of a column. For plain
// numbering the prefix is written too (an empty one removes the key); an unusable start value
// writes "-1" and leaves prefix, day and running number. Returns false when a write failed
// (the operator has been told).
bool writeFieldSettings(const QString &column, const FieldSettings &s, DayStart day, const QDate &today);

// The first number of a day under date numbering: "YYYYMMDD001".
QString firstDayNumber(const QDate &today);

} // namespace records
