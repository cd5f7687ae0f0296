// Slot-row layouts of standard templates and the page view placement, as tables.
#include "model/slotrow.h"

#include <QtTest>

// LEFT1, TOP1, WIDTH1, HEIGHT1 of a template; a size of 0 or less stands for an absent key.
struct TemplateSlotBox {
    // Zero defaults make TemplateSlotBox{} a template with none of the four keys.
    // removingPushesDown turns only positive sizes into a width or height.
    int l = 0, t = 0, w = 0, h = 0;
};
// Registering the struct lets QTest::addColumn and QFETCH carry it through the data table inside a
// QVariant.
Q_DECLARE_METATYPE(TemplateSlotBox)

class TestSlotRow : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the left edges and the shared size expected after layoutImageRow lays out
    // count copies of the 320x240 slot. Counts 1 and 5 expect the cells unchanged. Counts 2 to 4
    // expect narrower cells spread across the row: for 2, lefts 80 and 400 and a width of 270.
    void rowLayouts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("lefts");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1 unchanged") << 1 << QVector<int>{214} << QSize(320, 240);
        QTest::newRow("2") << 2 << QVector<int>{80, 400} << QSize(270, 210);
        QTest::newRow("3") << 3 << QVector<int>{54, 270, 486} << QSize(213, 168);
        QTest::newRow("4") << 4 << QVector<int>{54, 216, 378, 540} << QSize(159, 135);
        QTest::newRow("5 unchanged") << 5 << QVector<int>{214, 214, 214, 214, 214} << QSize(320, 240);
    }
    void rowLayouts()
    {
        QFETCH(int, count);
        QFETCH(QVector<int>, lefts);
        QFETCH(QSize, size);
        // Every cell starts as the single-slot rectangle at 214,208, so the unchanged rows can
        // compare against that rectangle directly.
        QVector<QRect> cells(count, QRect(214, 208, 320, 240));
        cells[0].moveTop(208);
        layoutImageRow(cells);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(cells[i].left(), lefts[i]);
            // The top stays 208 for every count; only the left edges and the size change.
            QCOMPARE(cells[i].top(), 208);
            QCOMPARE(cells[i].size(), size);
        }
    }

    // A third slot shrinks the row; a line 15 pixels under the old row moves to 10 under the
    // new one, body 0 to 20 under it with its bottom edge kept.
    void addingPullsLinesAndBodyUp()
    {
        // The two-slot row ends at 208+210=418.
        SlotRowPage page;
        page.cells = {QRect(80, 208, 270, 210), QRect(400, 208, 270, 210)};
        page.lines = {QRect(40, 433, 673, 1), QRect(40, 106, 673, 3), QRect(40, 900, 673, 1)};
        page.text0Visible = true;
        page.text0 = QRect(54, 468, 645, 220);
        slotRowAdd(page);
        QCOMPARE(page.cells.size(), 3);
        QCOMPARE(page.cells[2], QRect(486, 208, 213, 168));
        const int rowBottom = 208 + 168;
        QCOMPARE(page.lines[0].top(), rowBottom + 10);
        QCOMPARE(page.lines[1].top(), 106);    // above the row
        QCOMPARE(page.lines[2].top(), 900);    // below body 0
        // Body 0 moves from 468 up to 376+20=396. It grows to 292 high, so its bottom stays at
        // 688.
        QCOMPARE(page.text0.top(), rowBottom + 20);
        QCOMPARE(page.text0.top() + page.text0.height(), 468 + 220);
    }

    void hiddenBodyMovesNothing()
    {
        SlotRowPage page;
        page.cells = {QRect(80, 208, 270, 210), QRect(400, 208, 270, 210)};
        page.lines = {QRect(40, 433, 673, 1)};
        page.text0 = QRect(54, 468, 645, 220);
        SlotRowPage removed = page;
        slotRowAdd(page);
        QCOMPARE(page.lines[0].top(), 433);
        QCOMPARE(page.text0, QRect(54, 468, 645, 220));
        // Removing from two slots leaves only the template slot passed here.
        slotRowRemoveLast(removed, TemplateSlot{214, 208, 320, 240});
        QCOMPARE(removed.lines[0].top(), 433);
        QCOMPARE(removed.cells[0], QRect(214, 208, 320, 240));
    }

    void removingPushesDown_data()
    {
        QTest::addColumn<QVector<QRect>>("cells");
        QTest::addColumn<TemplateSlotBox>("single");
        QTest::addColumn<QVector<QRect>>("after");
        QTest::addColumn<int>("lineTop");
        QTest::addColumn<int>("bodyTop");

        const QVector<QRect> three = {QRect(54, 208, 213, 168), QRect(270, 208, 213, 168), QRect(486, 208, 213, 168)};
        const QVector<QRect> two = {QRect(80, 208, 270, 210), QRect(400, 208, 270, 210)};
        QTest::newRow("three to two") << three << TemplateSlotBox{}
                                      << QVector<QRect>{QRect(80, 208, 270, 210), QRect(400, 208, 270, 210)}
                                      << 208 + 210 + 10 << 208 + 210 + 20;
        QTest::newRow("two to the template's slot") << two << TemplateSlotBox{214, 208, 320, 240}
                                                    << QVector<QRect>{QRect(214, 208, 320, 240)}
                                                    << 208 + 240 + 10 << 208 + 240 + 20;
        // Absent LEFT1/TOP1 read -1; absent sizes leave the slot's size.
        QTest::newRow("template without keys") << two << TemplateSlotBox{-1, -1, -1, -1}
                                               << QVector<QRect>{QRect(-1, -1, 270, 210)}
                                               << 386 << 396;
    }
    void removingPushesDown()
    {
        QFETCH(QVector<QRect>, cells);
        QFETCH(TemplateSlotBox, single);
        QFETCH(QVector<QRect>, after);
        QFETCH(int, lineTop);
        QFETCH(int, bodyTop);
        SlotRowPage page;
        page.cells = cells;
        page.lines = {QRect(40, 386, 673, 1)};   // 10 under a row of 168
        page.text0Visible = true;
        // Body 0 starts 20 under a row of 168 (208+168+20=396) and ends at 688. The check at the
        // end keeps that bottom edge.
        page.text0 = QRect(54, 396, 645, 292);
        const int bottom = 396 + 292;
        // Only positive sizes become values, so a box of -1 or 0 leaves width and height as
        // std::nullopt.
        TemplateSlot t{single.l, single.t, std::nullopt, std::nullopt};
        if (single.w > 0) t.width = single.w;
        if (single.h > 0) t.height = single.h;
        slotRowRemoveLast(page, t);
        QCOMPARE(page.cells, after);
        QCOMPARE(page.lines[0].top(), lineTop);
        QCOMPARE(page.text0.top(), bodyTop);
        QCOMPARE(page.text0.top() + page.text0.height(), bottom);
    }

    // With the page 753 wide, a 1000-wide window expects the viewport at left 123 with no
    // horizontal bar. A 600-wide window expects left 0 with the bar shown.
    void pageView_data()
    {
        QTest::addColumn<QSize>("inner");
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("hsVisible");
        QTest::newRow("wide") << QSize(1000, 700) << 123 << false;
        QTest::newRow("narrow") << QSize(600, 700) << 0 << true;
    }
    void pageView()
    {
        QFETCH(QSize, inner);
        QFETCH(int, left);
        QFETCH(bool, hsVisible);
        const QSize page(753, 1097);
        const PageViewGeometry g = pageViewGeometry(inner, page, 17, 17);
        QCOMPARE(g.viewport.left(), left);
        // The vertical bar ends flush with the window's right edge.
        QCOMPARE(g.viewport.left() + g.vs.left() + g.vs.width(), inner.width());
        QCOMPARE(g.vs.height(), inner.height());
        QCOMPARE(g.hsVisible, hsVisible);
        if (hsVisible) {
            // At the maximum the page's right edge meets the vertical bar.
            QCOMPARE(page.width() - g.hsMax, g.vs.left());
            QCOMPARE(page.height() - g.vsMax, g.hs.top());
        } else {
            // Without the horizontal bar, the vertical range is the page height less the window
            // height: 1097-700=397.
            QCOMPARE(g.vsMax, page.height() - inner.height());
        }
        // Taller than the page: nothing to scroll.
        QCOMPARE(pageViewGeometry(QSize(1000, 1500), page, 17, 17).vsMax, 0);
    }
};

// QTEST_APPLESS_MAIN runs these tests without creating an application object.
QTEST_APPLESS_MAIN(TestSlotRow)
#include "tst_slotrow.moc"
