// The zoom viewer: its size modes and stored place, the lens (offscreen grabs compared with the
// picture's pixels), the full-screen view, and the openers (image list, report slot).
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/viewer/stillcanvas.h"
#include "images/viewer/w_zoom.h"
#include "images/viewer/zoomgeometry.h"
#include "images/w_imglist.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Every pixel tells where it stands: red the low byte of x, green the low byte of y, blue the
// high bits of both.
QImage coordinatePicture(int w, int h)
{
    // RGB32 keeps the values exact, so they compare equal to a grab converted to the same format.
    // For example, pixel (300, 5) is red 44, green 5 and blue (1 << 4) | 0 = 16.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8)));
    return img;
}

// The picture is cut into four blocks at w / 2 and h / 2 using integer division: red at top left,
// green at top right, blue at bottom left and yellow at bottom right. For 200 by 100, x of 100 or
// more is the right half and y of 50 or more is the bottom half.
QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // The red fill covers the top-left block, so the loop only paints the other three.
    img.fill(Qt::red);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x >= w / 2 || y >= h / 2)
                img.setPixel(x, y, x >= w / 2 && y < h / 2 ? qRgb(0, 255, 0)
                                   : x < w / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
    return img;
}

// The event carries the local position and the global one mapped from the widget. sendEvent
// delivers it at once, so the widget's handler has run before the next check. The button is the
// one that changes, and buttons are those held after the event; a move with LeftButton held is a
// drag.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Reads the key from the given section of the settings file at setIniPath(), as stored text.
QString zoomSetting(const char *section, const char *key)
{
    return ini_read(QString::fromUtf8(section), QLatin1String(key), setIniPath());
}

} // namespace

// Each test gets a fresh station from init. cleanup deletes any zoom viewer or full-screen view
// still loaded, so the next test starts with loaded() null.
class TestZoom : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;

    // The lens shows source enlarged: the centre of each enlarged pixel is that source pixel.
    static void verifyLensShows(const w_zoom *zoom, const QImage &picture, const QRect &source)
    {
        // The lens is grabbed offscreen and compared at the centre of each enlarged pixel along
        // the diagonal, every seventh source pixel. For example, with a source 80 wide and k = 7,
        // at = int(7.5 * 160 / 80) = 15. A source point outside the picture is expected to show
        // black.
        const QImage lens = zoom->Picture2->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(lens.size(), QSize(160, 160));
        const int s = source.width();
        for (int k = 0; k < s; k += 7) {
            const int at = int((k + 0.5) * 160 / s);
            const QPoint src = source.topLeft() + QPoint(k, k);
            const QRgb want = picture.rect().contains(src) ? picture.pixel(src) : qRgb(0, 0, 0);
            QCOMPARE(QColor(lens.pixel(at, at)).name(), QColor(want).name());
        }
    }

