/*
 * Docks the quick-search pane at the left and sets its barcode switch from set.ini.
 */
#include "frame/mainwindow/kuaisudock.h"

#include "cases/w_kuaisu.h"
#include "frame/mainwindow/dockhost.h"
#include "model/appstate.h"
#include "platform/ini.h"

void dockQuickSearch(DockHost *dock, int widthTwips)
{
    w_kuaisu *pane = w_kuaisu::instance();
    dock->add(QStringLiteral("w_kuaisu"), pane, true, widthTwips);
    // Only the exact value -1 hides the barcode.
    pane->setBarcodeShown(ini_read(QStringLiteral("tm"), QStringLiteral("value"), setIniPath()) != QLatin1String("-1"));
}
