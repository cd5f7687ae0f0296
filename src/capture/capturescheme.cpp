/*
 * The scheme files are named through a checked name and read and written key by key in the [特殊采集]
 * section. The application state's g_cap_* fields are converted to and from a CaptureScheme.
 * readCaptureScheme in the pipeline uses isSchemeName, schemeFilePath and readSchemeFile in that
 * order. The window load then passes the result to setActiveScheme, and each capture later reads
 * it back through the state.
 */
#include "capture/capturescheme.h"

#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "platform/util.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
const QString kSection = QStringLiteral("特殊采集");
}

bool isSchemeName(const QString &name)
{
    // Rejected names: empty ones, names with either separator, names with a leading dot (which
    // covers hidden files, "." and ".."), names too long once ".ini" is appended, and names with
    // control characters.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.startsWith(QLatin1Char('.')) && fitsFileName(name + QStringLiteral(".ini"))
           && std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString schemeFilePath(const QString &name)
{
    return appPath(QStringLiteral("set_info/capsize/") + name + QStringLiteral(".ini"));
}

bool readSchemeFile(const QString &file, const QRect &canvas, CaptureScheme *scheme)
{
    if (!QFileInfo(file).isFile())
        return false;
    // Every key is read from the scheme file itself, never from set.ini.
    auto value = [&](const char *key) { return ini_read(kSection, QString::fromUtf8(key), file); };
    auto edge = [&](const char *key, int whenMissing) {
        const QString v = value(key);
        // "-1" marks a missing key. With a canvas of (0, 0, 320 x 240), the missing edges become
        // left 1, top 1, height 239 and width 319.
        if (v == QLatin1String("-1"))
            return whenMissing;
        // Beyond any screen the value is damaged: read as missing, before it can overflow an
        // int or the rectangle's edges.
        return int(boundedNumber(vbVal(v), bounds::kScreenPixels, file).value_or(whenMissing));
    };
    // Only the exact texts "true" and "round" switch these on; anything else means a positive
    // picture and a rectangle.
    scheme->negative = value("负像") == QLatin1String("true");
    scheme->round = value("形状") == QLatin1String("round");
    const int left = edge("left", canvas.left() + 1);
    const int top = edge("top", canvas.top() + 1);
    const int height = edge("height", canvas.height() - 1);
    const int width = edge("width", canvas.width() - 1);
    // QRect takes the width before the height, whereas the keys are read height first.
    scheme->region = QRect(left, top, width, height);
    return true;
}

bool writeSchemeFile(const QString &file, const CaptureScheme &s)
{
    bool ok = ini_write(kSection, QStringLiteral("负像"), s.negative ? QStringLiteral("true") : QStringLiteral("false"), file);
    // Each write is attempted even after an earlier one fails, because ini_write is evaluated
    // before "&& ok"; the result is false if any write failed.
    ok = ini_write(kSection, QStringLiteral("形状"), s.round ? QStringLiteral("round") : QStringLiteral("rect"), file) && ok;
    ok = ini_write(kSection, QStringLiteral("left"), QString::number(s.region.x()), file) && ok;
    ok = ini_write(kSection, QStringLiteral("top"), QString::number(s.region.y()), file) && ok;
    ok = ini_write(kSection, QStringLiteral("height"), QString::number(s.region.height()), file) && ok;
    ok = ini_write(kSection, QStringLiteral("width"), QString::number(s.region.width()), file) && ok;
    return ok;
}

CaptureScheme activeScheme()
{
    const AppState &s = appState();
    CaptureScheme scheme;
    // name stays empty here, and on comes from g_special_capture.
    scheme.on = s.g_special_capture;
    scheme.negative = s.g_cap_negative;
    scheme.round = s.g_cap_shape == QLatin1String("round");
    scheme.region = QRect(s.g_cap_left, s.g_cap_top, s.g_cap_width, s.g_cap_height);
    return scheme;
}

void setActiveScheme(const CaptureScheme &scheme)
{
    // g_special_capture is not written here; the window load sets it on its own before calling
    // this.
    AppState &s = appState();
    s.g_cap_negative = scheme.negative;
    s.g_cap_shape = scheme.round ? QStringLiteral("round") : QStringLiteral("rect");
    s.g_cap_left = scheme.region.x();
    s.g_cap_top = scheme.region.y();
    s.g_cap_width = scheme.region.width();
    s.g_cap_height = scheme.region.height();
}
