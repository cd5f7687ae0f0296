#pragma once
// The station-wide options of 设置 as they stand in set.ini, without a window: reading the
// stored port and paper forms, the on/off words each key uses, and the system
// initialisation's steps.
#include <QString>
#include <QStringList>

class QWidget;

namespace looks {

// "串口2" and "2" both mean port 2; a missing key gives the fallback. Returns "com<n>".
QString portCaption(const QString &stored, const QString &fallback);
// The key's value for a port caption: its last character ("com3" -> "3"); "none" for the
// foot switch's "no foot switch" entry.
QString portValue(const QString &caption);
// The foot switch's entry for a station without one, and the caption of its stored port: a
// missing key or "none" is no foot switch.
QString noPortCaption();
QString footPortCaption(const QString &stored);

// The words each check box writes: on / off. Keys differ, so each has its pair.
struct OnOff {
    const char *section;
    const char *on;
    const char *off;
};
inline constexpr OnOff kHints{"tishi", "-1", "f"};
inline constexpr OnOff kBoxFont{"zdfont", "f", "-1"};
inline constexpr OnOff kTwain{"tw", "f", "-1"};
inline constexpr OnOff kBarcode{"tm", "f", "-1"};
inline constexpr OnOff kNetReport{"b_report", "t", "-1"};
inline constexpr OnOff kNetLu{"netlu", "f", "-1"};
inline constexpr OnOff kPrintTime{"ptime", "f", "-1"};
// Writes [section] value; false when the write failed.
bool writeOnOff(const OnOff &k, bool on, const QString &iniPath);

// The confirmation the operator types before the initialisation runs.
QString sysInitConfirmWord();

// The system initialisation: keeps a snapshot of the database under save/, writes the default
// settings, deletes the other copies in save/ and every examination record. Returns the steps
// that failed (empty when all went through); *snapshot receives the kept copy. When the
// snapshot cannot be made nothing else is done.
QStringList runSystemInit(const QString &appDir, QString *snapshot = nullptr, QWidget *owner = nullptr);
// True for the file name of a snapshot the initialisation keeps.
bool isSysInitSnapshot(const QString &fileName);

} // namespace looks
