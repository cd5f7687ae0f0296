/*
 * Loads and saves a window's frame position and inner size in set.ini as twips, converted to and
 * from pixels. Loading starts from the window's current position and size, so any key skipped or
 * rejected leaves that value as it was.
 */
#include "cases/browserplace.h"

#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/screenfit.h"
#include "platform/util.h"

#include <QWidget>

namespace cases {

void loadBrowserPlace(QWidget *window, const QString &section)
{
    // left and top are the place of the window's frame; height and width its inner size.
    const QString file = setIniPath();
    QPoint at = window->pos();
    QSize size = window->size();
    const char *keys[4] = {"left", "top", "height", "width"};
    for (const char *key : keys) {
        const QString v = ini_read(section, QLatin1String(key), file).trimmed();
        // Exactly "-1" is skipped; any other negative number is applied.
        if (v == QLatin1String("-1"))
            continue;
        bool ok = false;
        const double number = v.toDouble(&ok);
        // Later keys are not read either; for example, a bad "top" leaves height and width
        // unchanged, while a "left" read before it is still applied.
        if (!ok)
            break;
        // Beyond any screen it is damaged: that key is left as if never stored.
        const auto twips = boundedNumber(number, bounds::kScreenTwips, file);
        if (!twips)
            continue;
        const int px = twipsToPx(*twips);
        const QString k = QLatin1String(key);
        if (k == QLatin1String("left"))
            at.setX(px);
        else if (k == QLatin1String("top"))
            at.setY(px);
        else if (k == QLatin1String("height"))
            size.setHeight(px);
        else
            size.setWidth(px);
    }
    window->resize(size);
    screenfit::moveFrameTo(window, at);
}

void saveBrowserPlace(QWidget *window, const QString &section)
{
    // A minimized, maximized or full-screen window stores nothing, so the values from its last
    // normal state remain.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    const QString file = setIniPath();
    // For a top-level window x() and y() include the frame, matching the frame position that
    // loading moves to.
    ini_write(section, QStringLiteral("left"), QString::number(pxToTwips(window->x())), file);
    ini_write(section, QStringLiteral("top"), QString::number(pxToTwips(window->y())), file);
    ini_write(section, QStringLiteral("height"), QString::number(pxToTwips(window->height())), file);
    ini_write(section, QStringLiteral("width"), QString::number(pxToTwips(window->width())), file);
}

} // namespace cases
