/*
 * Reads numbers and dates out of typed text, maps the old colour numbers and twips to Qt colours
 * and pixels, registers font substitutions, shows the two refusal notices and keeps the
 * window-switching key lock. vbColorNumber reads its text through vbVal, and readDateTime accepts
 * a date only through storableDate. The key lock is a file-level flag: on an X11 display,
 * lock_system_keys grabs or releases the keys on the root window only when the flag changes, so
 * repeated calls with the same value add no grabs.
 */
#include "platform/util.h"

#include "platform/dialogs.h"
#include "platform/notice.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdlib>

#if __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#endif
#if defined(QT_FEATURE_xcb) && QT_CONFIG(xcb)
#define ES_HAVE_X11 1
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

// ---------------------------------------------------------------- numbers

double vbVal(const QString &text)
{
    // The characters that count, blanks, tabs and line feeds left out.
    QString s;
    s.reserve(text.size());
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;

    // Returns the upper-cased character, or 0 past the end, so every loop below stops at the end
    // without a bounds check; 0 matches no digit, sign or letter tested.
    auto at = [&](qsizetype i) { return i < s.size() ? s.at(i).toUpper().unicode() : char16_t(0); };

    // "&hff" reads as 255 and "&O17" as 15. Reading stops at the first character that is no digit
    // of the base: "&O19" gives 1, and "&H" alone gives 0. No sign is taken here.
    if (at(0) == '&' && (at(1) == 'H' || at(1) == 'O')) {
        const int base = at(1) == 'H' ? 16 : 8;
        double v = 0;
        for (qsizetype i = 2;; ++i) {
            const char16_t c = at(i);
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || d >= base)
                break;
            v = v * base + d;
        }
        return v;
    }

    QByteArray num;
    qsizetype i = 0;
    if (at(i) == '+' || at(i) == '-')
        num += char(at(i++));
    bool digits = false, point = false;
    for (;; ++i) {
        const char16_t c = at(i);
        if (c >= '0' && c <= '9') {
            num += char(c);
            digits = true;
        } else if (c == '.' && !point) {
            num += '.';
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point with no digits, or a text that starts with a letter, gives 0.
    if (!digits)
        return 0;
    // The exponent is kept only when a digit follows it: "12E" reads as 12, "1D3" as 1000 and
    // "2e-1" as 0.2.
    if (at(i) == 'E' || at(i) == 'D') {
        QByteArray exp = "e";
        qsizetype j = i + 1;
        if (at(j) == '+' || at(j) == '-')
            exp += char(at(j++));
        bool expDigits = false;
        while (at(j) >= '0' && at(j) <= '9') {
            exp += char(at(j++));
            expDigits = true;
        }
        if (expDigits)
            num += exp;
    }
    // Read without the process locale (the application takes it from the environment): under
    // a locale with a decimal comma strtod would stop at the point and read "10.5" as 10.
    const char *first = num.constData();
    const char *last = first + num.size();
    // The sign is taken off before the read and put back after it, so from_chars never sees a
    // leading '+'.
    const bool negative = *first == '-';
    if (*first == '+' || *first == '-')
        ++first;
    double v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec == std::errc::result_out_of_range)
        v = num.contains("e-") ? 0.0 : HUGE_VAL;   // as strtod: too small is 0, too large infinite
    return negative ? -v : v;
}

// ---------------------------------------------------------------- dates

