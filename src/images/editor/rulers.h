#pragma once
// Named rulers: a calibration pairing a length on the picture in pixels (the display size)
// with a real length, kept in set_info/rular.ini [rular] as entries "<name>←→<display>/<real>"
// under the keys 0..Count, with the current ruler in rular_x (display) and rular_s (real).
// A ruler is only taken when both lengths are numbers above 0: a scale is never divided by 0.
#include <QString>
#include <QStringList>

struct Ruler {
    QString name;
    QString displayText;     // as typed or as measured ("123.45")
    QString realText;
    double display = 0;
    double real = 0;
};

namespace rulers {

QString rularIniPath();                          // <app>/set_info/rular.ini

// A length text read as a number above 0 (surrounding blanks allowed); false otherwise.
bool readLength(const QString &text, double *value);
// A name an entry can hold and give back: no line break or other control character (the
// entry is one line of the file) and no "←→" (which ends the name).
bool usableName(const QString &name);
// "<name>←→<display>/<real>".
QString entryText(const QString &name, const QString &displayText, const QString &realText);
// Splits an entry at its "←→" and the first "/" after it; false when a part is missing or
// either length is not a number above 0.
bool parseEntry(const QString &entry, Ruler *ruler);

// The entries 0..Count in order (entries that are missing skipped); none when Count is missing
// or above kMaxEntries.
constexpr int kMaxEntries = 9999;
QStringList loadList(const QString &file);
// Writes the entries as keys 0.., Count = number - 1 ("-1" for none), removes keys a longer
// list left above it, and makes the last valid entry the current ruler (rular_x, rular_s).
// False when a write failed (the operator has been told).
bool saveList(const QStringList &entries, const QString &file);
// rular_x and rular_s as the current ruler; false when the file holds none or none above 0.
bool readCurrent(const QString &file, double *displayPixels, double *realLength);
bool writeCurrent(const Ruler &ruler, const QString &file);

} // namespace rulers