private Q_SLOTS:
    void init()
    {
        resetAppState();
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
    }
    // Both windows are deleted before the station is reset.
    void cleanup()
    {
        if (w_zoom *z = w_zoom::loaded())
            delete z;
        if (w_fullscreen *f = w_fullscreen::loaded())
            delete f;
        m_station.reset();
    }

    // The empty row writes nothing, so the key is missing. Both a missing key and 原始 give true
    // size, 当前 gives the chosen size, and any other text checks neither menu item.
    void modeFromSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("trueSize");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("missing") << "" << true << false;
        QTest::newRow("原始") << "原始" << true << false;
        QTest::newRow("当前") << "当前" << false << true;
        QTest::newRow("other") << "x" << false << false;
    }
    void modeFromSettings()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            ini_write(QStringLiteral("zoom样式"), QStringLiteral("value"), stored, setIniPath());
        w_zoom *zoom = w_zoom::open(coordinatePicture(300, 200), nullptr);
        QTEST(zoom->menu_truesize->isChecked(), "trueSize");
        QTEST(zoom->menu_usenow->isChecked(), "chosen");
        // The lens factor starts at 2 whatever mode is stored.
        QCOMPARE(zoom->lens_factor, 2);
        if (zoom->menu_truesize->isChecked()) {
            // The window fits the picture at its natural size.
            QCOMPARE(zoom->Picture1->size(), QSize(300, 200));
            QVERIFY(zoom->rect().contains(zoom->Picture1->geometry()));
        }
    }

    // Sizes are stored in twips at 15 per pixel here: 6000 by 4500 opens as 400 by 300. After a
    // resize to 500 by 350, closing stores 500 × 15 = 7500 and 350 × 15 = 5250.
    void chosenSizeStretchesAndIsStored()
    {
        ini_write(QStringLiteral("zoom样式"), QStringLiteral("value"), QStringLiteral("当前"), setIniPath());
        ini_write(QStringLiteral("放大大小"), QStringLiteral("width"), QStringLiteral("6000"), setIniPath());
        ini_write(QStringLiteral("放大大小"), QStringLiteral("height"), QStringLiteral("4500"), setIniPath());
        ini_write(QStringLiteral("放大大小"), QStringLiteral("left"), QStringLiteral("9000"), setIniPath());
        w_zoom *zoom = w_zoom::open(quadrants(100, 50), nullptr);
        QCOMPARE(zoom->size(), QSize(400, 300));
        QCOMPARE(zoom->pos().x(), 0);                       // a stored left beyond 8000 twips
        const QSize box = zoom->Picture1->size();
        // The picture is 100 by 50, but the box is larger, so the image has been stretched to fill
        // the box.
        QVERIFY(box.width() > 300 && box.height() > 200);
        QCOMPARE(zoom->Picture1->image().size(), box);      // stretched over the box
        zoom->resize(500, 350);
        QCOMPARE(zoom->Picture1->image().size(), zoom->Picture1->size());
        zoom->close();
        QTRY_VERIFY(!w_zoom::loaded());
        QCOMPARE(zoomSetting("放大大小", "width"), QStringLiteral("7500"));
        QCOMPARE(zoomSetting("放大大小", "height"), QStringLiteral("5250"));

        // True size: a closing stores the place only, the chosen size stays for the captures.
        zoom = w_zoom::open(quadrants(100, 50), nullptr);
        // The click writes 原始 at once and sets Picture1 to the picture's own 100 by 50. A close in
        // this mode leaves the stored 7500 untouched.
        zoom->menu_truesize_Click();
        QCOMPARE(zoomSetting("zoom样式", "value"), QStringLiteral("原始"));
        QCOMPARE(zoom->Picture1->size(), QSize(100, 50));
        zoom->close();
        QTRY_VERIFY(!w_zoom::loaded());
        QCOMPARE(zoomSetting("放大大小", "width"), QStringLiteral("7500"));
    }

    void lensShowsThePartUnderTheCursor_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("move");
        // Each row gives a lens factor, a press point and a move point inside Picture1. In the
        // last row the source runs past the picture's edge, so the lens is expected to show black
        // there.
        QTest::newRow("一倍镜") << 2 << QPoint(200, 150) << QPoint(260, 170);
        QTest::newRow("四倍镜") << 5 << QPoint(100, 90) << QPoint(300, 40);
        QTest::newRow("near the edge") << 3 << QPoint(20, 10) << QPoint(5, 5);
    }
    void lensShowsThePartUnderTheCursor()
    {
        QFETCH(int, factor);
        QFETCH(QPoint, press);
        QFETCH(QPoint, move);
        const QImage picture = coordinatePicture(400, 300);
        w_zoom *zoom = w_zoom::open(picture, nullptr);
        zoom->setLensFactor(factor);
        // No lens is shown before any press.
        QVERIFY(!zoom->Picture2->isVisible());

        sendMouse(zoom->Picture1, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(zoom->Picture2->isVisible());
        // The test expects the same first position for every row, whatever the press point.
        QCOMPARE(zoom->Picture2->pos(), QPoint(196, 154));  // where it first stands
        verifyLensShows(zoom, picture, zoomgeo::lensSourceAtPress(press, factor));

        sendMouse(zoom->Picture1, QEvent::MouseMove, move, Qt::NoButton, Qt::LeftButton);
        // During a drag the lens is centred on the cursor: its top-left corner is Picture1's
        // position plus the cursor position, less half of 160.
        QCOMPARE(zoom->Picture2->pos(), zoom->Picture1->pos() + move - QPoint(80, 80));
        verifyLensShows(zoom, picture, zoomgeo::lensSourceAtMove(move, factor));

        // Leaving the picture hides it; the release hides it too.
        sendMouse(zoom->Picture1, QEvent::MouseMove, QPoint(-3, 40), Qt::NoButton, Qt::LeftButton);
        QVERIFY(!zoom->Picture2->isVisible());
        sendMouse(zoom->Picture1, QEvent::MouseButtonRelease, move, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!zoom->Picture2->isVisible());
    }

    // QTRY_VERIFY keeps processing events while it waits, so a window that is deleted later is
    // still seen as gone.
    void rightPressCloses()
    {
        w_zoom::open(coordinatePicture(50, 50), nullptr);
        sendMouse(w_zoom::loaded()->Picture1, QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton, Qt::RightButton);
        QTRY_VERIFY(!w_zoom::loaded());
        // A second opening replaces the first.
        w_zoom *a = w_zoom::open(coordinatePicture(50, 50), nullptr);
        // The QPointer becomes null when the first viewer is destroyed by the second opening.
        QPointer<w_zoom> first(a);
        w_zoom *b = w_zoom::open(coordinatePicture(60, 60), nullptr);
        QTRY_VERIFY(!first);
        QCOMPARE(w_zoom::loaded(), b);
    }

    // Command1 on the zoom viewer opens the full-screen view.
    void fullScreenFitsItsOwnCopy()
    {
        const QImage picture = quadrants(200, 100);
        w_zoom *zoom = w_zoom::open(picture, nullptr);
        zoom->Command1->click();
        w_fullscreen *full = w_fullscreen::loaded();
        QVERIFY(full);
        QVERIFY(full->isVisible());
        // The zoom viewer goes; the full-screen view keeps its picture.
        zoom->close();
        QTRY_VERIFY(!w_zoom::loaded());

        // The fitted rectangle comes from the window size and the picture size. Image1 must sit
        // exactly there and lie within the window.
        const QRect at = zoomgeo::fullScreenRect(full->size(), picture.size());
        QCOMPARE(full->Image1->geometry(), at);
        QVERIFY(full->rect().contains(at));
        // Sampling at the quarter points of the fitted rectangle lands in the middle of each
        // colour block, clear of any blending at the centre lines.
        const QImage shot = full->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPointF q(at.width() / 4.0, at.height() / 4.0);
        auto sample = [&](double fx, double fy) {
            return QColor(shot.pixel(at.left() + int(at.width() * fx), at.top() + int(at.height() * fy))).name();
        };
        QCOMPARE(sample(0.25, 0.25), QColor(Qt::red).name());
        QCOMPARE(sample(0.75, 0.25), QColor(0, 255, 0).name());
        QCOMPARE(sample(0.25, 0.75), QColor(Qt::blue).name());
        QCOMPARE(sample(0.75, 0.75), QColor(Qt::yellow).name());
        Q_UNUSED(q);
        // The full-screen view's own Command1 closes it.
        full->Command1->click();
        QTRY_VERIFY(!w_fullscreen::loaded());
    }

    // The still is saved as 0.bmp in the examination's image folder. Double-clicking thumbnail 0
    // must open the full 320 by 240 file, parented to the list.
    void imageListOpensTheStill()
    {
        const QString dir = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(dir));
        placeStills(currentDocument(), dir);
        const QImage still = quadrants(320, 240);
        QVERIFY(still.save(dir + QStringLiteral("0.bmp"), "BMP"));
        w_imglist list;
        list.CreateThumbs(dir);
        QTest::mouseDClick(list.img_image[0], Qt::LeftButton);
        w_zoom *zoom = w_zoom::loaded();
        QVERIFY(zoom);
        QCOMPARE(zoom->pic_temp->image().size(), QSize(320, 240));   // the still, not the thumbnail
        QCOMPARE(zoom->parentWidget(), &list);
        // Deleting the viewer makes loaded() null, so the menu path below must open a new one.
        delete zoom;
        appState().g_sel_thumb = 0;
        list.m_zoom->trigger();
        QVERIFY(w_zoom::loaded());
        // The menu action opens the selected thumbnail's still. After the BMP round trip, it is
        // compared pixel for pixel in RGB32.
        QCOMPARE(w_zoom::loaded()->pic_temp->image().convertToFormat(QImage::Format_RGB32), still);
    }

    void reportSlotOpensItsStill()
    {
        // The station is replaced with one built with true before the database is opened.
        m_station = std::make_unique<StationFixture>(true);   // the report window needs the database
        QVERIFY(db_open());
        const QString dir = m_station->path(QStringLiteral("2026-12/7/image/"));
        QVERIFY(QDir().mkpath(dir));
        const QImage still = quadrants(300, 200);
        QVERIFY(still.save(dir + QStringLiteral("3.bmp"), "BMP"));
        placeStills(openedDocument(), dir);
        std::unique_ptr<w_rpt> report(w_rpt::create(QStringLiteral("rpt_open")));
        reportdocs::reportMade(report.get());
        const QImage shown = still.scaled(60, 40);
        // Slot 0 names 3.bmp but shows a 60 by 40 scaled copy. A double-click must open the file's
        // full 300 by 200 pixels instead.
        report->setSlot(0, QStringLiteral("3.bmp"), shown);
        Q_EMIT report->slotDoubleClicked(0);
        QVERIFY(w_zoom::loaded());
        QCOMPARE(w_zoom::loaded()->pic_temp->image().convertToFormat(QImage::Format_RGB32), still);
        delete w_zoom::loaded();
        // A slot without a still's name shows its own picture.
        report->setSlot(0, QString(), shown);
        Q_EMIT report->slotDoubleClicked(0);
        QCOMPARE(w_zoom::loaded()->pic_temp->image().size(), QSize(60, 40));
        delete w_zoom::loaded();
        // The report window is destroyed before the database is closed.
        report.reset();
        db_close();
    }
};

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
