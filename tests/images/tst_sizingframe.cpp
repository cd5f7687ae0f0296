// The sizing frame, driven through the thumbnail-size dialog by mouse paths.
#include "common/stationfixture.h"
#include "images/sizing/sizingframe.h"
#include "images/sizing/w_imgsize_set.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/ini.h"

#include <QFrame>
#include <QLabel>
#include <QtTest>

namespace {

// Sends a mouse event to target as if the cursor stood at canvasPos of the canvas.
void mouse(QWidget *canvas, QWidget *target, QEvent::Type type, QPoint canvasPos,
           Qt::MouseButton button, Qt::MouseButtons held)
{
    // The point is taken to the screen and back into the target's coordinates, so a path given in
    // canvas coordinates reaches a handle as the same screen spot, as it would while that handle
    // holds the mouse.
    const QPoint global = canvas->mapToGlobal(canvasPos);
    QMouseEvent e(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                  Qt::NoModifier);
    // sendEvent delivers at once to the given widget, so each test chooses which widget gets every
    // event, with no grab or cursor lookup in between.
    QCoreApplication::sendEvent(target, &e);
}

} // namespace

class TestSizingFrame : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // QPointer turns null when the dialog is deleted, which lets the stored-size test wait for the
    // close to unload it.
    QPointer<w_imglist> m_list;
    QPointer<w_imgsize_set> m_dlg;

    // Every path in these tests is in this widget's coordinates.
    QWidget *canvas() const { return m_dlg->pic_videosize; }
    SizingFrame *frame() const { return m_dlg->sizing; }

    // The pressed button is also passed as held, as a real press reports it among the buttons
    // down.
    void press(QWidget *target, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        mouse(canvas(), target, QEvent::MouseButtonPress, at, b, b);
    }
    void moveTo(QWidget *target, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
    {
        mouse(canvas(), target, QEvent::MouseMove, at, Qt::NoButton, held);
    }
    void release(QWidget *target, QPoint at, Qt::MouseButton b = Qt::LeftButton)
    {
        // A release reports no button still held.
        mouse(canvas(), target, QEvent::MouseButtonRelease, at, b, Qt::NoButton);
    }
    // Selects the outline with a click inside it, as the operator must before resizing.
    void selectShape()
    {
        // (40, 40) lies inside the 160 x 142 outline at the canvas origin.
        press(canvas(), {40, 40});
        release(canvas(), {40, 40});
    }
    QString stored(const char *key) const
    {
        return ini_read(QStringLiteral("图片框大小"), QLatin1String(key), setIniPath());
    }

private Q_SLOTS:
    void init()
    {
        resetAppState();
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        // The whole section is removed so that a size written by one test, as the stored-size test
        // writes 40 x abc, cannot change the design size the next test starts from.
        ini_delete(QStringLiteral("图片框大小"), QString(), setIniPath());
        m_list = new w_imglist;
        // The dialog is a child of the list, so deleting the list in cleanup deletes the dialog
        // too.
        m_dlg = new w_imgsize_set(m_list);
        m_dlg->show();
    }
    void cleanup()
    {
        delete m_list;
        m_station.reset();
    }

    void opensWithoutHandlesAtTheDesignSize()
    {
        QCOMPARE(m_dlg->sp_size->geometry(), QRect(0, 0, 160, 142));
        // Eight handles exist from the start but stay hidden until the outline is selected.
        QCOMPARE(frame()->picHandle.size(), 8);
        for (QWidget *h : frame()->picHandle)
            QVERIFY(!h->isVisible());
    }

    void clickInsideShowsHandlesAndStoresTheSize()
    {
        press(canvas(), {40, 40});
        QCOMPARE(frame()->drag_state, int(SizingFrame::Moving));
        moveTo(canvas(), {120, 120});             // moves change nothing here
        release(canvas(), {120, 120});
        QCOMPARE(m_dlg->sp_size->geometry(), QRect(0, 0, 160, 142));
        QCOMPARE(frame()->drag_state, int(SizingFrame::Idle));
        // Each handle's position is its anchor point minus 5 on both axes, clockwise from the top
        // left: the middles are 160 / 2 - 5 = 75 and 142 / 2 - 5 = 66, the far sides 160 - 5 = 155
        // and 142 - 5 = 137.
        const QPoint expected[8] = {{-5, -5}, {75, -5}, {155, -5}, {155, 66},
                                    {155, 137}, {75, 137}, {-5, 137}, {-5, 66}};
        for (int i = 0; i < 8; ++i) {
            QVERIFY(frame()->picHandle[i]->isVisible());
            QCOMPARE(frame()->picHandle[i]->pos(), expected[i]);
        }
        // A click with no resize still writes the current size.
        QCOMPARE(stored("height"), QStringLiteral("142"));
        QCOMPARE(stored("width"), QStringLiteral("160"));
    }

    void pressOutsideDropsTheSelection()
    {
        selectShape();
        // (200, 170) is outside the 160 x 142 outline.
        press(canvas(), {200, 170});
        QVERIFY(!frame()->selected_control);
        QVERIFY(!frame()->picHandle[0]->isVisible());
    }

    void handlePaths_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<QList<QPoint>>("path");
        QTest::addColumn<QRect>("expected");
        // Only the last point of a path decides the size; the first point here is passed over.
        QTest::newRow("bottom-right inwards") << 4 << QList<QPoint>{{120, 100}, {100, 80}} << QRect(0, 0, 100, 80);
        // An edge handle follows one axis only: the y of 10 is ignored and the height stays 142.
        QTest::newRow("right edge") << 3 << QList<QPoint>{{120, 10}} << QRect(0, 0, 120, 142);
        QTest::newRow("bottom edge") << 5 << QList<QPoint>{{10, 60}} << QRect(0, 0, 160, 60);
        // The opposite corner stays at (160, 142), so the width is 160 - 30 = 130 and the height
        // 142 - 20 = 122.
        QTest::newRow("top-left corner") << 0 << QList<QPoint>{{30, 20}} << QRect(30, 20, 130, 122);
        QTest::newRow("top-right corner") << 2 << QList<QPoint>{{100, 40}} << QRect(0, 40, 100, 102);
        QTest::newRow("bottom-left corner") << 6 << QList<QPoint>{{20, 100}} << QRect(20, 0, 140, 100);
        // The left edge dragged to x 200, beyond the right edge at 160, gives a rectangle from 160
        // to 200, 40 wide.
        QTest::newRow("left past the right edge") << 7 << QList<QPoint>{{150, 5}, {200, 70}} << QRect(160, 0, 40, 142);
        // This zero-height rectangle is 160 wide, so isNull() is false and it is not taken for the
        // sentinel below.
        QTest::newRow("top onto the bottom edge") << 1 << QList<QPoint>{{80, 142}} << QRect(0, 142, 160, 0);
        // The cursor is held inside the dialog's window: an empty rectangle stands for its corner.
        QTest::newRow("held inside the window") << 4 << QList<QPoint>{{900, 900}} << QRect();
    }
    void handlePaths()
    {
        QFETCH(int, handle);
        QFETCH(QList<QPoint>, path);
        QFETCH(QRect, expected);
        if (expected.isNull()) {
            // frameGeometry of a top-level dialog is in screen coordinates, so mapping its
            // bottom-right corner gives that corner in canvas coordinates.
            const QPoint corner = canvas()->mapFromGlobal(m_dlg->frameGeometry().bottomRight());
            expected = QRect(QPoint(0, 0), QSize(corner.x(), corner.y()));
        }
        selectShape();
        QWidget *h = frame()->picHandle[handle];
        // A press on a handle starts a resize and hides that handle until the release.
        press(h, h->geometry().center());
        QCOMPARE(frame()->drag_state, int(SizingFrame::Resizing));
        QVERIFY(!h->isVisible());
        for (const QPoint &p : path)
            moveTo(h, p);                          // the press's widget keeps the mouse
        // The band is shown only while the drag lasts.
        QVERIFY(frame()->bandShown());
        release(h, path.last());
        QVERIFY(!frame()->bandShown());
        QCOMPARE(m_dlg->sp_size->geometry(), expected);
        QCOMPARE(stored("width"), QString::number(expected.width()));
        QCOMPARE(stored("height"), QString::number(expected.height()));
        // After the release the selection stays, so the handles are shown again.
        QVERIFY(frame()->picHandle[4]->isVisible());
    }

    void onlyALeftReleaseEndsTheDrag()
    {
        selectShape();
        QWidget *h = frame()->picHandle[4];
        // A right press on a handle also starts a resize, but the right release below does not end
        // it.
        press(h, h->geometry().center(), Qt::RightButton);
        moveTo(canvas(), {90, 70}, Qt::RightButton);
        release(canvas(), {90, 70}, Qt::RightButton);
        QCOMPARE(frame()->drag_state, int(SizingFrame::Resizing));
        QCOMPARE(m_dlg->sp_size->geometry(), QRect(0, 0, 160, 142));
        // The left release ends the drag and takes its own position, 80 x 60, even though the move
        // before it held no button.
        moveTo(canvas(), {80, 60}, Qt::NoButton);
        release(canvas(), {80, 60});
        QCOMPARE(frame()->drag_state, int(SizingFrame::Idle));
        QCOMPARE(m_dlg->sp_size->geometry(), QRect(0, 0, 80, 60));
    }

    void releaseAfterTheSelectionWasClearedEndsCleanly()
    {
        selectShape();
        QWidget *h = frame()->picHandle[4];
        press(h, h->geometry().center(), Qt::RightButton);
        // A left press outside drops the selection while the right-button resize is still under
        // way.
        press(canvas(), {200, 170});               // outside: selection gone mid-drag
        release(canvas(), {200, 170});
        QCOMPARE(frame()->drag_state, int(SizingFrame::Idle));
        QVERIFY(!frame()->bandShown());
        QCOMPARE(m_dlg->sp_size->geometry(), QRect(0, 0, 160, 142));
    }

    void bandInvertsTheCanvas()
    {
        selectShape();
        QWidget *h = frame()->picHandle[4];
        press(h, h->geometry().center());
        moveTo(h, {100, 80});
        const QImage shot = canvas()->grab().toImage();
        // 0xff, 0xff, 0x7f is the background 0x00, 0x00, 0x80 with each channel subtracted from
        // 255; (100, 60) lies on the band's right side at x 100.
        QCOMPARE(QColor(shot.pixel(100, 60)), QColor(0xff, 0xff, 0x7f));   // on the band
        QCOMPARE(QColor(shot.pixel(120, 120)), QColor(0x00, 0x00, 0x80));  // beside it
        release(h, {100, 80});
        QCOMPARE(QColor(canvas()->grab().toImage().pixel(100, 60)), QColor(0x00, 0x00, 0x80));
    }

    void storedSizeOpensAndCloseRebuildsTheList()
    {
        // The values are written before a new dialog is built, because the constructor is what
        // reads them.
        ini_write(QStringLiteral("图片框大小"), QStringLiteral("height"), QStringLiteral("40"), setIniPath());
        ini_write(QStringLiteral("图片框大小"), QStringLiteral("width"), QStringLiteral("abc"), setIniPath());
        delete m_dlg;
        m_dlg = new w_imgsize_set(m_list);
        // The height of 40 is taken; the width "abc" is not a number, so the design width of 160
        // stays.
        QCOMPARE(m_dlg->sp_size->size(), QSize(160, 40));   // not a number: the design width

        const QString dir = m_station->path(QStringLiteral("exam/image/"));
        QDir().mkpath(dir);
        QImage still(8, 8, QImage::Format_RGB32);
        still.fill(Qt::green);
        QVERIFY(still.save(dir + QStringLiteral("0.bmp"), "BMP"));
        // The current document is given the folder with one still, so the list has a thumbnail to
        // rebuild.
        placeStills(currentDocument(), dir);
        m_dlg->show();
        m_dlg->close();
        QTRY_VERIFY(!m_dlg);                                 // unloaded
        QCOMPARE(m_list->img_image.size(), 1);
        // Closing the dialog rebuilt the list's thumbnails at the size set in it.
        QCOMPARE(m_list->img_image[0]->size(), QSize(160, 40));
        QVERIFY(!m_list->img_image[0]->pixmap().isNull());
        // The close writes the width back as 160, replacing "abc".
        QCOMPARE(stored("width"), QStringLiteral("160"));
    }
};

QTEST_MAIN(TestSizingFrame)
#include "tst_sizingframe.moc"
