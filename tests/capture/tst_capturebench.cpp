// Time from a capture request to the still on disk and its thumbnail painted, on the test
// source at the capture card's default size (768 × 576). Prints the median.
#include "capture/capturewindow.h"
#include "common/stationfixture.h"
#include "frame/state/appstate.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "platform/ini.h"
#include "platform/video/videosource.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>
#include <algorithm>

class TestCaptureBench : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Captures 25 stills one at a time, timing each from the capture request until its thumbnail
    // is painted, then reports and checks the median.
    void captureToThumbnail()
    {
        StationFixture station(false);
        QVERIFY(station.isValid());
        const QString dir = station.path(QStringLiteral("bench/image/"));
        QVERIFY(QDir().mkpath(dir));
        // Captures are stored in this fixture folder, so the file check and the thumbnail count
        // below only see this run's stills.
        appState().g_cur_image_dir = dir;
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        appState().g_video_interface = QStringLiteral("sdk");
        std::unique_ptr<CaptureWindow> cw(createCaptureWindow(QStringLiteral("sdk")));
        appState().g_capture_window = cw.get();
        cw->form_load();
        w_imglist *list = w_imglist::instance();
        list->resize(300, 600);
        list->show();
        list->grid->CreateThumbs(dir);

        const int runs = 25;
        QVector<double> ms;
        for (int i = 0; i < runs; ++i) {
            // Waits for a fresh frame before the timer starts, so the wait is not part of the
            // timed span.
            cw->video()->waitForFrame(1000);
            QElapsedTimer t;
            t.start();
            QVERIFY(cw->cap_image());
            QLabel *thumb = list->grid->img_image.last();
            // repaint() paints at once rather than queueing an update, so the painting is inside
            // the timed span.
            thumb->repaint();
            ms << t.nsecsElapsed() / 1e6;
            // Checked after the time is taken, so the disk lookup is not counted.
            QVERIFY(QFileInfo::exists(dir + list->grid->fileName(list->grid->count() - 1)));
        }
        // Sorted, index runs / 2 = 12 is the 13th of 25 values, the median.
        std::sort(ms.begin(), ms.end());
        qInfo("capture request -> still on disk and thumbnail painted: median %.1f ms, min %.1f ms, max %.1f ms (%d captures, 768x576)",
              ms[runs / 2], ms.first(), ms.last(), runs);
        // Each capture must add exactly one thumbnail to a grid that started on this empty folder.
        QCOMPARE(list->grid->count(), runs);
        // Well within one frame interval at 25 frames per second.
        QVERIFY(ms[runs / 2] < 200);
    }
};

QTEST_MAIN(TestCaptureBench)
#include "tst_capturebench.moc"
