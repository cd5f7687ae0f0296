// Places and sizes the settings keep for windows, thumbnails and captured pictures: a value
// beyond any screen is a damaged entry, read as if it were never stored and said once; at the
// bound it is taken.
#include "capture/capturepipeline.h"
#include "capture/capturescheme.h"
#include "cases/browserplace.h"
#include "common/stationfixture.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/viewer/w_zoom.h"
#include "images/w_currday.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "templates/windowplace.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Checks that each stored place or size is rejected one step past a bound and taken at the bound.
// For every row, the test first deletes the key to get what the reader makes of an absent entry.
// It then writes the value past the bound and expects that same result from two reads, with one
// message that names the settings file. Last, it writes the value at or inside the bound and
// expects a different result with no message. readPlace turns each reader's result into a
// comparable string.
QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What each reader makes of the settings as they stand.
QString readPlace(const QString &reader)
{
    // Only the clip crop and capture scheme readers use this 640x480 canvas.
    const QRect canvas(0, 0, 640, 480);
    if (reader == QLatin1String("aid window")) {
        QWidget w;
        // Each window reader starts from the same geometry, so a stored value that is ignored
        // gives the same string on every read.
        w.setGeometry(10, 20, 300, 200);
        restoreWindowPlace(&w, QStringLiteral("公式窗口位置"));
        return describe(w.geometry());
    }
    if (reader == QLatin1String("case browser")) {
        QWidget w;
        w.setGeometry(10, 20, 300, 200);
        cases::loadBrowserPlace(&w, QStringLiteral("病历管理窗口位置"));
        return describe(w.geometry());
    }
    if (reader == QLatin1String("pre-capture area")) {
        w_currday *w = w_currday::instance();
        // The stored position is applied by formint after the move to 10,20, so only the position
        // is compared; the string is built before the widget is deleted.
        w->openFromImageList(nullptr);
        w->move(10, 20);
        w->formint();
        const QString place = describe(QRect(w->pos(), QSize()));
        delete w;
        return place;
    }
    if (reader == QLatin1String("zoom viewer")) {
        w_zoom *zoom = w_zoom::open(QImage(100, 50, QImage::Format_RGB32), nullptr);
        const QString place = describe(zoom->geometry());
        delete zoom;
        return place;
    }
    if (reader == QLatin1String("thumbnails")) {
        ThumbnailGrid grid;
        grid.readThumbSize();
        return describe(QRect(QPoint(), grid.thumbSize()));
    }
    if (reader == QLatin1String("resampled still"))
        return describe(QRect(QPoint(), zoomTargetSize(QSize(320, 240))));
    if (reader == QLatin1String("clip crop"))
        return describe(readFilmCutRegion(canvas, QRect()));
    // Any other reader name reads the 胃镜 scheme file; in the data, that is only the capture scheme
    // row.
    CaptureScheme scheme;
    readSchemeFile(schemeFilePath(QStringLiteral("胃镜")), canvas, &scheme);
    return describe(scheme.region);
}

} // namespace

class TestStoredPlaces : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>(false);
        QVERIFY(st->isValid());
        QVERIFY(ini_write(QStringLiteral("zoom样式"), QStringLiteral("value"), QStringLiteral("当前"), setIniPath()));
        // The scheme file's folder is made and a key written, so the capture scheme rows have a
        // file to delete from and write to.
        QVERIFY(QDir().mkpath(QFileInfo(schemeFilePath(QStringLiteral("胃镜"))).path()));
        QVERIFY(ini_write(QStringLiteral("特殊采集"), QStringLiteral("负像"), QStringLiteral("false"),
                          schemeFilePath(QStringLiteral("胃镜"))));
    }
    void cleanup() { st.reset(); }

    void beyondTheScreen_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("within");
        // Twips: 8192 pixels are 122880.
        QTest::newRow("aid window left") << "aid window" << "公式窗口位置" << "left" << "122881" << "122880";
        QTest::newRow("aid window top 1e300") << "aid window" << "公式窗口位置" << "top" << "1e300" << "15000";
        QTest::newRow("case browser width") << "case browser" << "病历管理窗口位置" << "width" << "122881" << "9000";
        QTest::newRow("case browser left") << "case browser" << "病历管理窗口位置" << "left" << "-122881" << "-122880";
        QTest::newRow("pre-capture area left") << "pre-capture area" << "预采图窗口位置" << "left" << "122881" << "3000";
        QTest::newRow("zoom viewer height") << "zoom viewer" << "放大大小" << "height" << "122881" << "6000";
        // Pixels.
        QTest::newRow("thumbnail width") << "thumbnails" << "图片框大小" << "width" << "8193" << "8192";
        QTest::newRow("resampled still height") << "resampled still" << "放大大小" << "height" << "122881" << "122880";
        QTest::newRow("clip crop width") << "clip crop" << "特殊采集" << "width-f" << "8193" << "8192";
        QTest::newRow("capture scheme left") << "capture scheme" << "特殊采集" << "left" << "-8193" << "-8192";
    }
    void beyondTheScreen()
    {
        QFETCH(QString, reader);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, beyond);
        QFETCH(QString, within);
        // The capture scheme row keeps its key in the scheme file; every other row keeps it in the
        // station settings.
        const QString file = reader == QLatin1String("capture scheme") ? schemeFilePath(QStringLiteral("胃镜")) : setIniPath();

        // Deleting the key gives the result for a value that was never stored, which the damaged
        // value must reproduce.
        QVERIFY(ini_delete(section, key, file));
        const QString absent = readPlace(reader);
        QVERIFY(ini_write(section, key, beyond, file));
        DialogSeam::reset();
        // Two reads but one message: the damaged entry is reported once, not on every read.
        QCOMPARE(readPlace(reader), absent);
        QCOMPARE(readPlace(reader), absent);
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(file), qPrintable(DialogSeam::messages().first()));

        QVERIFY(ini_write(section, key, within, file));
        DialogSeam::reset();
        // The in-bound value must change the result, so the reader takes it rather than falling
        // back to the never-stored result.
        QVERIFY(readPlace(reader) != absent);
        QVERIFY(DialogSeam::messages().isEmpty());
    }
};

QTEST_MAIN(TestStoredPlaces)
#include "tst_storedplaces.moc"
