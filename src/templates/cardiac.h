#pragma once
// The arithmetic and the report lines of the cardiac formula calculator: E/A from the peak
// velocities, cardiac output from stroke volume and heart rate, ejection fraction (cube
// formula) and fractional shortening from the ventricle's diameters. Widget-free.
#include <QString>

// The texts typed into the six input boxes.
struct CardiacInputs {
    QString ema, ama;   // peak E and A velocities
    QString sv, hr;     // stroke volume, heart rate
    QString ld, ls;     // LVIDd, LVIDs
};

// The four result boxes and the three report lines; a pair that was not entered (or whose
// result cannot be computed) leaves its results and its line empty.
struct CardiacResults {
    QString ea, co, ef, fs;
    QString eaLine, coLine, efLine;

    // The lines in report order (E/A, CO, EF/FS), each ending with CR LF.
    QString lines() const { return eaLine + coLine + efLine; }
};

// The value of an input box: the number at the start of its text, 0 when there is none.
double cardiacValue(const QString &text);
// An input counts when its text is not empty and its value is not 0.
bool cardiacEntered(const QString &text);
// "0.00": at least one digit before the point, two after, halves rounded away from zero on
// the value's decimal digits (0.125 gives "0.13"). Empty for a value that is not finite.
QString formatFixed2(double value);
// The shortest decimal form of a value, at most 15 significant digits (080 gives 80,
// 4.50 gives 4.5).
QString shortestDecimal(double value);

CardiacResults calculateCardiac(const CardiacInputs &in);