bool readDateTime(const QString &text, QDateTime *result)
{
    // Built once and anchored at both ends, so any trailing text fails the match. Seconds may
    // carry a fraction, which is ignored, and a time may end in 分 instead, as in "2015年3月4日
    // 10时20分". The time may also follow the date with no blank: "2015-3-4T10:20".
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})\\s*(?:[-/.]|年)\\s*(\\d{1,2})\\s*(?:[-/.]|月)\\s*(\\d{1,2})\\s*日?"
        "(?:(?:\\s+|T|\\s*(?=\\d))(\\d{1,2})\\s*[:：时]\\s*(\\d{1,2})\\s*(?:[:：分]\\s*(\\d{1,2})(?:\\.\\d+)?\\s*秒?|分)?)?"
        "\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int year = m.captured(1).toInt();
    // Only one- or two-digit years get a century: "7" gives 2007, "29" gives 2029 and "30" gives
    // 1930. "026" stays year 26, which storableDate then refuses.
    if (m.captured(1).size() <= 2)
        year += year < 30 ? 2000 : 1900;
    // A date that does not exist, such as 2015-2-30, makes an invalid QDate, which storableDate
    // refuses.
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!storableDate(date))
        return false;
    QTime time(0, 0, 0);
    // A time that does not exist, such as "25:00", fails the whole text instead of falling back to
    // midnight.
    if (m.hasCaptured(4) && !m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!time.isValid())
            return false;
    }
    // `result` may be null when the caller only wants to know whether the text is a date.
    if (result)
        *result = QDateTime(date, time);
    return true;
}

QDateTime readDateTime(const QString &text)
{
    QDateTime dt;
    return readDateTime(text, &dt) ? dt : QDateTime();
}

bool storableDate(const QDate &date)
{
    return date.isValid() && date.year() >= 100 && date.year() <= 9999;
}

