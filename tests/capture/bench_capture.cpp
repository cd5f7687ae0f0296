// Capture request to JPEG on disk and thumbnail painted, on the test source at the capture
// card's default size (768 × 576) and at 1920 × 1080, timed in turn with the fastest plain way
// to the same file: TurboJPEG encoding the same frame (quality 75, 4:2:0, one handle and
// buffer kept) and writing it aside and renaming it, as every stored file is written. Then the
// memory each still costs in the grid.
#include "capture/capturewindow.h"
#include "common/bench.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "platform/ini.h"
#include "platform/video/videosource.h"

#include <QLabel>
#include <QScopeGuard>
#include <QtTest>
#include <cstdio>
#include <turbojpeg.h>

class BenchCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captureAgainstRawEncode_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("768x576") << QSize(768, 576);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void captureAgainstRawEncode()
    {
        ES_BENCH_ONLY();
        QFETCH(QSize, size);
        StationFixture station(false);
        QVERIFY(station.isValid());
        const QString dir = station.path(QStringLiteral("bench/image/"));
        QVERIFY(QDir().mkpath(dir));
        placeStills(currentDocument(), dir);
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        ini_write(QStringLiteral("视频设置"), QStringLiteral("width"), QString::number(size.width()), setIniPath());
        ini_write(QStringLiteral("视频设置"), QStringLiteral("height"), QString::number(size.height()), setIniPath());
        appState().g_video_interface = QStringLiteral("sdk");
        std::unique_ptr<CaptureWindow> cw(createCaptureWindow(QStringLiteral("sdk")));
        stationWindows().g_capture_window = cw.get();
        cw->form_load();
        QVERIFY(cw->video()->waitForFrame(3000));
        QCOMPARE(cw->video()->latestFrame().size(), size);
        w_imglist *list = w_imglist::instance();
        list->resize(300, 600);
        list->show();
        list->grid->CreateThumbs(dir);

        // The capture ends when the operator sees it: whatever of the image list it left to draw
        // (the new thumbnail, a scroll bar, a count) drawn, not in a later round.
        auto capture = [&] {
            return bench::elapsedMs([&] {
                QVERIFY(cw->cap_image());
                QCoreApplication::sendPostedEvents(list, QEvent::UpdateRequest);
            });
        };
        const QImage frame = cw->video()->latestFrame();
        // Its own folder: the station's next still number comes from the files in its folder.
        const QString rawDir = station.path(QStringLiteral("bench/raw/"));
        QVERIFY(QDir().mkpath(rawDir));
        QCOMPARE(frame.format(), QImage::Format_RGB32);
        tjhandle tj = tjInitCompress();
        QVERIFY(tj);
        unsigned char *jpeg = tjAlloc(int(tjBufSize(frame.width(), frame.height(), TJSAMP_420)));
        const auto freeEncoder = qScopeGuard([&] {
            tjFree(jpeg);
            tjDestroy(tj);
        });
        // A 32-bit pixel 0xAARRGGBB as it lies in memory.
        const int pixels = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
        int n = 0;
        auto raw = [&] {
            return bench::elapsedMs([&] {
                unsigned long size = tjBufSize(frame.width(), frame.height(), TJSAMP_420);
                QCOMPARE(tjCompress2(tj, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(),
                                     pixels, &jpeg, &size, TJSAMP_420, 75, TJFLAG_NOREALLOC),
                         0);
                // Written aside and renamed, as every stored file is.
                const QByteArray aside = QFile::encodeName(rawDir + QStringLiteral(".raw.tmp"));
                FILE *f = std::fopen(aside.constData(), "wb");
                QVERIFY(f);
                const bool written = std::fwrite(jpeg, 1, size, f) == size;
                QVERIFY(std::fclose(f) == 0 && written);
                const QByteArray name = QFile::encodeName(rawDir + QStringLiteral("%1.bmp").arg(n++));
                QVERIFY(std::rename(aside.constData(), name.constData()) == 0);
            });
        };
        const bench::Pairs p = bench::alternate(bench::kPairs, capture, raw, 3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFileInfo::exists(dir + list->grid->fileName(list->grid->count() - 1)));
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        bench::ratioResult(QStringLiteral("capture to JPEG and thumbnail, ") + tag, p, QStringLiteral("capture"),
                           QStringLiteral("TurboJPEG encode, write aside, rename"), 1.3);

        // A capture must not cost more for the stills already taken: the same pairs with 1,250
        // stills in the examination and its image list, the ratio to the raw way set beside the
        // one above (the raw way's cost does not depend on the stills; it carries the load).
        {
            const QString first = dir + list->grid->fileName(0);
            for (int i = list->grid->count(); i < 1250; ++i)
                QVERIFY(QFile::copy(first, dir + QStringLiteral("%1.bmp").arg(i)));
            list->grid->clear_image();
            list->grid->CreateThumbs(dir);
            QCOMPARE(list->grid->count(), 1250);
            const bench::Pairs many = bench::alternate(bench::kPairs, capture, raw, 3);
            const double ratio = p.ratioMedian() > 0 ? many.ratioMedian() / p.ratioMedian() : 0;
            bench::result(QStringLiteral("capture with 1,250 stills taken, ") + tag,
                          QStringLiteral("ratio to the raw way %1x (capture %2 ms)")
                              .arg(many.ratioMedian(), 0, 'f', 2)
                              .arg(many.medianA(), 0, 'f', 2),
                          QStringLiteral("%1x with %2 stills (capture %3 ms)")
                              .arg(p.ratioMedian(), 0, 'f', 2)
                              .arg(bench::kPairs + 3)
                              .arg(p.medianA(), 0, 'f', 2),
                          QStringLiteral("<= 1.2x the ratio with few stills (%1x)").arg(ratio, 0, 'f', 2), ratio <= 1.2);
        }

        // Memory per still: what the grid holds, and what the process grows by over 50 more.
        const qint64 before = bench::rssKb();
        for (int i = 0; i < 50; ++i)
            capture();
        const qint64 grown = bench::rssKb() - before;
        qint64 held = 0;
        for (const QLabel *t : std::as_const(list->grid->img_image))
            held += qint64(t->pixmap().width()) * t->pixmap().height() * t->pixmap().depth() / 8;
        const double perStill = double(held) / 1024 / list->grid->count();
        bench::result(QStringLiteral("memory per still in the grid, ") + tag,
                      QStringLiteral("%1 KB held").arg(perStill, 0, 'f', 1),
                      QStringLiteral("process growth %1 KB per still over 50").arg(grown / 50.0, 0, 'f', 1),
                      QStringLiteral("< 200 KB"), perStill < 200 && grown / 50.0 < 200);
        list->grid->clear_image();
        stationWindows().g_capture_window = nullptr;
    }
};

QTEST_MAIN(BenchCapture)
#include "bench_capture.moc"
