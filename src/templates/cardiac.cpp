/*
 * Turns the typed texts into cardiac results. Each pair of inputs is used only when both values
 * are non-zero. Its quotient or product is formatted to two decimals by rounding on decimal
 * digits. Each pair that gives a result also gives a report line that lists the inputs in their
 * shortest form.
 */
#include "templates/cardiac.h"

#include "platform/util.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Adds one to a string of decimal digits.
QString incremented(QString digits)
{
    // Carries from the right: trailing 9s become 0 and the first digit that is not 9 goes up by
    // one; all 9s gain a leading 1, so "099" gives "100" and "99" gives "100".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

} // namespace

double cardiacValue(const QString &text)
{
    return vbVal(text);
}

bool cardiacEntered(const QString &text)
{
    return !text.isEmpty() && cardiacValue(text) != 0;
}

QString formatFixed2(double value)
{
    if (!std::isfinite(value))
        return {};
    // The value's 15 significant decimal digits, so that a binary value just below a half
    // (1.005 is stored as 1.00499…) rounds as it is written.
    char buf[40];
    // "%.14e" writes one digit, a point and 14 more digits. For 1.005 this gives
    // "1.00500000000000e+00", so digits is "100500000000000" and the exponent is 0.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const QByteArray text(buf);
    const qsizetype e = text.indexOf('e');
    const QString digits = QString::fromLatin1(text.left(e)).remove(QLatin1Char('.'));   // 15
    const int exponent = std::atoi(text.constData() + e + 1);
    // value × 100 = digits × 10^shift
    const int shift = exponent - 12;
    QString hundredths;
    if (shift >= 0) {
        hundredths = digits + QString(shift, QLatin1Char('0'));
    } else {
        // When keep is 0 or below, the value is under a hundredth. For 0.005, keep is 0 and the
        // next digit is '5', giving "0.01". When keep is negative, the next digit counts as '0',
        // giving "0.00".
        const int keep = int(digits.size()) + shift;
        hundredths = keep > 0 ? digits.left(keep) : QStringLiteral("0");
        const QChar next = keep >= 0 ? digits[keep] : QLatin1Char('0');
        if (next >= QLatin1Char('5'))
            hundredths = incremented(hundredths);
    }
    // Strips zeros, then pads to three digits so there is a digit before the point: "1" becomes
    // "001", which gives "0.01".
    while (hundredths.size() > 1 && hundredths.startsWith(QLatin1Char('0')))
        hundredths.remove(0, 1);
    while (hundredths.size() < 3)
        hundredths.prepend(QLatin1Char('0'));
    // A negative value that rounds to zero, such as −0.001, gives "0.00" rather than "-0.00".
    const bool zero = hundredths.count(QLatin1Char('0')) == hundredths.size();
    const QString sign = value < 0 && !zero ? QStringLiteral("-") : QString();
    return sign + hundredths.left(hundredths.size() - 2) + QLatin1Char('.') + hundredths.right(2);
}

QString shortestDecimal(double value)
{
    // Format 'g' drops trailing zeros and switches to exponent form for very large or very small
    // values.
    return QString::number(value, 'g', 15);
}

CardiacResults calculateCardiac(const CardiacInputs &in)
{
    CardiacResults r;
    if (cardiacEntered(in.ema) && cardiacEntered(in.ama)) {
        const double ema = cardiacValue(in.ema);
        const double ama = cardiacValue(in.ama);
        // ama is non-zero here, so formatFixed2 is empty only when the quotient overflows.
        r.ea = formatFixed2(ema / ama);
        if (!r.ea.isEmpty()) {
            r.eaLine = QStringLiteral("Ema     ") + shortestDecimal(ema)
                + QStringLiteral("     Ama     ") + shortestDecimal(ama)
                + QStringLiteral("     E/A     ") + r.ea + kCrLf;
        }
    }
    if (cardiacEntered(in.sv) && cardiacEntered(in.hr)) {
        const double sv = cardiacValue(in.sv);
        const double hr = cardiacValue(in.hr);
        // For example, SV 70 and HR 75 give 5250/1000 = 5.25, shown as "5.25".
        r.co = formatFixed2(hr * sv / 1000);
        if (!r.co.isEmpty()) {
            r.coLine = QStringLiteral("SV      ") + shortestDecimal(sv)
                + QStringLiteral("     HR     ") + shortestDecimal(hr)
                + QStringLiteral("      CO     ") + r.co + kCrLf;
        }
    }
    if (cardiacEntered(in.ld) && cardiacEntered(in.ls)) {
        const double ld = cardiacValue(in.ld);
        const double ls = cardiacValue(in.ls);
        const double ld3 = ld * ld * ld;
        // For example, LVIDd 5 and LVIDs 3 give EF (125−27)/125 = 0.784, shown as "0.78", and FS
        // (5−3)/5 = 0.4, shown as "0.40".
        r.ef = formatFixed2((ld3 - ls * ls * ls) / ld3);
        r.fs = formatFixed2((ld - ls) / ld);
        // EF and FS are shown only together: if either cannot be formatted, both results and the
        // line stay empty.
        if (r.ef.isEmpty() || r.fs.isEmpty()) {
            r.ef.clear();
            r.fs.clear();
        } else {
            r.efLine = QStringLiteral("LVIDd   ") + shortestDecimal(ld)
                + QStringLiteral("     LVIDs   ") + shortestDecimal(ls)
                + QStringLiteral("      EF     ") + r.ef
                + QStringLiteral("      FS     ") + r.fs + kCrLf;
        }
    }
    return r;
}