QString formatDbDateTime(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString shortDateZh(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/M/d"));
}

// ---------------------------------------------------------------- colours and units

namespace {
// System colour numbers of the old forms mapped to the palette roles that play the same part.
QColor systemColor(int index)
{
    // With no QGuiApplication running, a default QPalette is used, so the lookup never touches a
    // GUI object that does not exist.
    const QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                             ? QGuiApplication::palette() : QPalette();
    switch (index) {
    case 0: return pal.color(QPalette::Mid);                       // scroll bar
    case 1: return pal.color(QPalette::Dark);                      // desktop
    case 2: return pal.color(QPalette::Highlight);                 // active title bar
    case 3: return pal.color(QPalette::Mid);                       // inactive title bar
    case 4: return pal.color(QPalette::Button);                    // menu
    case 5: return pal.color(QPalette::Base);                      // window background
    case 6: return pal.color(QPalette::Shadow);                    // window frame
    case 7: return pal.color(QPalette::WindowText);                // menu text
    case 8: return pal.color(QPalette::Text);                      // window text
    case 9: return pal.color(QPalette::HighlightedText);           // title bar text
    case 10:
    case 11: return pal.color(QPalette::Window);                   // borders
    case 12: return pal.color(QPalette::Dark);                     // MDI background
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                   // button face
    case 16: return pal.color(QPalette::Dark);                     // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text); // grey text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);                    // button highlight
    case 21: return pal.color(QPalette::Shadow);                   // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);                 // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    // Any index not listed, including the 0xFFFF that -1 produces in vbColor, gives the window
    // colour.
    default: return pal.color(QPalette::Window);
    }
}
}

QColor vbColor(qint64 n)
{
    const quint32 v = quint32(n);
    // A negative number and a number with the top bit set both mean a system colour. &H8000000F&
    // written signed is -2147483633, which becomes 0x8000000F and so index 15, the button face. -1
    // becomes 0xFFFFFFFF, index 0xFFFF, and so the window colour.
    if (n < 0 || (v & 0x80000000u))
        return systemColor(int(v & 0xFFFFu));
    // Red is in the low byte: 255 is pure red and &HFF0000 is pure blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

qint64 vbColorNumber(const QString &text)
{
    const double n = vbVal(text);
    // Signed (&H8000000F& as VB writes it) or unsigned, a colour fits 32 bits.
    if (!std::isfinite(n) || n < -2147483648.0 || n > 4294967295.0)
        return -1;
    // A fractional value is cut toward zero.
    return qint64(n);
}

qint64 toVbColor(const QColor &color)
{
    const QColor c = color.toRgb();
    // Packs red, green and blue in the same byte order vbColor unpacks. Alpha is dropped and the
    // system-colour bit is never set.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

int twipsToPx(double twips)
{
    // Rounds to the nearest pixel: 22 twips is 1.47 and gives 1 px; 23 twips is 1.53 and gives 2
    // px.
    return int(std::lround(twips / 15.0));
}

int pxToTwips(double px)
{
    return int(std::lround(px * 15.0));
}

// ---------------------------------------------------------------- fonts

void registerFontSubstitutions()
{
    const QString ming = QStringLiteral("AR PL UMing CN");
    const QString kai = QStringLiteral("AR PL UKai CN");
    const QString hei = QStringLiteral("WenQuanYi Micro Hei");
    const struct { const char16_t *name; const QString *to; } table[] = {
        {u"宋体", &ming}, {u"新宋体", &ming}, {u"SimSun", &ming}, {u"NSimSun", &ming},
        {u"仿宋", &ming}, {u"仿宋_GB2312", &ming}, {u"FangSong", &ming},
        {u"楷体", &kai}, {u"楷体_GB2312", &kai}, {u"KaiTi", &kai}, {u"KaiTi_GB2312", &kai},
        {u"黑体", &hei}, {u"SimHei", &hei}, {u"微软雅黑", &hei}, {u"Microsoft YaHei", &hei},
    };
    // Each Windows name, in Chinese and in Latin spelling, is given the installed family of the
    // same style.
    for (const auto &e : table)
        QFont::insertSubstitution(QString::fromUtf16(e.name), *e.to);
}

// ---------------------------------------------------------------- rights

void show_no_right()
{
    platformNotice(QStringLiteral("很抱歉，您没有权限执行本操作，如需要执行本操作，请使用[管理员]登录，到“用户设置”里开放相应权限即可！"),
                   MB_EXCLAMATION);
}

void show_no_admin_right()
{
    platformNotice(QStringLiteral("此为[管理员]专有权限，请使用管理员身份登录！"), MB_EXCLAMATION);
}

// ---------------------------------------------------------------- system keys

namespace {
// Kept on every platform, so system_keys_locked reports what was last asked even where nothing was
// grabbed.
bool g_keysLocked = false;

#ifdef ES_HAVE_X11
Display *x11Display()
{
    // Only the xcb platform has an X display. Elsewhere this returns null and the lock only
    // records its state.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// Returning 0 ignores the X error, such as the one sent when another client already holds the key.
int ignoreXError(Display *, XErrorEvent *) { return 0; }

// Alt+Tab, Alt+Shift+Tab, Alt+Esc, Ctrl+Esc and the Super keys: the keys that switch windows.
void grabSwitchKeys(Display *dpy, bool grab)
{
    const struct { KeySym sym; unsigned mods; } keys[] = {
        {XK_Tab, Mod1Mask}, {XK_Tab, Mod1Mask | ShiftMask}, {XK_Escape, Mod1Mask},
        {XK_Escape, ControlMask}, {XK_Super_L, 0}, {XK_Super_R, 0},
    };
    // The lock keys change the modifier state, so each grab is made with them too.
    const unsigned extras[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
    const Window root = DefaultRootWindow(dpy);
    // The first sync delivers earlier errors to the old handler. The second sync delivers errors
    // from these grabs while the ignoring handler is still installed; only then is the old handler
    // restored.
    XSync(dpy, False);
    // Another client (the window manager) may hold a grab already; that is not fatal.
    auto old = XSetErrorHandler(ignoreXError);
    for (const auto &k : keys) {
        const KeyCode code = XKeysymToKeycode(dpy, k.sym);
        // A keysym with no key on this keyboard is skipped.
        if (!code)
            continue;
        for (unsigned extra : extras) {
            if (grab)
                XGrabKey(dpy, code, k.mods | extra, root, True, GrabModeAsync, GrabModeAsync);
            else
                XUngrabKey(dpy, code, k.mods | extra, root);
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(old);
}
#endif
}

void lock_system_keys(bool on)
{
#ifdef ES_HAVE_X11
    // Grabs or releases only on a change of state, so a second lock does not grab again and an
    // unlock that was never locked releases nothing. Without an X display the state is still
    // recorded.
    if (on != g_keysLocked) {
        if (Display *dpy = x11Display())
            grabSwitchKeys(dpy, on);
    }
#endif
    g_keysLocked = on;
}

bool system_keys_locked()
{
    return g_keysLocked;
}
