// The live-video layer on GStreamer's test source: frames of the asked size and content reach
// the GUI thread, a missing device is refused, and a recording plays back.
#include "platform/video/videosource.h"

#include "common/clipdecode.h"
#include "common/cliprecording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Decodes a clip to the end and counts its frames; -1 when it cannot be played.
int decodedFrames(const QString &path, QSize *size = nullptr)
{
    const clipdecode::Played played = clipdecode::play(path);
    if (size)
        *size = played.size;
    return played.count();
}

} // namespace

class TestVideo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(VideoSource::initGStreamer()); }

    void testSourceDeliversFrames_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("topLeft");
        QTest::newRow("red") << "red" << QSize(320, 240) << qRgb(255, 0, 0);
        QTest::newRow("smpte") << "smpte" << QSize(768, 576) << qRgb(255, 255, 255);
    }
    void testSourceDeliversFrames()
    {
        QFETCH(QString, pattern);
        QFETCH(QSize, size);
        QFETCH(QRgb, topLeft);
        VideoSource src;
        QSignalSpy sizes(&src, &VideoSource::nativeSizeChanged);
        VideoSource::Options o;
        o.device = QStringLiteral("test");
        o.size = size;
        o.testPattern = pattern;
        QVERIFY2(src.open(o), qPrintable(src.lastError()));
        QVERIFY(src.waitForFrame(3000));
        QCOMPARE(src.nativeSize(), size);
        QCOMPARE(sizes.count(), 1);
        const QImage f = src.latestFrame();
        QCOMPARE(f.size(), size);
        const QColor c = f.pixelColor(5, 5);
        QVERIFY2(qAbs(c.red() - qRed(topLeft)) <= 3 && qAbs(c.green() - qGreen(topLeft)) <= 3
                     && qAbs(c.blue() - qBlue(topLeft)) <= 3,
                 qPrintable(c.name()));
        // Frames keep coming, and only the newest is kept.
        QVERIFY(src.waitForFrame(3000));
        src.close();
        QVERIFY(!src.isOpen());
        QVERIFY(src.latestFrame().isNull());     // no stale frame once the stream is gone
    }

    void dateOverlayIsDrawn()
    {
        GstElementFactory *f = gst_element_factory_find("clockoverlay");
        if (!f)
            QSKIP("the text overlay plugin is not installed");
        gst_object_unref(f);
        auto litPixels = [](bool overlay) {
            VideoSource src;
            VideoSource::Options o;
            o.device = QStringLiteral("test");
            o.size = QSize(320, 240);
            o.testPattern = QStringLiteral("black");
            o.dateOverlay = overlay;
            o.datePos = QPoint(10, 10);
            if (!src.open(o) || !src.waitForFrame(3000))
                return -1;
            const QImage f = src.latestFrame();
            int lit = 0;
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 200; ++x)
                    lit += qGray(f.pixel(x, y)) > 128;
            return lit;
        };
        QCOMPARE(litPixels(false), 0);
        QVERIFY(litPixels(true) > 50);
    }

    void missingDeviceIsRefused()
    {
        VideoSource src;
        VideoSource::Options o;
        o.device = QStringLiteral("/dev/video-none-here");
        QVERIFY(!src.open(o));
        QVERIFY(!src.lastError().isEmpty());
        QVERIFY(src.nativeSize().isEmpty());
        QCOMPARE(VideoSource::deviceFromSetting(QStringLiteral("/dev/video3")), QStringLiteral("/dev/video3"));
        const QString fallback = QFileInfo::exists(QStringLiteral("/dev/video0")) ? QStringLiteral("/dev/video0")
                                                                                  : QStringLiteral("test");
        QCOMPARE(VideoSource::deviceFromSetting(QStringLiteral("-1")), fallback);
    }

    void recordingPlaysBack_data()
    {
        QTest::addColumn<QString>("encoder");
        const QStringList encoders = VideoSource::availableEncoders();
        if (encoders.isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        for (const QString &e : encoders)
            QTest::newRow(qPrintable(e)) << e;
    }
    void recordingPlaysBack()
    {
        QFETCH(QString, encoder);
        QTemporaryDir dir;
        VideoSource src;
        VideoSource::Options o;
        o.device = QStringLiteral("test");
        o.size = QSize(320, 240);
        QVERIFY(src.open(o));
        QVERIFY(src.waitForFrame(3000));
        src.setEncoder(encoder);
        QCOMPARE(src.encoder(), encoder);
        const QString clip = dir.path() + QStringLiteral("/1.avi");
        QVERIFY2(src.startRecording(clip), qPrintable(src.lastError()));
        QVERIFY(src.isRecording());
        QTRY_VERIFY_WITH_TIMEOUT(src.recordedFrames() >= 50, 20000);
        // Nothing under the clip's name before the recording is complete.
        QVERIFY(!QFileInfo::exists(clip));
        // While the end of the stream is awaited the window goes on: timers and frames run,
        // and a second recording cannot start on top of the finishing one.
        QTimer tick;
        int ticks = 0;
        bool refused = false;
        connect(&tick, &QTimer::timeout, this, [&] {
            if (++ticks == 1)
                refused = !src.startRecording(dir.path() + QStringLiteral("/2.avi"));
        });
        tick.start(0);
        QVERIFY2(src.stopRecording(), qPrintable(src.lastError()));
        tick.stop();
        QVERIFY(ticks > 0);
        QVERIFY(refused);
        QVERIFY(!src.isRecording());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.avi")});
        QSize size;
        // Every frame handed to the recording is in the complete file.
        const int frames = decodedFrames(clip, &size);
        QCOMPARE(frames, src.recordedFrames());
        QCOMPARE(size, QSize(320, 240));
    }

    // A stop whose end of the stream never comes (the muxer stuck, the pipeline taken down
    // without it): the clip is made of what was written, up to its last whole frame, and plays;
    // nothing stays under the hidden name.
    void stopWithoutItsEndKeepsTheClip()
    {
        if (VideoSource::availableEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        QTemporaryDir dir;
        VideoSource src;
        QVERIFY(src.open(cliprecording::testSource()));
        QVERIFY(src.waitForFrame(3000));
        const QString clip = dir.path() + QStringLiteral("/1.avi");
        QVERIFY2(src.startRecording(clip), qPrintable(src.lastError()));
        QTRY_VERIFY_WITH_TIMEOUT(src.recordedFrames() >= 40 && QFileInfo(dir.path() + QStringLiteral("/.1.avi.part")).size() > 2000, 20000);
        VideoSource::setStopWaitForTesting(0);
        const bool stopped = src.stopRecording();
        VideoSource::setStopWaitForTesting(10000);
        QVERIFY2(stopped, qPrintable(src.lastError()));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("1.avi")});
        const int frames = decodedFrames(clip);
        QVERIFY2(frames >= 20 && frames <= src.recordedFrames(), qPrintable(QString::number(frames)));
    }
};

QTEST_MAIN(TestVideo)
#include "tst_video.moc"
