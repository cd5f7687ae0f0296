// Settings as the windows interpret them after the INI reader: window places in set.ini, the
// grid styles of the case browser and the specimen library (manage_bgys.ini, bb_bgys.ini:
// font, colours, column widths, view range and sort), a list style of the case-list printer
// (set_info/prt/*.ini) and the image editor's annotation font and crop frame (image_hint.ini,
// set.ini). Any files apply without a fault, and what a window stores of what it read reads
// back the same: a look, a place or a list style does not drift from one use to the next.
//
// The input is set.ini, manage_bgys.ini, bb_bgys.ini, the list style and image_hint.ini, in
// that order, separated by lines "####".
#include "fuzzsupport.h"

#include "cases/browserplace.h"
#include "cases/caselist.h"
#include "cases/gridstyle.h"
#include "images/editor/w_imghint.h"
#include "model/casequery.h"
#include "platform/gbk.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "templates/windowplace.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>

namespace {

const QString kListStyle = QStringLiteral("set_info/prt/样式.ini");

// The look, widths and list positions a browsing window takes from its style file.
QString gridState(const GridStyle &style)
{
    QStandardItemModel model(2, 6);
    QTableView grid;
    grid.setModel(&model);
    QComboBox sort, view;
    sort.addItems({QStringLiteral("标识号"), QStringLiteral("姓名"), QStringLiteral("报告日期")});
    view.addItems(cases::viewRangeItems());
    style.s_loadgridstyle(&grid);
    style.s_loadcolwidth(&grid);
    style.s_loadview(&sort, &view);
    QStringList out{grid.font().toString(), QString::number(GridStyle::foreColor(&grid)),
                    QString::number(GridStyle::backColor(&grid)), QString::number(sort.currentIndex()),
                    QString::number(view.currentIndex())};
    for (int i = 0; i < model.columnCount(); ++i)
        out << QString::number(grid.columnWidth(i));
    // Stored again, as the window stores it when it closes.
    style.s_savegridstyle(&grid);
    style.s_savecolwidth(&grid);
    style.s_saveview(&sort, &view);
    return out.join(QLatin1Char('|'));
}

// Where a small window and a browsing window are put, stored again as they store it.
QString placeState()
{
    QWidget aid, browser;
    restoreWindowPlace(&aid, QStringLiteral("常用字符位置"));
    cases::loadBrowserPlace(&browser, QStringLiteral("病历管理窗口位置"));
    const QString out = QStringLiteral("%1,%2 %3,%4 %5x%6")
                            .arg(aid.x()).arg(aid.y()).arg(browser.x()).arg(browser.y())
                            .arg(browser.width()).arg(browser.height());
    storeWindowPlace(&aid, QStringLiteral("常用字符位置"));
    cases::saveBrowserPlace(&browser, QStringLiteral("病历管理窗口位置"));
    return out;
}

QString listState(const cases::ListStyle &s)
{
    QStringList out;
    for (const auto &c : s.columns)
        out << (c ? QStringLiteral("=") + *c : QStringLiteral("-"));
    out << (s.title ? QStringLiteral("=") + *s.title : QStringLiteral("-"));
    return out.join(QLatin1Char('|'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QVector<QByteArray> files = fuzz::files(fuzz::bytes(data, size), 5);
    fuzz::put(QStringLiteral("set_info/set.ini"), files[0]);
    fuzz::put(QStringLiteral("set_info/manage_bgys.ini"), files[1]);
    fuzz::put(QStringLiteral("set_info/bb_bgys.ini"), files[2]);
    const QString listStyle = fuzz::put(kListStyle, files[3]);
    fuzz::put(QStringLiteral("set_info/image_hint.ini"), files[4]);

    for (const GridStyle &style : {GridStyle::caseBrowser(), GridStyle::quickSearch(), GridStyle::specimenLibrary()}) {
        gridState(style);
        const QString once = gridState(style);
        fuzz::check(gridState(style) == once, "a grid's stored look changes from one use to the next", once);
    }
    placeState();
    const QString place = placeState();
    fuzz::check(placeState() == place, "a window's stored place changes from one use to the next", place);

    const cases::ListStyle read = cases::readListStyle(listStyle);
    QStringList columns;
    for (const auto &c : read.columns)
        columns << c.value_or(cases::emptyListPlace());
    const QString copy = appPath(QStringLiteral("set_info/prt/copy.ini"));
    if (cases::writeListStyle(copy, columns, read.title.value_or(QString()))) {
        const cases::ListStyle back = cases::readListStyle(copy);
        // Only what GBK holds can be written and read back the same.
        if (std::all_of(std::begin(read.columns), std::end(read.columns),
                        [](const auto &c) { return c.has_value() && gbkCanEncode(*c); })
            && read.title && gbkCanEncode(*read.title))
            fuzz::check(listState(back) == listState(read), "a list style reads back otherwise", listState(read));
    }

    // The image editor reads its crop frame and annotation font when it opens.
    QImage still(32, 24, QImage::Format_RGB32);
    still.fill(Qt::gray);
    delete new w_imghint({appPath(QStringLiteral("image/")), QStringLiteral("1.bmp"), still, false});
    DialogSeam::reset();
    return 0;
}
