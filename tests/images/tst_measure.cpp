// The measuring arithmetic (angle, distance, path, outline area, result texts), the named
// rulers in rular.ini and the viewer's lens and full-screen geometry, by tables.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "images/editor/measure.h"
#include "images/editor/rulers.h"
#include "images/viewer/zoomgeometry.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QtTest>

using PointList = QList<QPointF>;

// Tests pure measuring and geometry functions through data tables. Only the ruler file tests build
// a station fixture, so that rular.ini lives in its folder.
class TestMeasure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The angle is taken between the lines p1-p2 and p2-p3, and its acute side is reported. For
    // example, with a horizontal first leg and a second leg towards (50, 86.6) at 60 degrees, the
    // result is 60.00°.
    void angle_data()
    {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<QPointF>("p3");
        QTest::addColumn<QString>("text");
        QTest::newRow("right angle") << QPointF(0, 0) << QPointF(100, 0) << QPointF(100, 100) << "90.00°";
        QTest::newRow("legs at 120 degrees") << QPointF(0, 0) << QPointF(100, 0) << QPointF(150, 86.60254) << "60.00°";
        // Both legs lie on one line in the same direction, which gives 0.
        QTest::newRow("collinear") << QPointF(0, 0) << QPointF(50, 50) << QPointF(100, 100) << "0.00°";
        QTest::newRow("vertical first leg") << QPointF(0, 0) << QPointF(0, 100) << QPointF(100, 200) << "45.00°";
        QTest::newRow("vertical second leg") << QPointF(0, 0) << QPointF(100, 100) << QPointF(100, 300) << "45.00°";
        // A falling leg against a vertical one makes an obtuse angle between the lines: its
        // acute side is the one measured, as for two slanted legs.
        QTest::newRow("vertical first leg, falling second") << QPointF(0, 0) << QPointF(0, 100) << QPointF(173.20508, 0)
                                                            << "60.00°";
        QTest::newRow("falling first leg, vertical second") << QPointF(-173.20508, 100) << QPointF(0, 0) << QPointF(0, 100)
                                                            << "60.00°";
        QTest::newRow("both vertical") << QPointF(5, 0) << QPointF(5, 50) << QPointF(5, 90) << "0.00°";
        QTest::newRow("acute 30") << QPointF(0, 0) << QPointF(100, 0) << QPointF(13.39746, 50) << "30.00°";
        // Legs of no length give 0.00° rather than a failed text.
        QTest::newRow("same point twice") << QPointF(10, 10) << QPointF(10, 10) << QPointF(10, 10) << "0.00°";
    }
    void angle()
    {
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(QPointF, p3);
        QFETCH(QString, text);
        // angleText formats two decimals followed by a degree sign.
        QCOMPARE(measure::angleText(measure::angleDegrees(p1, p2, p3)), text);
    }

    // The distance is the Euclidean length times the scale. (0,0) to (30,40) is 50 pixels, and 50
    // × 10/123.45 = 4.050 shows as 4.05, while 50 × 10/123 = 4.065 shows as 4.07, so the ruler's
    // decimals change the result.
    void distance_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        QTest::newRow("pixels") << QPointF(0, 0) << QPointF(30, 40) << 1.0 << "50.00";
        QTest::newRow("ruler 10 / 123.45") << QPointF(0, 0) << QPointF(30, 40) << 10 / 123.45 << "4.05";
        QTest::newRow("ruler 10 / 123") << QPointF(0, 0) << QPointF(30, 40) << 10 / 123.0 << "4.07";
        QTest::newRow("no length") << QPointF(7, 7) << QPointF(7, 7) << 1.0 << "0.00";
    }
    void distance()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(double, scale);
        QFETCH(QString, text);
        QCOMPARE(measure::fixed2(measure::distance(a, b, scale)), text);
    }

    // fixed2 gives two decimals, rounding halves away from zero (2.345 becomes 2.35 and -1.005
    // becomes -1.01). It keeps the leading zero and writes no thousands separator.
    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("two");
        QTest::newRow("half away from zero") << 2.345 << "2.35";
        QTest::newRow("small") << 0.004 << "0.00";
        QTest::newRow("integer digit kept") << 0.5 << "0.50";
        QTest::newRow("no thousands separator") << 1234567.891 << "1234567.89";
        QTest::newRow("negative") << -1.005 << "-1.01";
    }
    void formats()
    {
        QFETCH(double, value);
        QTEST(measure::fixed2(value), "two");
    }

    // The path sums its segments without closing back to the start, so the square gives 300 and
    // the triangle 30 + 40 = 70. The outline closes back to the start and gives the same area for
    // either winding.
    void pathAndArea_data()
    {
        QTest::addColumn<PointList>("points");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("length");
        QTest::addColumn<QString>("area");
        QTest::newRow("square clockwise")
            << PointList{{10, 10}, {110, 10}, {110, 110}, {10, 110}} << 1.0 << "300.00" << "10000.00";
        QTest::newRow("square the other way")
            << PointList{{10, 10}, {10, 110}, {110, 110}, {110, 10}} << 1.0 << "300.00" << "10000.00";
        // Lengths scale by the factor and areas by its square: 0.5 gives 150 and 100 × 100 × 0.25
        // = 2500.
        QTest::newRow("scaled by a half")
            << PointList{{10, 10}, {110, 10}, {110, 110}, {10, 110}} << 0.5 << "150.00" << "2500.00";
        QTest::newRow("triangle") << PointList{{0, 0}, {30, 0}, {30, 40}} << 1.0 << "70.00" << "600.00";
        // Fractional areas are no longer rounded to whole units at every step.
        QTest::newRow("small triangle") << PointList{{0, 0}, {1, 0}, {1, 1}} << 1.0 << "2.00" << "0.50";
        // A single point makes neither a length nor an area.
        QTest::newRow("press and release only") << PointList{{40, 40}} << 1.0 << "0.00" << "0.00";
    }
    void pathAndArea()
    {
        QFETCH(PointList, points);
        QFETCH(double, scale);
        QFETCH(QString, length);
        QFETCH(QString, area);
        measure::PathLength path;
        measure::OutlineArea outline;
        // Both measures start at the first point. Each further point adds one segment, and the
        // scale is passed with every step.
        path.start(points.first());
        outline.start(points.first());
        for (int i = 1; i < points.size(); ++i) {
            path.lineTo(points[i], scale);
            outline.lineTo(points[i], scale);
        }
        // close adds the edge back to the start point, scaled like the others.
        outline.close(scale);
        QCOMPARE(measure::fixed2(path.length()), length);
        QCOMPARE(measure::fixed2(outline.area()), area);
    }

    void longPathKeepsItsFractions()
    {
        // A thousand steps of 0.0004 units each: rounding every step to three decimals lost them all.
        measure::PathLength path;
        path.start(QPointF(0, 0));
        // Each step is one pixel along x, so the exact total is 1000 × 0.0004 = 0.4.
        for (int i = 1; i <= 1000; ++i)
            path.lineTo(QPointF(i, 0), 0.0004);
        QCOMPARE(measure::fixed2(path.length()), QStringLiteral("0.40"));
    }

    // The scale is real divided by display. A zero or negative display, or a zero real, is
    // refused.
    void rulerScale_data()
    {
        QTest::addColumn<double>("display");
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("taken");
        QTest::newRow("decimals kept") << 123.45 << 10.0 << true;
        QTest::newRow("real below one") << 100.0 << 0.5 << true;
        QTest::newRow("display 0") << 0.0 << 10.0 << false;
        QTest::newRow("real 0") << 100.0 << 0.0 << false;
        QTest::newRow("negative") << -5.0 << 10.0 << false;
    }
    void rulerScale()
    {
        QFETCH(double, display);
        QFETCH(double, real);
        QFETCH(bool, taken);
        // The -1 start value shows that a refused ruler leaves the output unwritten.
        double scale = -1;
        QCOMPARE(measure::rulerScale(display, real, &scale), taken);
        if (taken)
            QCOMPARE(scale, real / display);
        else
            QCOMPARE(scale, -1.0);
    }

    // An entry reads name←→display/real. The name is everything before the arrow, so a slash
    // inside it stays part of the name. Blanks around the numbers are accepted.
    void rulerEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("display");
        QTest::addColumn<double>("real");
        QTest::newRow("plain") << "胃镜←→123.45/10" << true << "胃镜" << 123.45 << 10.0;
        QTest::newRow("blanks") << "a←→ 80 / 2.5 " << true << "a" << 80.0 << 2.5;
        QTest::newRow("slash in the name") << "1/2←→40/1" << true << "1/2" << 40.0 << 1.0;
        QTest::newRow("no arrow") << "a 40/1" << false << "" << 0.0 << 0.0;
        QTest::newRow("no slash") << "a←→40" << false << "" << 0.0 << 0.0;
        QTest::newRow("display 0") << "a←→0/10" << false << "" << 0.0 << 0.0;
        QTest::newRow("real not a number") << "a←→40/x" << false << "" << 0.0 << 0.0;
        QTest::newRow("empty") << "" << false << "" << 0.0 << 0.0;
    }
    void rulerEntries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, valid);
        Ruler r;
        QCOMPARE(rulers::parseEntry(entry, &r), valid);
        if (!valid)
            return;
        QTEST(r.name, "name");
        QTEST(r.display, "display");
        QTEST(r.real, "real");
        // entryText rebuilds the entry from the text forms of the numbers, so apart from blanks it
        // matches the input, and 123.45 is written back as given.
        QCOMPARE(rulers::entryText(r.name, r.displayText, r.realText).remove(QLatin1Char(' ')),
                 QString(entry).remove(QLatin1Char(' ')));
    }

    // Count holds the index of the last entry, which is one less than the number of entries, and
    // -1 for none. rular_x and rular_s hold the display and real values of the current ruler.
    void rulerFile()
    {
        StationFixture station(false);
        QVERIFY(station.isValid());
        // The ini path must lie inside the fixture's folder, so the test writes only there.
        const QString file = rulers::rularIniPath();
        QVERIFY(file.startsWith(station.dir()));
        auto key = [&](const char *k) { return ini_read(QStringLiteral("rular"), QLatin1String(k), file); };

        // A new file has no rulers and no current ruler.
        QVERIFY(rulers::loadList(file).isEmpty());
        double x = 0, s = 0;
        QVERIFY(!rulers::readCurrent(file, &x, &s));

        const QStringList two{QStringLiteral("甲←→100/5"), QStringLiteral("乙←→123.45/10")};
        QVERIFY(rulers::saveList(two, file));
        QCOMPARE(key("Count"), QStringLiteral("1"));
        QCOMPARE(key("0"), two[0]);
        QCOMPARE(key("1"), two[1]);
        QCOMPARE(key("rular_x"), QStringLiteral("123.45"));     // the last entry is current
        QCOMPARE(key("rular_s"), QStringLiteral("10"));
        QCOMPARE(rulers::loadList(file), two);
        QVERIFY(rulers::readCurrent(file, &x, &s));
        QCOMPARE(x, 123.45);                                      // decimals kept
        QCOMPARE(s, 10.0);

        // Deleting the last makes the remaining one current; its old key goes.
        QVERIFY(rulers::saveList(two.mid(0, 1), file));
        QCOMPARE(key("Count"), QStringLiteral("0"));
        // The removed key reads as -1, the value ini_read returns here for a key that is gone.
        QCOMPARE(key("1"), QStringLiteral("-1"));
        QCOMPARE(key("rular_x"), QStringLiteral("100"));
        QCOMPARE(key("rular_s"), QStringLiteral("5"));

        // Deleting the only ruler: an empty list, the current values stay.
        QVERIFY(rulers::saveList({}, file));
        QCOMPARE(key("Count"), QStringLiteral("-1"));
        QVERIFY(rulers::loadList(file).isEmpty());
        // An empty list keeps the last current values, so readCurrent still succeeds.
        QVERIFY(rulers::readCurrent(file, &x, &s));
        QCOMPARE(x, 100.0);

        // A current ruler of 0 written by hand is not taken.
        ini_write(QStringLiteral("rular"), QStringLiteral("rular_x"), QStringLiteral("0"), file);
        // readCurrent refuses a display of 0.
        QVERIFY(!rulers::readCurrent(file, &x, &s));
    }

    // Count is read once with its entries; one no operator reaches by adding rulers is a
    // damaged line (2147483647 looped for ever, 100000 took seconds).
    void rulerCount_data()
    {
        // Entries are read by index up to Count, skipping indexes that are missing. A damaged
        // Count such as the largest int or 100000 gives an empty list rather than a long loop.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("entries");
        const QByteArray two = "0=甲←→100/5\r\n1=乙←→50/2\r\n";
        QTest::newRow("as written") << "[rular]\r\nCount=1\r\n" + two << QStringList{"甲←→100/5", "乙←→50/2"};
        QTest::newRow("gaps skipped") << QByteArray("[rular]\r\nCount=9\r\n7=丙←→1/1\r\n") + two
                                      << QStringList{"甲←→100/5", "乙←→50/2", "丙←→1/1"};
        QTest::newRow("largest int") << "[rular]\r\nCount=2147483647\r\n" + two << QStringList{};
        QTest::newRow("100000") << "[rular]\r\nCount=100000\r\n" + two << QStringList{};
    }
    void rulerCount()
    {
        QFETCH(QByteArray, file);
        StationFixture station(false);
        QVERIFY(station.isValid());
        QFile f(rulers::rularIniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is stored GBK-encoded, so the Chinese names are converted with toGbk before
        // writing.
        f.write(toGbk(QString::fromUtf8(file)));
        f.close();
        QTEST(rulers::loadList(rulers::rularIniPath()), "entries");
    }

    // The source square's side is 160 divided by the factor (80, 53, 40, 32). At a press, its
    // corner is the cursor minus the side (100 - 53 = 47). At a move, its corner is the cursor
    // minus half the side (100 - 26 = 74).
    void lens_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QRect>("atPress");
        QTest::addColumn<QRect>("atMove");
        QTest::newRow("一倍镜 doubles") << 2 << QPoint(100, 100) << QRect(20, 20, 80, 80) << QRect(60, 60, 80, 80);
        QTest::newRow("二倍镜") << 3 << QPoint(100, 100) << QRect(47, 47, 53, 53) << QRect(74, 74, 53, 53);
        QTest::newRow("三倍镜") << 4 << QPoint(100, 100) << QRect(60, 60, 40, 40) << QRect(80, 80, 40, 40);
        QTest::newRow("四倍镜 five times") << 5 << QPoint(100, 100) << QRect(68, 68, 32, 32) << QRect(84, 84, 32, 32);
    }
    void lens()
    {
        QFETCH(int, factor);
        QFETCH(QPoint, cursor);
        QTEST(zoomgeo::lensSourceAtPress(cursor, factor), "atPress");
        QTEST(zoomgeo::lensSourceAtMove(cursor, factor), "atMove");
        // With the cursor at (100,100), the lens is placed 20 pixels right of and below the given
        // point: (6,0) becomes (26,20).
        QCOMPARE(zoomgeo::lensPlaceAtMove(QPoint(6, 0), cursor), QPoint(26, 20));
    }

    // Twips convert at 15 per pixel (1500 gives 100, 8000 gives 533). Values below 0 or above 8000
    // give 0.
    void storedPlace_data()
    {
        QTest::addColumn<double>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("negative") << -50.0 << 0;
        QTest::newRow("beyond 8000") << 9000.0 << 0;
        QTest::newRow("8000 stays") << 8000.0 << 533;
        QTest::newRow("plain") << 1500.0 << 100;
    }
    void storedPlace()
    {
        QFETCH(double, twips);
        QTEST(zoomgeo::storedPlace(twips), "pixels");
    }

    // The picture is scaled to fit the screen, keeping its aspect, and centred. For example,
    // 400x100 doubles to 800x200 at y = (600 - 200) / 2 = 200. Small pictures are enlarged, and an
    // empty size gives an empty rectangle.
    void fullScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("wide picture fits across") << QSize(800, 600) << QSize(400, 100) << QRect(0, 200, 800, 200);
        QTest::newRow("tall picture fits down") << QSize(800, 600) << QSize(300, 600) << QRect(250, 0, 300, 600);
        QTest::newRow("enlarged") << QSize(800, 600) << QSize(80, 60) << QRect(0, 0, 800, 600);
        QTest::newRow("no picture") << QSize(800, 600) << QSize() << QRect(0, 0, 0, 0);
    }
    void fullScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QTEST(zoomgeo::fullScreenRect(screen, picture), "rect");
    }
};

// The functions under test need no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMeasure)
#include "tst_measure.moc"
