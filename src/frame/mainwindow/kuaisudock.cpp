#include "frame/mainwindow/kuaisudock.h"

#include "cases/w_kuaisu.h"
#include "frame/mainwindow/dockhost.h"
#include "model/appstate.h"
#include "platform/ini.h"
#include "printing/reportprint.h"
#include "report/editor.h"
#include "report/reportdocs.h"

void dockQuickSearch(DockHost *dock, int widthTwips)
{
    w_kuaisu *pane = w_kuaisu::instance();
    dock->add(QStringLiteral("w_kuaisu"), pane, true, widthTwips);
    pane->setBarcodeShown(ini_read(QStringLiteral("tm"), QStringLiteral("value"), setIniPath()) != QLatin1String("-1"));

    // Hooks a caller has set already (a test) are kept.
    // The barcode switch of every report printer is the visibility of the pane's barcode button.
    if (!barcodeOptionSource()) {
        barcodeOptionSource() = [] {
            if (const w_kuaisu *k = w_kuaisu::loaded())
                return k->barcodeShown();
            return ini_read(QStringLiteral("tm"), QStringLiteral("value"), setIniPath()) != QLatin1String("-1");
        };
    }
    if (!reportdocs::docHooks().refreshQuickSearch) {
        reportdocs::docHooks().refreshQuickSearch = [] {
            if (w_kuaisu *k = w_kuaisu::loaded())
                k->refkuai();
        };
    }
    if (!editorHooks().quickSearchValue) {
        editorHooks().quickSearchValue = [](const QString &column, const QString &value) {
            if (w_kuaisu *k = w_kuaisu::loaded())
                k->takeFieldValue(column, value);
        };
    }
}
