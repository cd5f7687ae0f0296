#pragma once
// Small helpers shared by every subsystem: reading numbers and dates from typed text, colour
// numbers, twips, font names, the refusal messages and the system-key lock.
#include <QColor>
#include <QDateTime>
#include <QString>

// The numeric value at the start of a text: blanks, tabs and line feeds are skipped wherever
// they stand; sign, digits, one ".", exponent ("E" or "D"); "&H" hex and "&O" octal;
// reading stops at the first character that cannot continue the number; no number gives 0.
double vbVal(const QString &text);

// A typed text read as a date and time: "2015-3-4", "2015/3/4", "2015.3.4", "2015年3月4日",
// two-digit years (00-29 in this century, 30-99 in the last), an optional time "10:20" or
// "10:20:30" (also "2015-03-04T10:20:30"). Returns false when the text is no valid date or a
// date no date column keeps (storableDate): a year typed with three or four digits below 100
// ("026", "0026") is not taken for any century.
bool readDateTime(const QString &text, QDateTime *result);
// The same; an invalid QDateTime when the text is no date.
QDateTime readDateTime(const QString &text);
// The days a date column keeps: years 100 to 9999, as Jet dates go. The save reads a typed
// date, and the row's writer takes one, by this rule alone.
bool storableDate(const QDate &date);
// "YYYY-MM-DD HH:MM:SS", the form dates are stored in.
QString formatDbDateTime(const QDateTime &dt);
// "yyyy/M/d", the short date of the station.
QString shortDateZh(const QDate &date);

// Colour numbers &HBBGGRR (red in the low byte). A negative number, or &H80000000 + n, is the
// system colour n, taken from the application palette.
QColor vbColor(qint64 n);
qint64 toVbColor(const QColor &color);
// The colour number a settings text holds. A number no colour can be (a damaged entry, say
// 1e300) reads as the window's colour, as an unknown system colour does.
qint64 vbColorNumber(const QString &text);

// 15 twips to a pixel.
int twipsToPx(double twips);
int pxToTwips(double px);

// Maps the Windows font names the templates use to the installed fonts. Call once at start.
void registerFontSubstitutions();

// Refusal messages of a failed rights test.
void show_no_right();
void show_no_admin_right();

// While on, the window-switching keys are kept from the desktop (on X11 they are grabbed);
// elsewhere only the state is kept.
void lock_system_keys(bool on);
bool system_keys_locked();
