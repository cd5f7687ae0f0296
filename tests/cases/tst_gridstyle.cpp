// The stored grid look: a round trip through the file, the factory look as stored, the
// defaults of a first start, values the loading stops at, and the palette's colours.
#include "cases/gridstyle.h"
#include "common/stationfixture.h"
#include "platform/dialogs.h"
#include "platform/ini.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <memory>

// Each test gets its own station from init(), so what one test saves never reaches the next.
class TestGridStyle : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    // This is the file GridStyle::caseBrowser() saves to, as the reads in roundTrip and
    // factoryLookStored show; read() looks up one key of one section in it.
    QString file() const { return st->path(QStringLiteral("set_info/manage_bgys.ini")); }
    QString read(const QString &sec, const QString &key) const { return ini_read(sec, key, file()); }

    // The column count goes on the model before the model goes on the view, so the view has n
    // sections whose widths can be set and loaded.
    static void columns(QTableView *grid, QStandardItemModel *model, int n)
    {
        model->setColumnCount(n);
        grid->setModel(model);
    }

private Q_SLOTS:
    // Both stored-look files are removed so every test starts as a first start, whatever an
    // earlier run left in the station.
    void init()
    {
        st = std::make_unique<StationFixture>(false);
        QVERIFY(st->isValid());
        QFile::remove(file());
        QFile::remove(st->path(QStringLiteral("set_info/bb_bgys.ini")));
    }
    void cleanup() { st.reset(); }

    // With nothing stored, loading gives the factory look: 宋体 at 9 points, not bold, fore colour
    // 0, back colour 16777215 (0xFFFFFF, white). Every column comes out 70 wide, even column 1 set
    // to 150 beforehand. The sort list loads at index 0 and the view list at index 7, its last
    // item, and s_loadview still returns true.
    void firstStartDefaults()
    {
        QTableView grid;
        QStandardItemModel model;
        columns(&grid, &model, 3);
        grid.setColumnWidth(1, 150);
        const GridStyle gs = GridStyle::caseBrowser();
        GridStyle::applyFactoryLook(&grid);
        gs.s_loadgridstyle(&grid);
        gs.s_loadcolwidth(&grid);
        QCOMPARE(grid.font().family(), QStringLiteral("宋体"));
        QCOMPARE(grid.font().pointSizeF(), 9.0);
        QVERIFY(!grid.font().bold());
        QCOMPARE(GridStyle::foreColor(&grid), 0);
        QCOMPARE(GridStyle::backColor(&grid), 16777215);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(grid.columnWidth(i), 70);
        QComboBox sort, view;
        sort.addItems({"标识号", "姓名"});
        view.addItems({"0", "1", "2", "3", "4", "5", "6", "7"});
        QVERIFY(gs.s_loadview(&sort, &view));
        QCOMPARE(sort.currentIndex(), 0);
        QCOMPARE(view.currentIndex(), 7);
    }

    // A grid look is saved, then loaded onto a fresh grid. A second window's style is then loaded,
    // and it must not see the saved look.
    void roundTrip()
    {
        QTableView grid;
        QStandardItemModel model;
        columns(&grid, &model, 4);
        QFont f(QStringLiteral("黑体"));
        f.setPointSizeF(10.5);
        f.setBold(true);
        grid.setFont(f);
        // Colours are plain integers in &HBBGGRR order, so red's FF0000 is stored as 255.
        GridStyle::setForeColor(&grid, 255);          // red
        GridStyle::setBackColor(&grid, 12632256);     // light grey
        grid.setColumnWidth(0, 33);
        grid.setColumnWidth(3, 120);
        const GridStyle gs = GridStyle::caseBrowser();
        gs.s_savegridstyle(&grid);
        gs.s_savecolwidth(&grid);
        QComboBox sort, view;
        sort.addItems({"a", "b", "c"});
        view.addItems({"0", "1", "2", "3", "4", "5", "6", "7"});
        sort.setCurrentIndex(2);
        view.setCurrentIndex(5);
        gs.s_saveview(&sort, &view);

        // The size is stored through formatSize (10.5 stays "10.5"), boldness as the text True or
        // False, and both lists as indexes, not item texts.
        QCOMPARE(read(QStringLiteral("表格样式"), QStringLiteral("FONTSIZE")), QStringLiteral("10.5"));
        QCOMPARE(read(QStringLiteral("表格样式"), QStringLiteral("FONTBOLD")), QStringLiteral("True"));
        QCOMPARE(read(QStringLiteral("表格样式"), QStringLiteral("FORECOLOR")), QStringLiteral("255"));
        QCOMPARE(read(QStringLiteral("表格宽度"), QStringLiteral("width3")), QStringLiteral("120"));
        QCOMPARE(read(QStringLiteral("默认查看"), QStringLiteral("value")), QStringLiteral("5"));
        QCOMPARE(read(QStringLiteral("排序"), QStringLiteral("value")), QStringLiteral("2"));

        // A fresh grid with more columns than stored keys.
        QTableView again;
        QStandardItemModel more;
        columns(&again, &more, 6);
        // The factory look goes on first, so any key missing from the file leaves its factory
        // value in place.
        GridStyle::applyFactoryLook(&again);
        gs.s_loadgridstyle(&again);
        gs.s_loadcolwidth(&again);
        QCOMPARE(again.font().family(), QStringLiteral("黑体"));
        QCOMPARE(again.font().pointSizeF(), 10.5);
        QVERIFY(again.font().bold());
        QVERIFY(!again.font().italic());
        QCOMPARE(GridStyle::foreColor(&again), 255);
        QCOMPARE(GridStyle::backColor(&again), 12632256);
        QCOMPARE(again.columnWidth(0), 33);
        QCOMPARE(again.columnWidth(3), 120);
        // Only width0 to width3 were saved from the four-column grid, so the fifth and sixth
        // columns keep the width of 70.
        QCOMPARE(again.columnWidth(5), 70);
        QComboBox s2, v2;
        s2.addItems({"a", "b", "c"});
        v2.addItems({"0", "1", "2", "3", "4", "5", "6", "7"});
        QVERIFY(gs.s_loadview(&s2, &v2));
        QCOMPARE(s2.currentIndex(), 2);
        QCOMPARE(v2.currentIndex(), 5);

        // Each window keeps to its own sections.
        QTableView pane;
        QStandardItemModel pm;
        columns(&pane, &pm, 2);
        GridStyle::applyFactoryLook(&pane);
        // Nothing is stored under quickSearch's sections, so its grid keeps the factory font and
        // width even though caseBrowser saved to the file.
        GridStyle::quickSearch().s_loadgridstyle(&pane);
        GridStyle::quickSearch().s_loadcolwidth(&pane);
        QCOMPARE(pane.font().family(), QStringLiteral("宋体"));
        QCOMPARE(pane.columnWidth(0), 70);
    }

    // The grid is set to 黑体 at 14 points, italic, with a red back colour and column 1 at 200.
    // After 默认 and closing the panel, the file holds the factory values instead, and every width
    // is 70.
    void factoryLookStored()
    {
        QWidget window;
        QTableView *grid = new QTableView(&window);
        QStandardItemModel model;
        columns(grid, &model, 3);
        QFont f(QStringLiteral("黑体"));
        f.setPointSizeF(14);
        f.setItalic(true);
        f.setUnderline(true);
        grid->setFont(f);
        GridStyle::setBackColor(grid, 255);
        grid->setColumnWidth(1, 200);
        // The four point and size pairs place the panel's pieces inside window. The tests here
        // rely only on the buttons and pictures being created.
        GridStylePanel panel(&window, grid, GridStyle::caseBrowser(), {0, 0}, {64, 22}, {0, 30}, {110, 50});
        panel.exbt_bgset->click();
        QVERIFY(!panel.pic_bgys->isHidden());
        panel.exbt_moren->click();
        QVERIFY(grid->font().underline());   // not part of the factory look
        panel.exbt_bgshow->click();
        QVERIFY(panel.pic_bgys->isHidden());
        const QString sec = QStringLiteral("表格样式");
        QCOMPARE(read(sec, QStringLiteral("FONTNAME")), QStringLiteral("宋体"));
        QCOMPARE(read(sec, QStringLiteral("FONTITALIC")), QStringLiteral("False"));
        QCOMPARE(read(sec, QStringLiteral("FONTSIZE")), QStringLiteral("9"));
        QCOMPARE(read(sec, QStringLiteral("FONTBOLD")), QStringLiteral("False"));
        QCOMPARE(read(sec, QStringLiteral("FORECOLOR")), QStringLiteral("0"));
        QCOMPARE(read(sec, QStringLiteral("BACKCOLOR")), QStringLiteral("16777215"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(read(QStringLiteral("表格宽度"), QStringLiteral("width%1").arg(i)), QStringLiteral("70"));

        // Palette: a swatch gives its colour, a separator black, the ground light grey.
        panel.exbt_bgcolor->click();
        QVERIFY(!panel.Pic_color->isHidden());
        // The lambda presses at p and returns the grid's back colour, so each call reads what that
        // one press set.
        auto pick = [&](QPoint p) {
            QTest::mousePress(panel.Pic_color, Qt::LeftButton, {}, p);
            return GridStyle::backColor(grid);
        };
        // Swatches sit 12 pixels apart from (4, 3). So {9, 8} is 5 pixels into the first swatch of
        // the first row, {4 + 11, 3 + 5} is the last pixel of that cell, a separator, and {4 + 144
        // + 5, 3 + 84 + 5} is in column 12 of row 7 counting from 0, past the swatches, on the
        // ground.
        QCOMPARE(pick({4 + 5, 3 + 5}), 0x0000FF);            // FF0000 red as &HBBGGRR
        QCOMPARE(pick({4 + 12 + 5, 3 + 12 + 5}), 0x00F1FF);  // FFF100
        QCOMPARE(pick({4 + 11, 3 + 5}), 0);                  // separator
        QCOMPARE(pick({4 + 12 * 12 + 5, 3 + 7 * 12 + 5}), 12632256);  // after the tenth of row 8
        // Picking a colour leaves the palette open; only the font button below closes it.
        QVERIFY(!panel.Pic_color->isHidden());

        // The font button: a cancelled font dialog and colour dialog leave the look.
        DialogSeam::queueAccept(false);
        DialogSeam::queueAccept(false);
        const QFont before = grid->font();
        panel.exbt_bgfont->click();
        QCOMPARE(grid->font(), before);
        QVERIFY(panel.Pic_color->isHidden());
    }

    // Bad values are written straight into the store of specimenLibrary. Loading must keep the
    // value already on the grid where a value cannot be read, and must show where the loading
    // stops.
    void loadingStopsAtBadValues()
    {
        const GridStyle gs = GridStyle::specimenLibrary();
        const QString f = gs.filePath();
        ini_write(QStringLiteral("表格宽度"), QStringLiteral("width0"), QStringLiteral("40"), f);
        ini_write(QStringLiteral("表格宽度"), QStringLiteral("width1"), QString(), f);
        // width2 is never applied: after the empty width1 the loading stops, so column 2 keeps
        // 112.
        ini_write(QStringLiteral("表格宽度"), QStringLiteral("width2"), QStringLiteral("90"), f);
        ini_write(QStringLiteral("表格样式"), QStringLiteral("FONTSIZE"), QStringLiteral("大"), f);
        ini_write(QStringLiteral("表格样式"), QStringLiteral("FONTBOLD"), QStringLiteral("True"), f);
        // The stored sort index 9 is past the end of a two-item list.
        ini_write(QStringLiteral("排序"), QStringLiteral("value"), QStringLiteral("9"), f);
        ini_write(QStringLiteral("默认查看"), QStringLiteral("value"), QStringLiteral("2"), f);

        QTableView grid;
        QStandardItemModel model;
        columns(&grid, &model, 3);
        grid.setColumnWidth(1, 111);
        grid.setColumnWidth(2, 112);
        GridStyle::applyFactoryLook(&grid);
        gs.s_loadgridstyle(&grid);
        gs.s_loadcolwidth(&grid);
        QCOMPARE(grid.font().pointSizeF(), 9.0);   // not a number: kept
        QVERIFY(grid.font().bold());               // the next key still applies
        QCOMPARE(grid.columnWidth(0), 40);
        QCOMPARE(grid.columnWidth(1), 111);        // empty value ends the loading
        QCOMPARE(grid.columnWidth(2), 112);

        // A sort position beyond the list (a column removed) leaves both lists unselected.
        QComboBox sort, view;
        sort.addItems({"a", "b"});
        view.addItems({"0", "1", "2", "3", "4", "5", "6", "7"});
        // Both lists start unselected, so the -1 that follows shows s_loadview chose nothing, not
        // an earlier choice.
        sort.setCurrentIndex(-1);
        view.setCurrentIndex(-1);
        QVERIFY(!gs.s_loadview(&sort, &view));
        QCOMPARE(sort.currentIndex(), -1);
        QCOMPARE(view.currentIndex(), -1);
        // Stored as the lists stand: nothing chosen is -1, read back as the defaults.
        gs.s_saveview(&sort, &view);
        QCOMPARE(ini_read(QStringLiteral("默认查看"), QStringLiteral("value"), f), QStringLiteral("-1"));
        // A stored -1 reads as never stored: the lists return to index 0 and index 7, and the load
        // succeeds.
        QVERIFY(gs.s_loadview(&sort, &view));
        QCOMPARE(sort.currentIndex(), 0);
        QCOMPARE(view.currentIndex(), 7);
    }

    // A font larger than a page or a column wider than any screen is a damaged entry: read as
    // never stored (the factory look), the loading goes on, and the file is said once.
    void valuesBeyondTheirBounds()
    {
        // The bounds are found one step apart: a size of 823 is refused and 822 is taken, a width
        // of 8193 is refused and 8192 is taken.
        const GridStyle gs = GridStyle::caseBrowser();
        const QString f = gs.filePath();
        const QString widths = gs.names().width;
        ini_write(gs.names().style, QStringLiteral("FONTSIZE"), QStringLiteral("823"), f);
        ini_write(widths, QStringLiteral("width0"), QStringLiteral("8193"), f);
        ini_write(widths, QStringLiteral("width1"), QStringLiteral("8192"), f);
        // 1e300 is a number, but too large for a width, so it falls back to 70 like 8193.
        ini_write(widths, QStringLiteral("width2"), QStringLiteral("1e300"), f);
        ini_write(widths, QStringLiteral("width3"), QStringLiteral("40"), f);

        QTableView grid;
        QStandardItemModel model;
        columns(&grid, &model, 4);
        GridStyle::applyFactoryLook(&grid);
        gs.s_loadgridstyle(&grid);
        gs.s_loadcolwidth(&grid);
        QCOMPARE(grid.font().pointSizeF(), 9.0);
        QCOMPARE(grid.columnWidth(0), 70);
        QCOMPARE(grid.columnWidth(1), 8192);
        QCOMPARE(grid.columnWidth(2), 70);
        QCOMPARE(grid.columnWidth(3), 40);
        // Three bad values in one file give a single message, and the message names the file.
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(f));

        // The same grid takes an in-bounds size on the next load, so the earlier refusal left
        // nothing behind.
        ini_write(gs.names().style, QStringLiteral("FONTSIZE"), QStringLiteral("822"), f);
        gs.s_loadgridstyle(&grid);
        QCOMPARE(grid.font().pointSizeF(), 822.0);
    }

    // formatSize drops a zero fraction and rounds to four decimals (7.12345 gives 7.1235).
    // formatWidth rounds to a whole number (1234567.8 gives 1234568).
    void valueForms()
    {
        QCOMPARE(GridStyle::formatSize(9), QStringLiteral("9"));
        QCOMPARE(GridStyle::formatSize(10.5), QStringLiteral("10.5"));
        QCOMPARE(GridStyle::formatSize(7.12345), QStringLiteral("7.1235"));
        QCOMPARE(GridStyle::formatWidth(70), QStringLiteral("70"));
        QCOMPARE(GridStyle::formatWidth(1234567.8), QStringLiteral("1234568"));
    }
};

// The moc include after it builds the meta-object code that Q_OBJECT needs for a class declared in
// this .cpp file.
QTEST_MAIN(TestGridStyle)
#include "tst_gridstyle.moc"
