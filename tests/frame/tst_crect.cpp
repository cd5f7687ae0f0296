/*
 * Tests CRect, a rectangle held as four edges (Left, Top, Right, Bottom) that may be unordered.
 * Width and height move only the far edges, PtInRect counts the near edges as inside and the far
 * ones as outside, and NormalizeRect puts the edges in order. SetRectToCtrl and SetCtrlToRect
 * carry the edges to and from a widget. For a LineControl, reversal flags keep the direction the
 * line was drawn in through a normalize and a move. Geometry with fractions is rounded to edges,
 * and the screen conversion round trip gives back the same edges.
 */
#include "widgets/crect.h"
#include "widgets/linecontrol.h"

#include <QtTest>
#include <QWidget>

namespace {
// Sets the fields directly, with no ordering, so tests can build unordered rectangles.
CRect rect(int l, int t, int r, int b)
{
    CRect c;
    c.Left = l;
    c.Top = t;
    c.Right = r;
    c.Bottom = b;
    return c;
}
}

class TestCRect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The near edges stay where they are: Right = 10 + 50 = 60 and Bottom = 20 + 5 = 25.
    void widthHeightKeepNearEdge()
    {
        CRect r = rect(10, 20, 0, 0);
        r.setWidth(50);
        r.setHeight(5);
        QCOMPARE(r.Left, 10);
        QCOMPARE(r.Right, 60);
        QCOMPARE(r.Top, 20);
        QCOMPARE(r.Bottom, 25);
        QCOMPARE(r.Width(), 50);
        QCOMPARE(r.Height(), 5);
    }

    // Left and Top are inside and Right and Bottom are outside, so 19.9 is in and 20 is out.
    void ptInRect_data()
    {
        QTest::addColumn<int>("l");
        QTest::addColumn<int>("t");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("b");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<bool>("inside");
        QTest::newRow("top-left corner") << 10 << 10 << 20 << 20 << 10.f << 10.f << true;
        QTest::newRow("right edge") << 10 << 10 << 20 << 20 << 20.f << 15.f << false;
        QTest::newRow("bottom edge") << 10 << 10 << 20 << 20 << 15.f << 20.f << false;
        QTest::newRow("just inside far corner") << 10 << 10 << 20 << 20 << 19.9f << 19.9f << true;
        QTest::newRow("left of it") << 10 << 10 << 20 << 20 << 9.99f << 15.f << false;
        // With Left 20 above Right 10, the point 15 lies between the edges but is not inside.
        QTest::newRow("unordered x") << 20 << 10 << 10 << 20 << 15.f << 15.f << false;
        QTest::newRow("unordered y") << 10 << 20 << 20 << 10 << 15.f << 15.f << false;
    }
    void ptInRect()
    {
        QFETCH(int, l);
        QFETCH(int, t);
        QFETCH(int, r);
        QFETCH(int, b);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(bool, inside);
        QCOMPARE(rect(l, t, r, b).PtInRect(x, y), inside);
    }

    // Edges are swapped into order: (30,40,10,20) becomes (10,20,30,40).
    void normalize()
    {
        CRect r = rect(30, 40, 10, 20);
        r.NormalizeRect();
        QCOMPARE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)),
                 QRect(QPoint(10, 20), QPoint(30, 40)));
    }

    // A line drawn from (100,50) to (20,10) reverses both axes. The flags outlive NormalizeRect,
    // so SetCtrlToRect draws the line in its first direction again.
    void lineKeepsDrawnDirection()
    {
        QWidget host;
        auto *line = new LineControl(100, 50, 20, 10, &host);
        CRect r;
        r.SetRectToCtrl(line);
        QCOMPARE(r.reversalFlags(), quint16(CRect::ReversedX | CRect::ReversedY));
        QCOMPARE(r.Left, 100);
        QCOMPARE(r.Right, 20);
        r.NormalizeRect();
        r.SetCtrlToRect(line);
        QCOMPARE(line->line(), QLineF(100, 50, 20, 10));
        QCOMPARE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)),
                 QRect(QPoint(20, 10), QPoint(100, 50)));
        // The widget covers the whole line.
        QVERIFY(line->geometry().contains(QPoint(20, 10)));
        QVERIFY(line->geometry().contains(QPoint(100, 50)));
    }

    // Only x is reversed. Shifting the ordered edges by 10 gives 11..15, drawn back as (15,0) to
    // (11,8).
    void lineMovedKeepsDirection()
    {
        QWidget host;
        auto *line = new LineControl(5, 0, 1, 8, &host);   // drawn right to left, downwards
        CRect r;
        r.SetRectToCtrl(line);
        QCOMPARE(r.reversalFlags(), quint16(CRect::ReversedX));
        r.NormalizeRect();
        r.Left += 10;
        r.Right += 10;
        r.SetCtrlToRect(line);
        QCOMPARE(line->line(), QLineF(15, 0, 11, 8));
    }

    // The right edge is x plus width summed before rounding: 10.5 + 10.5 = 21, where rounding each
    // first would give 20. Halves round to even: 2.5 becomes 2, 3.5 becomes 4, -2.5 becomes -2 and
    // -3.5 becomes -4.
    void rounding_data()
    {
        QTest::addColumn<QRectF>("geometry");
        QTest::addColumn<QRect>("edges");   // left, top, right, bottom as a QRect of points
        QTest::newRow("sum before rounding") << QRectF(10.5, 0, 10.5, 0)
                                             << QRect(QPoint(10, 0), QPoint(21, 0));
        QTest::newRow("halves to even") << QRectF(2.5, 3.5, 0, 0)
                                        << QRect(QPoint(2, 4), QPoint(2, 4));
        QTest::newRow("negative halves") << QRectF(-2.5, -3.5, 0, 0)
                                         << QRect(QPoint(-2, -4), QPoint(-2, -4));
    }
    void rounding()
    {
        QFETCH(QRectF, geometry);
        QFETCH(QRect, edges);
        CRect r;
        r.SetRectToGeometry(geometry);
        QCOMPARE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)), edges);
    }

    // Right and Bottom are x plus width and y plus height: 12 + 30 = 42 and 7 + 40 = 47. The
    // unordered (50,60,10,20) is ordered to 10..50 and 20..60 before the move, so the widget gets
    // 40 by 40, and u itself is left ordered.
    void controlRoundTripOrdersFirst()
    {
        QWidget host;
        auto *w = new QWidget(&host);
        w->setGeometry(12, 7, 30, 40);
        CRect r;
        r.SetRectToCtrl(w);
        QCOMPARE(r.Right, 42);
        QCOMPARE(r.Bottom, 47);
        CRect u = rect(50, 60, 10, 20);        // unordered: ordered before the move
        u.SetCtrlToRect(w);
        QCOMPARE(w->geometry(), QRect(10, 20, 40, 40));
        QCOMPARE(u.Left, 10);
        QCOMPARE(u.Bottom, 60);
    }

    // Here the conversion only offsets the edges by the box's global origin, and ScreenToTwips
    // takes that offset off again.
    void screenConversionRoundTrip()
    {
        QWidget top;
        top.setGeometry(100, 100, 300, 200);
        auto *box = new QWidget(&top);
        box->setGeometry(20, 30, 100, 100);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        CRect r = rect(1, 2, 11, 12);
        r.TwipsToScreen(nullptr, box);
        const QPoint origin = box->mapToGlobal(QPoint(0, 0));
        QCOMPARE(r.Left, origin.x() + 1);
        QCOMPARE(r.Bottom, origin.y() + 12);
        r.ScreenToTwips(nullptr, box);
        QCOMPARE(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)),
                 QRect(QPoint(1, 2), QPoint(11, 12)));
    }
};

QTEST_MAIN(TestCRect)
#include "tst_crect.moc"
