#include "templates/windowplace.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/util.h"

#include <QWidget>

void restoreWindowPlace(QWidget *window, const QString &section)
{
    const QString file = setIniPath();
    const QString left = ini_read(section, QStringLiteral("left"), file);
    const QString top = ini_read(section, QStringLiteral("top"), file);
    QPoint at = window->pos();
    if (left != QLatin1String("-1"))
        at.setX(twipsToPx(qMax(0.0, vbVal(left))));
    if (top != QLatin1String("-1"))
        at.setY(twipsToPx(qMax(0.0, vbVal(top))));
    window->move(at);
}

void storeWindowPlace(QWidget *window, const QString &section)
{
    if (window->isMinimized())
        return;
    const QString file = setIniPath();
    ini_write(section, QStringLiteral("left"), QString::number(pxToTwips(window->x())), file);
    ini_write(section, QStringLiteral("top"), QString::number(pxToTwips(window->y())), file);
}
