#include "templates/windowplace.h"

#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/screenfit.h"
#include "platform/util.h"

#include <QWidget>

void restoreWindowPlace(QWidget *window, const QString &section)
{
    const QString file = setIniPath();
    auto twips = [&](const char *key) -> std::optional<double> {
        const QString v = ini_read(section, QLatin1String(key), file);
        if (v == QLatin1String("-1"))
            return std::nullopt;
        // Beyond any screen it is damaged and left as if never stored.
        return boundedNumber(vbVal(v), bounds::kScreenTwips, file);
    };
    const auto left = twips("left");
    const auto top = twips("top");
    // Never placed before: the window manager finds it a place (beside its owner), not 0,0.
    if (!left && !top)
        return;
    QPoint at = window->pos();
    if (left)
        at.setX(twipsToPx(qMax(0.0, *left)));
    if (top)
        at.setY(twipsToPx(qMax(0.0, *top)));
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
