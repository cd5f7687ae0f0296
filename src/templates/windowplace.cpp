#include "templates/windowplace.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/screenfit.h"
#include "platform/util.h"

#include <QWidget>

void restoreWindowPlace(QWidget *window, const QString &section)
{
    const QString file = setIniPath();
    const QString left = ini_read(section, QStringLiteral("left"), file);
    const QString top = ini_read(section, QStringLiteral("top"), file);
    const bool hasLeft = left != QLatin1String("-1");
    const bool hasTop = top != QLatin1String("-1");
    // Never placed before: the window manager finds it a place (beside its owner), not 0,0.
    if (!hasLeft && !hasTop)
        return;
    QPoint at = window->pos();
    if (hasLeft)
        at.setX(twipsToPx(qMax(0.0, vbVal(left))));
    if (hasTop)
        at.setY(twipsToPx(qMax(0.0, vbVal(top))));
    screenfit::moveFrameTo(window, at);
}

void storeWindowPlace(QWidget *window, const QString &section)
{
    if (window->isMinimized())
        return;
    const QString file = setIniPath();
    ini_write(section, QStringLiteral("left"), QString::number(pxToTwips(window->x())), file);
    ini_write(section, QStringLiteral("top"), QString::number(pxToTwips(window->y())), file);
}
