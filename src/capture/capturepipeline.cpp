#include "capture/capturepipeline.h"

#include "capture/capturescheme.h"
#include "platform/password.h"

#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/util.h"

#include <QFileInfo>
#include <QPainter>

namespace {

bool missing(const QString &v) { return v == QLatin1String("-1"); }

// A stored place or size in pixels; beyond any screen it is damaged and read as missing.
std::optional<int> storedPixels(const QString &v)
{
    if (missing(v))
        return std::nullopt;
    const auto px = boundedNumber(vbVal(v), bounds::kScreenPixels, setIniPath());
    return px ? std::optional<int>(int(*px)) : std::nullopt;
}

// The region from four stored values, each missing one taken from the canvas.
QRect regionFrom(const QString &l, const QString &t, const QString &h, const QString &w, const QRect &canvas)
{
    const int left = storedPixels(l).value_or(canvas.left() + 1);
    const int top = storedPixels(t).value_or(canvas.top() + 1);
    const int height = storedPixels(h).value_or(canvas.height() - 1);
    const int width = storedPixels(w).value_or(canvas.width() - 1);
    return QRect(left, top, width, height);
}

// The initial password's hash; the password itself is not kept in the program.
const char kInitialPasswordHash[] =
    "sha256:7e3c1a9b5d20f4e8:941ef637e192a1f62bbd98d90695c6d3bd74a7a2cef90d29d4ec25f86fc5a245";

} // namespace

CaptureScheme readCaptureScheme(const QRect &canvas, const CaptureScheme &previous)
{
    CaptureScheme s = previous;
    s.on = false;
    if (setIni("特殊采图", "value") != QLatin1String("ture"))
        return s;
    const QString name = setIni("采图方案", "value");
    if (missing(name))
        return s;
    // The name comes from a settings file: it may only name a file in the scheme folder.
    if (!isSchemeName(name))
        return s;
    s.name = name;
    s.on = readSchemeFile(schemeFilePath(name), canvas, &s);
    return s;
}

QRect readFilmCutRegion(const QRect &canvas, const QRect &previous)
{
    if (!QFileInfo(setIniPath()).isFile())
        return previous;
    return regionFrom(setIni("特殊采集", "left-f"), setIni("特殊采集", "top-f"), setIni("特殊采集", "height-f"),
                      setIni("特殊采集", "width-f"), canvas);
}

QImage composeSpecialCapture(const QImage &frame, const QRect &region, bool round, bool negative)
{
    const int w = region.width(), h = region.height();
    if (w <= 0 || h <= 0)
        return QImage();
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        QPainter p(&out);
        p.drawImage(QPoint(0, 0), frame, region);
    }
    const double cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const double dy = (y + 0.5 - cy) / cy;
        for (int x = 0; x < w; ++x) {
            if (round) {
                const double dx = (x + 0.5 - cx) / cx;
                if (dx * dx + dy * dy > 1.0) {
                    line[x] = qRgb(255, 255, 255);
                    continue;
                }
            }
            if (negative)
                line[x] = qRgb(255 - qRed(line[x]), 255 - qGreen(line[x]), 255 - qBlue(line[x]));
        }
    }
    return out;
}

namespace {

struct ZoomSetting {
    bool on = false;
    QString height, width;
};

// Every still asks for these; set.ini is read again only when it changed, as reading it costs
// a capture more than the rest of its preparation. Captures are made on the GUI thread.
const ZoomSetting &zoomSetting()
{
    static ZoomSetting setting;
    static IniStamp readUnder;
    static QString readFrom;
    const QString ini = setIniPath();
    const IniStamp now = ini_stamp(ini);
    if (ini != readFrom || !(now == readUnder) || !now.exists) {
        setting.on = setIni("zoom样式", "value").startsWith(QStringLiteral("当"));
        setting.height = setting.on ? setIni("放大大小", "height") : QString();
        setting.width = setting.on ? setIni("放大大小", "width") : QString();
        readFrom = ini;
        readUnder = now;
    }
    return setting;
}

} // namespace

QSize zoomTargetSize(const QSize &previous, QSize *kept)
{
    if (kept)
        *kept = previous;
    const ZoomSetting &zoom = zoomSetting();
    if (!zoom.on)
        return QSize();
    QSize size = previous;
    const QString &h = zoom.height;
    const QString &w = zoom.width;
    // Twips; a size beyond any screen is damaged and read as missing.
    auto twips = [](const QString &v) {
        return missing(v) ? std::nullopt : boundedNumber(vbVal(v), bounds::kScreenTwips, setIniPath());
    };
    if (const auto v = twips(h))
        size.setHeight(int(*v / 15));
    if (const auto v = twips(w))
        size.setWidth(int(*v / 15));
    if (kept)
        *kept = size;
    // A size that is no number (or not positive) cannot be resampled to.
    return size.width() > 0 && size.height() > 0 ? size : QSize();
}

QImage resampleToSize(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString storedVideoPasswordHash()
{
    const QString stored = setIni("视频设置", "pwhash");
    return missing(stored) ? QString::fromLatin1(kInitialPasswordHash) : stored;
}

bool videoPasswordMatches(const QString &answer)
{
    return passwordMatches(storedVideoPasswordHash(), answer);
}
