// The capture window on GStreamer's test source (SMPTE bars): stills stored as JPEG under
// their numbers, the special-capture crop, mask and negative, zoom resampling (and its settings
// changing between captures), pre-capture, picture import, placement and the protected
// settings access.
#include "capture/capturecontrols.h"
#include "capture/capturepipeline.h"
#include "capture/capturewindow.h"
#include "capture/dlgconfigwdm.h"
#include "capture/w_videowdm.h"
#include "common/smalldisk.h"
#include "common/stationfixture.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "report/examlifecycle.h"
#include "report/w_rpt.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "platform/video/videosource.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// The first three bytes of a file, empty when it cannot be opened. The tests compare them with the
// bytes every JPEG file opens with, which shows that a still named .bmp holds JPEG.
QByteArray head(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(3) : QByteArray();
}

// Compares channel by channel within the tolerance and ignores alpha, because JPEG compression
// shifts colours by a few steps and an exact compare would fail.
bool near(QRgb a, QRgb b, int tolerance = 16)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
           && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

void setIni(const char *section, const char *key, const QString &value)
{
    // Writes one key to the settings file at setIniPath(), with section and key given as UTF-8
    // literals.
    ini_write(QString::fromUtf8(section), QString::fromUtf8(key), value, setIniPath());
}

// A frame whose every pixel tells its coordinates.
QImage coordinateFrame(int w, int h)
{
    // Each channel wraps at 256. Example: pixel (300, 20) is (44, 20, 64). The crop checks
    // therefore compare with frame.pixel at the shifted point, not with unique colours.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    return img;
}

} // namespace

// init gives each test function a fresh station, and cleanup drops the capture window and the
// station. A test that loads a window twice deletes the first one itself before the second
// loadWindow.
class TestCapture : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // The current examination's image folder with a trailing slash, so file names are appended
    // directly.
    QString m_dir;
    CaptureWindow *m_cw = nullptr;

    ThumbnailGrid *grid() const { return w_imglist::instance()->grid; }
    // Hidden files are listed too, so any hidden leftover in the folder fails the comparisons; the
    // list is sorted by name.
    QStringList files(const QString &dir) const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    CaptureWindow *loadWindow(const QString &iface = QStringLiteral("wdm"))
    {
        // The interface word is set in the application state before the window is made, so the
        // window and the state agree.
        appState().g_video_interface = iface;
        m_cw = createCaptureWindow(iface);
        stationWindows().g_capture_window = m_cw;
        // The window gets its 800×600 size before form_load, so the native 640×480 picture is
        // centred at ((800-640)/2, (600-480)/2) = (80, 60).
        m_cw->resize(800, 600);
        m_cw->form_load();
        m_cw->s_read_videoini();
        return m_cw;
    }

private Q_SLOTS:
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_dir = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(m_dir));
        // The current examination's stills are pointed at m_dir, so captures land there.
        placeStills(currentDocument(), m_dir);
        setIni("视频设备", "value", QStringLiteral("test"));
        // Ties the grid to the still-empty folder before each test; a test that writes files first
        // calls CreateThumbs again.
        grid()->CreateThumbs(m_dir);
    }
    void cleanup()
    {
        delete m_cw;
        // Nulled so that a later cleanup deletes nothing twice when its test loads no window.
        m_cw = nullptr;
        m_station.reset();
    }

    void captureStoresNumberedJpegStills()
    {
        loadWindow();
        QCOMPARE(m_cw->Cam->size(), QSize(640, 480));
        QCOMPARE(m_cw->Cam->pos(), QPoint(80, 60));   // native size, centred
        QVERIFY(m_cw->lb_tishi->isHidden());

        QVERIFY(m_cw->cap_image());
        const QString still = m_dir + QStringLiteral("0.bmp");
        // The still keeps the .bmp name yet holds JPEG.
        QCOMPARE(head(still), QByteArray("\xFF\xD8\xFF"));
        QImage img(still);
        QCOMPARE(img.size(), QSize(640, 480));
        // SMPTE bars: white, yellow, cyan, green, magenta, red, blue from the left.
        const QRgb bars[] = {qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 255, 0),
                             qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)};
        // Each probe lies 45 pixels into a bar about 640/7 ≈ 91 pixels wide, near its middle.
        // Example: bar 3 is probed at 640*3/7 + 45 = 274 + 45 = 319.
        for (int i = 0; i < 7; ++i)
            QVERIFY2(near(img.pixel(640 * i / 7 + 45, 100), bars[i]), qPrintable(QString::number(i)));
        QCOMPARE(grid()->fileName(0), QStringLiteral("0.bmp"));
        QCOMPARE(w_imglist::instance()->lb_imgcount->text(), QStringLiteral("1"));
        // A capture into the current examination marks it modified and sets its captured flag.
        QVERIFY(currentDocument().modified());
        QCOMPARE(currentDocument().captured(), QStringLiteral("是"));

        QVERIFY(m_cw->cap_image());
        QCOMPARE(grid()->fileName(1), QStringLiteral("1.bmp"));
        // Stills are numbered from 0 on, and no other file is left beside them.
        QCOMPARE(files(m_dir), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("1.bmp")}));
    }

    void numberingCountsDeletedStills()
    {
        // A still marked deleted keeps its number. With 0, 1 (as .del) and 2 present, the grid
        // shows two stills, the next capture is 3 rather than 2, and the .del file stays.
        for (const char *name : {"0.bmp", "1.del", "2.bmp"}) {
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::gray);
            QVERIFY(img.save(m_dir + QLatin1String(name), "JPEG"));
        }
        grid()->CreateThumbs(m_dir);
        QCOMPARE(grid()->count(), 2);
        loadWindow();
        QVERIFY(m_cw->cap_image());
        QCOMPARE(grid()->fileName(2), QStringLiteral("3.bmp"));
        QVERIFY(QFileInfo::exists(m_dir + QStringLiteral("3.bmp")));
        QVERIFY(QFileInfo::exists(m_dir + QStringLiteral("1.del")));
    }

    // A still that cannot be stored is said, as a failed import is, and leaves nothing behind.
    // (An image folder merely gone is made again by the capture: a file holds its name here.)
    void failedCaptureLeavesNoThumbnail_data()
    {
        QTest::addColumn<bool>("precapture");
        QTest::addColumn<int>("before");   // stills captured before the folder went
        QTest::newRow("image folder gone, a file in its place") << false << 0;
        QTest::newRow("image folder gone after three stills, a file in its place") << false << 3;
        QTest::newRow("pre-capture folder gone") << true << 0;
    }
    void failedCaptureLeavesNoThumbnail()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(bool, precapture);
        QFETCH(int, before);
        const QString yc = m_station->path(QStringLiteral("yucai/姓名=张三F/"));
        // Pre-capture is switched on through the application state, pointing at a folder this test
        // never makes.
        if (precapture) {
            appState().g_yc_active = true;
            appState().g_yc_path = yc;
        }
        loadWindow();
        w_imglist::instance()->resize(200, 300);
        w_imglist::instance()->show();
        for (int i = 0; i < before; ++i)
            QVERIFY(m_cw->cap_image());
        // The scroll range is noted so the test can show that the failed capture added no row.
        const int range = grid()->vsbSlide->maximum();
        // The flags are cleared first, so any change the failed capture made would show.
        cur.setModified(false);
        cur.setFlags(cur.printed(), QStringLiteral("否"));
        QVERIFY(QDir(precapture ? yc : m_dir).removeRecursively());
        if (!precapture) {
            // A plain file with the folder's path, trailing slash removed, keeps the capture from
            // making the folder again. Opening it write-only creates it, and it closes when
            // blocker leaves scope.
            QFile blocker(QDir::cleanPath(m_dir));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        DialogSeam::reset();
        // The failure is said once through the dialog seam; the image-folder message names the
        // folder with native separators.
        QVERIFY(!m_cw->cap_image());
        QCOMPARE(DialogSeam::messages(),
                 QStringList{precapture ? QStringLiteral("得不到图片，请检查原因！")
                                        : QStringLiteral("文件夹 %1 无法创建").arg(QDir::toNativeSeparators(QDir::cleanPath(m_dir)))});
        // After three earlier stills the grid keeps exactly those three; with none it stays empty.
        QCOMPARE(before ? grid()->count() : 0, before);
        QVERIFY(before || grid()->isEmpty());
        QCOMPARE(grid()->vsbSlide->maximum(), range);
        QCOMPARE(w_imglist::instance()->lb_imgcount->text(), QString::number(before));
        QVERIFY(!cur.modified());
        QCOMPARE(cur.captured(), QStringLiteral("否"));
    }

    // 新建 into a month folder that cannot be made (a file holds its name) says so, naming the
    // folder, and the examination begins all the same; each still tries the folder again, and
    // once it can be made the still lands in the examination's own image/.
    void newIntoAMonthFolderThatCannotBeMade()
    {
        // The station from init is replaced, and the database is opened for startNew.
        m_station = std::make_unique<StationFixture>(true);
        QVERIFY(m_station->isValid());
        QVERIFY(db_open());
        setIni("视频设备", "value", QStringLiteral("test"));
        // The month folder for the station's date under the application folder, without a trailing
        // slash, so that a file can take its exact name.
        const QString month = QDir::cleanPath(monthFolder(stationToday(), appState().g_app_dir));
        {
            // The braces close the file at once, leaving an empty file where the month folder
            // would go.
            QFile blocker(month);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        w_rpt *report = loadStandardReport(*m_station);
        QVERIFY(report);
        // Deletes the report and closes the database however the test ends, including the early
        // return of a failed QVERIFY.
        const auto done = qScopeGuard([report] {
            delete report;
            db_close();
        });
        DialogSeam::reset();
        QVERIFY(examlifecycle::startNew(*report));
        const QStringList notMade{QStringLiteral("文件夹 %1 无法创建").arg(QDir::toNativeSeparators(month))};
        // startNew still succeeds and says the month folder exactly once.
        QCOMPARE(DialogSeam::messages(), notMade);
        const ExamDocument &cur = currentDocument();
        // The examination's folder is still placed under the month path, although that path could
        // not be made.
        QCOMPARE(cur.dir(), month + QLatin1Char('/') + cur.id() + QLatin1Char('/'));

        loadWindow();
        DialogSeam::reset();
        // While the folder is still blocked, a capture fails with the same message and adds
        // nothing.
        QVERIFY(!m_cw->cap_image());
        QCOMPARE(DialogSeam::messages(), notMade);
        QVERIFY(grid()->isEmpty());

        // Once the blocking file is gone, the next capture makes the month, examination, image and
        // avi folders itself.
        QVERIFY(QFile::remove(month));
        DialogSeam::reset();
        QVERIFY(m_cw->cap_image());
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(files(cur.imageDir()), QStringList{QStringLiteral("0.bmp")});
        QCOMPARE(head(cur.imageDir() + QStringLiteral("0.bmp")), QByteArray("\xFF\xD8\xFF"));
        QCOMPARE(grid()->fileName(0), QStringLiteral("0.bmp"));
        QVERIFY(QFileInfo(cur.dir() + QStringLiteral("avi")).isDir());
        QCOMPARE(cur.captured(), QStringLiteral("是"));
    }

    // No room left for the examination's folder (its month folder on a disk that holds no more
    // entries): 新建 says the folder and the full disk, and the examination begins all the same.
    void newWithNoRoomForItsFolderSaysSo()
    {
        // Mounting needs root; without it the test is skipped rather than failed.
        if (::geteuid() != 0)
            QSKIP("mounting the small disk needs root");
        m_station = std::make_unique<StationFixture>(true);
        QVERIFY(m_station->isValid());
        const QString month = QDir::cleanPath(monthFolder(stationToday(), appState().g_app_dir));
        QVERIFY(QDir().mkpath(month));
        w_rpt *report = loadStandardReport(*m_station);
        QVERIFY(report);
        const auto done = qScopeGuard([report] { delete report; });
        // The disk's one entry is its own root folder.
        const SmallDisk outcome = onSmallDisk(month, "64k,nr_inodes=1", [&] {
            DialogSeam::reset();
            // All the disk work runs inside the callback while the small disk sits at the month
            // path, and the lambda's result tells onSmallDisk whether the test passed.
            const bool started = db_open() && examlifecycle::startNew(*report);
            const QString folder = QDir::toNativeSeparators(month + QLatin1Char('/') + currentDocument().id());
            const QStringList said = DialogSeam::messages();
            // Printed to stderr so that a failure inside the callback still shows what started and
            // what was said.
            std::fprintf(stderr, "started %d, said \"%s\"\n", started, qPrintable(said.join(QLatin1Char('|'))));
            // Passes only when the examination started, exactly the full-disk message was said,
            // and no examination folder was left.
            return started && said == QStringList{QStringLiteral("文件夹 %1 无法创建（磁盘已满）").arg(folder)}
                && !QFileInfo::exists(folder);
        });
        // Unavailable skips rather than fails, so a machine without such a mount does not break
        // the run.
        if (outcome == SmallDisk::Unavailable)
            QSKIP("no small disk can be mounted here");
        QCOMPARE(outcome, SmallDisk::Passed);
    }

    void specialCapture_data()
    {
        QTest::addColumn<bool>("round");
        QTest::addColumn<bool>("negative");
        QTest::newRow("rect") << false << false;
        QTest::newRow("rect negative") << false << true;
        QTest::newRow("round") << true << false;
        QTest::newRow("round negative") << true << true;
    }
    void specialCapture()
    {
        QFETCH(bool, round);
        QFETCH(bool, negative);
        const QImage frame = coordinateFrame(640, 480);
        const QRect region(30, 40, 200, 100);
        // Calls composeSpecialCapture directly on the synthetic frame, with no window involved;
        // the output takes the region's size.
        const QImage out = composeSpecialCapture(frame, region, round, negative);
        QCOMPARE(out.size(), QSize(200, 100));
        auto expect = [&](int x, int y) {
            const QRgb f = frame.pixel(region.x() + x, region.y() + y);
            return negative ? qRgb(255 - qRed(f), 255 - qGreen(f), 255 - qBlue(f)) : f;
        };
        // The centre and the point one row below the ellipse's top both lie inside the shape, so
        // they keep the frame's colour, inverted when negative.
        QCOMPARE(out.pixel(100, 50), expect(100, 50));
        QCOMPARE(out.pixel(100, 1), expect(100, 1));        // inside the ellipse near its top
        // A round shape turns the four corners, which lie outside the ellipse, white; a rectangle
        // keeps them.
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)})
            QCOMPARE(out.pixel(corner), round ? qRgb(255, 255, 255) : expect(corner.x(), corner.y()));

        // A known pixel, as the negative turns it.
        QImage plain(4, 4, QImage::Format_RGB32);
        plain.fill(qRgb(10, 200, 30));
        // Each channel becomes 255 minus itself: 10, 200, 30 give 245, 55, 225.
        QCOMPARE(composeSpecialCapture(plain, QRect(0, 0, 4, 4), false, true).pixel(1, 1), qRgb(245, 55, 225));
    }

    void specialCaptureSchemeCropsTheStill()
    {
        QVERIFY(QDir().mkpath(m_station->path(QStringLiteral("set_info/capsize"))));
        // A capture scheme is an ini file under set_info/capsize named after the scheme; the
        // station's 采图方案 setting picks it.
        const QString scheme = m_station->path(QStringLiteral("set_info/capsize/胃镜.ini"));
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("形状"), QStringLiteral("round"), scheme);
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("负像"), QStringLiteral("false"), scheme);
        // A 180×120 region at (100, 50) of the 640×480 picture.
        for (auto [k, v] : {std::pair{"left", "100"}, {"top", "50"}, {"height", "120"}, {"width", "180"}})
            ini_write(QStringLiteral("特殊采集"), QLatin1String(k), QLatin1String(v), scheme);
        setIni("采图方案", "value", QStringLiteral("胃镜"));
        setIni("特殊采图", "value", QStringLiteral("true"));   // only "ture" switches it on
        loadWindow();
        QVERIFY(!appState().g_special_capture);
        // Deleted by hand so that the second loadWindow does not leave the first window behind;
        // the setting is read at load.
        delete m_cw;
        setIni("特殊采图", "value", QStringLiteral("ture"));
        loadWindow();
        QVERIFY(appState().g_special_capture);
        QCOMPARE(m_cw->Label1->text(), QStringLiteral("胃镜"));
        QVERIFY(m_cw->cap_image());
        const QImage img(m_dir + QStringLiteral("0.bmp"));
        QCOMPARE(img.size(), QSize(180, 120));
        // The round shape leaves the crop's corner white.
        QVERIFY(near(img.pixel(0, 0), qRgb(255, 255, 255), 8));
        QVERIFY(near(img.pixel(90, 60), qRgb(0, 255, 255)));   // third bar (cyan) at x = 190
    }

    void zoomResampling_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("size");
        // Expected sizes: a width of 3000 with a height of 1500 gives 200×100 under the current
        // style, and 200×88 when the height key is missing; the original style, or no style key,
        // keeps the native 640×480.
        QTest::newRow("current") << "当前" << "3000" << "1500" << QSize(200, 100);
        QTest::newRow("current, height missing") << "当前" << "3000" << "-" << QSize(200, 88);
        QTest::newRow("original") << "原始" << "3000" << "1500" << QSize(640, 480);
        QTest::newRow("style missing") << "-" << "3000" << "1500" << QSize(640, 480);
    }
    void zoomResampling()
    {
        QFETCH(QString, style);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, size);
        // A "-" in the data leaves that key unwritten, so the window uses what it reads when the
        // key is missing.
        if (style != QLatin1String("-"))
            setIni("zoom样式", "value", style);
        setIni("放大大小", "width", width);
        if (height != QLatin1String("-"))
            setIni("放大大小", "height", height);
        loadWindow();
        QVERIFY(m_cw->cap_image());
        QCOMPARE(QImage(m_dir + QStringLiteral("0.bmp")).size(), size);
    }

    // The zoom settings are read once and kept while set.ini stays as it was: a change between
    // two captures, by the station or by a program of its own, is followed by the next still.
    void zoomFollowsSettingChanges()
    {
        loadWindow();
        QVERIFY(m_cw->cap_image());
        QCOMPARE(QImage(m_dir + QStringLiteral("0.bmp")).size(), QSize(640, 480));
        setIni("zoom样式", "value", QStringLiteral("当前"));
        setIni("放大大小", "width", QStringLiteral("3000"));
        setIni("放大大小", "height", QStringLiteral("1500"));
        // The second still already follows the settings written after the first capture.
        QVERIFY(m_cw->cap_image());
        QCOMPARE(QImage(m_dir + QStringLiteral("1.bmp")).size(), QSize(200, 100));
        // Rewritten in place by another program, as fast as it can after the last read.
        QFile ini(setIniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        ini.close();
        // Only the height changes, from 1500 to 900.
        text.replace("height=1500", "height=900");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is truncated and written again moments after the last read, and the third still
        // follows the new height: 200×60.
        QCOMPARE(ini.write(text), text.size());
        ini.close();
        QVERIFY(m_cw->cap_image());
        QCOMPARE(QImage(m_dir + QStringLiteral("2.bmp")).size(), QSize(200, 60));
    }

    void precaptureGoesToItsFolder()
    {
        const QString yc = m_station->path(QStringLiteral("yucai/姓名=张三F/"));
        QVERIFY(QDir().mkpath(yc));
        appState().g_yc_active = true;
        appState().g_yc_path = yc;
        loadWindow();
        QVERIFY(m_cw->cap_image());
        QVERIFY(m_cw->cap_image());
        // Pre-capture stills carry a t after their number. They skip the grid, the image folder
        // and the modified flag, yet the captured flag is still set.
        QCOMPARE(files(yc), (QStringList{QStringLiteral("0t.bmp"), QStringLiteral("1t.bmp")}));
        QCOMPARE(head(yc + QStringLiteral("1t.bmp")), QByteArray("\xFF\xD8\xFF"));
        QVERIFY(grid()->isEmpty());
        QVERIFY(files(m_dir).isEmpty());
        QVERIFY(!currentDocument().modified());
        QCOMPARE(currentDocument().captured(), QStringLiteral("是"));
    }

    void importFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("stored");
        QTest::newRow("bmp") << "a.bmp" << QByteArray("BMP") << true;
        QTest::newRow("jpeg") << "b.jpg" << QByteArray("JPEG") << true;
        // This row writes a file that opens like a JPEG but holds text.
        QTest::newRow("undecodable") << "c.jpg" << QByteArray() << false;
    }
    void importFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        QFETCH(bool, stored);
        const QString folder = m_station->path(QStringLiteral("photos/"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + name;
        if (format.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xFF\xD8\xFF\xE0 not really a picture");
        } else {
            QImage img(120, 90, QImage::Format_RGB32);
            img.fill(qRgb(200, 40, 40));
            QVERIFY(img.save(file, format.constData()));
        }
        loadWindow();
        // A picture left from before must not be stored in place of an unreadable file.
        QImage old(10, 10, QImage::Format_RGB32);
        old.fill(Qt::green);
        // A green picture is left in the window first, so that storing a stale picture for an
        // unreadable file would show.
        m_cw->pic_cap->setPicture(old);
        // The file name is queued as the answer to the file dialog that scan_im opens.
        DialogSeam::queueText(file);
        m_cw->scan_im();
        // The chosen file's folder, with its trailing slash, is kept as the next start folder
        // whether or not the file could be read.
        QCOMPARE(ini_read(QStringLiteral("picget_dir"), QStringLiteral("value"), setIniPath()), folder);
        // A file that is no picture is said, not dropped in silence.
        QCOMPARE(DialogSeam::messages(),
                 stored ? QStringList() : QStringList{QStringLiteral("“%1”不是可以读取的图片，没有导入。").arg(file)});
        if (stored) {
            QCOMPARE(files(m_dir), QStringList{QStringLiteral("0.bmp")});
            QCOMPARE(head(m_dir + QStringLiteral("0.bmp")), QByteArray("\xFF\xD8\xFF"));
            const QImage back(m_dir + QStringLiteral("0.bmp"));
            QCOMPARE(back.size(), QSize(120, 90));
            // The 120×90 picture comes back unscaled, and its centre colour survives JPEG within
            // tolerance.
            QVERIFY(near(back.pixel(60, 45), qRgb(200, 40, 40)));
            QCOMPARE(grid()->fileName(0), QStringLiteral("0.bmp"));
            QVERIFY(currentDocument().modified());
        } else {
            QVERIFY(files(m_dir).isEmpty());
            QVERIFY(grid()->isEmpty());
            QVERIFY(!currentDocument().modified());
        }
        // Cancelling forgets the start folder.
        m_cw->scan_im();
        // No answer is queued for this second call, and the stored start folder ends empty.
        QCOMPARE(ini_read(QStringLiteral("picget_dir"), QStringLiteral("value"), setIniPath()), QString());
    }

    void importIntoMissingFolderTellsTheOperator()
    {
        loadWindow();
        // The folder is removed after the window loads, with no file in its place; unlike a
        // capture, an import does not make it again.
        QVERIFY(QDir(m_dir).removeRecursively());
        QImage img(10, 10, QImage::Format_RGB32);
        img.fill(Qt::red);
        m_cw->pic_cap->setPicture(img);
        // scan_image stores the picture already held in pic_cap, with no file dialog.
        QVERIFY(!m_cw->scan_image());
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("得不到图片，请检查原因！")});
        QVERIFY(grid()->isEmpty());
        QVERIFY(!currentDocument().modified());
    }

    void placement()
    {
        // A non-default placement is read from the settings; a width that is no number leaves the
        // preview's designed width.
        setIni("视频位置", "默认", QStringLiteral("false"));
        setIni("视频位置", "left", QStringLiteral("12"));
        setIni("视频位置", "top", QStringLiteral("34"));
        setIni("视频位置", "width", QStringLiteral("abc"));   // no number: width unchanged
        loadWindow();
        // 4740/15 × 3705/15, that is 316 × 247.
        const QSize before = QSize(4740 / 15, 3705 / 15);
        QCOMPARE(m_cw->Cam->geometry(), QRect(QPoint(12, 34), before));

        // Editing: the preview rectangle moved and saved, then "标准尺寸".
        appState().g_video_settings_unlocked = true;
        // Once settings are unlocked, a plain right click on the settings button opens the
        // placement editor: the live picture is hidden and the editing rectangle carries a
        // picture.
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::NoModifier);
        QVERIFY(m_cw->frm_videoshow->isVisibleTo(m_cw));
        QVERIFY(m_cw->Cam->isHidden());
        QVERIFY(!m_cw->pic_vs->pixmap().isNull());
        m_cw->pic_vs->setGeometry(50, 60, 320, 240);
        // cmd_size_Click saves the edited rectangle's place and size, then marks the placement as
        // default. The preview returns to native size centred, 640×480 at (80, 60), and the editor
        // closes.
        m_cw->cmd_size_Click();
        QCOMPARE(ini_read(QStringLiteral("视频位置"), QStringLiteral("left"), setIniPath()), QStringLiteral("50"));
        QCOMPARE(ini_read(QStringLiteral("视频位置"), QStringLiteral("width"), setIniPath()), QStringLiteral("320"));
        QCOMPARE(ini_read(QStringLiteral("视频位置"), QStringLiteral("默认"), setIniPath()), QStringLiteral("true"));
        QCOMPARE(m_cw->Cam->geometry(), QRect(80, 60, 640, 480));
        QVERIFY(!m_cw->Cam->isHidden());
        QVERIFY(m_cw->frm_videoshow->isHidden());
    }

    void editingFrame()
    {
        loadWindow();
        appState().g_video_settings_unlocked = true;
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::NoModifier);
        QWidget *canvas = m_cw->pic_videosize;
        QCOMPARE(m_cw->pic_vs->geometry(), QRect(80, 60, 640, 480));
        // Points are given on the canvas and mapped through global coordinates into the receiving
        // widget, so the rectangle and a handle are driven with the same canvas numbers.
        auto send = [&](QWidget *w, QEvent::Type type, const QPoint &onCanvas) {
            const QPoint global = canvas->mapToGlobal(onCanvas);
            QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        };
        // Move: the rectangle follows the cursor with its size kept.
        send(m_cw->pic_vs, QEvent::MouseButtonPress, QPoint(100, 100));
        send(m_cw->pic_vs, QEvent::MouseMove, QPoint(150, 120));
        send(m_cw->pic_vs, QEvent::MouseButtonRelease, QPoint(150, 120));
        QCOMPARE(m_cw->pic_vs->geometry(), QRect(130, 80, 640, 480));
        QVERIFY(!m_cw->picHandle[4]->isHidden());
        // The moved rectangle's bottom-right pixel is (130+639, 80+479) = (769, 559); its handle
        // sits 4 pixels left of and above it.
        QCOMPARE(m_cw->picHandle[4]->pos(), QPoint(765, 555));   // centred on the corner
        // The bottom-right handle dragged past the opposite corner: edges swapped at the release.
        send(m_cw->picHandle[4], QEvent::MouseButtonPress, QPoint(770, 560));
        send(m_cw->picHandle[4], QEvent::MouseMove, QPoint(50, 40));
        send(m_cw->picHandle[4], QEvent::MouseButtonRelease, QPoint(50, 40));
        QCOMPARE(m_cw->pic_vs->geometry(), QRect(50, 40, 80, 40));
        // A press on the canvas outside the shape selects nothing.
        send(canvas, QEvent::MouseButtonPress, QPoint(5, 300));
        QVERIFY(m_cw->picHandle[0]->isHidden());
        // Shown with nothing selected, the handles come back where they last stood.
        const QPoint lastPlace = m_cw->picHandle[4]->pos();
        m_cw->ShowHandles(true);
        for (QLabel *h : m_cw->picHandle)
            QVERIFY(!h->isHidden());
        QCOMPARE(m_cw->picHandle[4]->pos(), lastPlace);
        m_cw->ShowHandles(false);
        // Applies the edited rectangle to the live picture and stores the placement as not the
        // default.
        m_cw->cmd_videoset_Click();
        QCOMPARE(m_cw->Cam->geometry(), QRect(50, 40, 80, 40));
        QCOMPARE(ini_read(QStringLiteral("视频位置"), QStringLiteral("默认"), setIniPath()), QStringLiteral("false"));
    }

    void recordingThroughTheWindow()
    {
        // Without an AVI encoder the recording cannot start, so the test is skipped.
        if (VideoSource::availableEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadWindow();
        const QString clips = m_station->path(QStringLiteral("2026-12/1/avi/"));
        QVERIFY(QDir().mkpath(clips));
        m_cw->luzhi(clips + QStringLiteral("1.avi"));
        QVERIFY(m_cw->video()->isRecording());
        // Waits up to 20 s for ten recorded frames before stopping, so the file holds real video;
        // a size over 1000 bytes shows it was written.
        QTRY_VERIFY_WITH_TIMEOUT(m_cw->video()->recordedFrames() >= 10, 20000);
        m_cw->stopcap();
        QCOMPARE(files(clips), QStringList{QStringLiteral("1.avi")});
        QVERIFY(QFileInfo(clips + QStringLiteral("1.avi")).size() > 1000);
    }

    void missingDeviceNotice()
    {
        // A device path that does not exist.
        setIni("视频设备", "value", QStringLiteral("/dev/video-none-here"));
        loadWindow(QStringLiteral("wdm"));
        QVERIFY(!m_cw->lb_tishi->isHidden());
        QCOMPARE(m_cw->lb_tishi->text(), QStringLiteral("图像采集卡或其驱动未安装成功"));
        // With no picture from the device, a capture fails.
        QVERIFY(!m_cw->cap_image());
        delete m_cw;
        // The sdk window also shows the notice, hides the live picture and names itself
        // unconnected in its title.
        loadWindow(QStringLiteral("sdk"));
        QCOMPARE(m_cw->windowTitle(), QStringLiteral("未连接"));
        QVERIFY(!m_cw->lb_tishi->isHidden());
        QVERIFY(m_cw->Cam->isHidden());
    }

    void settingsAccess()
    {
        loadWindow();
        // Without the right: refused, for the button, the chooser and the placement editing.
        appState().g_right_video_settings = false;
        m_cw->cmd_vset_Click();
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::ControlModifier);
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::NoModifier);
        QCOMPARE(DialogSeam::messages().size(), 3);
        QVERIFY(m_cw->frm_vtype->isHidden());
        QVERIFY(m_cw->frm_videoshow->isHidden());
        DialogSeam::reset();

        appState().g_right_video_settings = true;
        // A wrong word is queued for the password prompt; it is refused, and the settings stay
        // locked.
        DialogSeam::queueText(QStringLiteral("quorit"));
        m_cw->cmd_vset_Click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("密码错误！")});
        QVERIFY(!appState().g_video_settings_unlocked);
        const auto asked = DialogSeam::asked();
        QCOMPARE(asked.first().kind, QStringLiteral("input"));
        QCOMPARE(asked.first().title, QStringLiteral("安全"));
        // The prompt's text never shows the built-in password.
        QVERIFY(!asked.first().text.contains(QStringLiteral("6817")));

        DialogSeam::reset();
        DialogSeam::queueText(QStringLiteral("6817"));
        // The right word unlocks the settings without any message.
        m_cw->cmd_vset_Click();
        QVERIFY(appState().g_video_settings_unlocked);
        QVERIFY(DialogSeam::messages().isEmpty());

        // A changed password is kept as a salted hash only.
        setIni("视频设置", "pwhash", legacySha256Hash(QStringLiteral("neu-42"), QStringLiteral("ab12")));
        QVERIFY(videoPasswordMatches(QStringLiteral("neu-42")));
        QVERIFY(!videoPasswordMatches(QStringLiteral("6817")));

        // Ctrl + right click: the chooser shows the stored word; "保存" stores the choice.
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::ControlModifier);
        QVERIFY(m_cw->frm_vtype->isVisibleTo(m_cw));
        QCOMPARE(m_cw->cb_videotype->currentText(), QStringLiteral("wdm"));
        m_cw->cb_videotype->setCurrentText(QStringLiteral("sdk"));
        // Saving writes the chosen word to the settings and closes the chooser.
        m_cw->cmd_vtype_Click();
        QCOMPARE(ini_read(QStringLiteral("视频接口类型"), QStringLiteral("value"), setIniPath()), QStringLiteral("sdk"));
        QVERIFY(m_cw->frm_vtype->isHidden());
        // Ctrl + Shift + right click edits the placement.
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(m_cw->frm_videoshow->isVisibleTo(m_cw));
    }

    // "视频格式" pressed with the left button tells the operator to right-click the live
    // picture; from then on that right click opens the control's menu, whose "视频格式" opens
    // the format dialog. Before the settings dialog a right click there opens nothing.
    void formatHintLeadsToTheFormatDialog()
    {
        auto *wdm = qobject_cast<w_videowdm *>(loadWindow());
        QVERIFY(wdm);
        wdm->show();
        QContextMenuEvent before(QContextMenuEvent::Mouse, QPoint(5, 5), wdm->Cam->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(wdm->Cam, &before);
        QVERIFY(!wdm->Cam->menu_default->isVisible());

        // The dialog is held by a QPointer, so the delete at the end does nothing if the dialog is
        // already gone.
        QPointer<dlgconfigwdm> dlg = dlgconfigwdm::showFor(wdm);
        QTest::mouseClick(dlg->vf, Qt::LeftButton);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("请[右击]视频显示区域进行设置！")});

        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), wdm->Cam->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(wdm->Cam, &right);
        // QTRY_VERIFY lets events run until the menu shows.
        QTRY_VERIFY(wdm->Cam->menu_default->isVisible());
        QAction *format = nullptr;
        for (QAction *a : wdm->Cam->menu_default->actions())
            if (a->text() == QStringLiteral("视频格式"))
                format = a;
        QVERIFY(format);
        // The format dialog is the control's own modal one: it is looked at and cancelled.
        auto shown = std::make_shared<QString>();
        // The format dialog is modal and would block trigger(). The zero-delay timer fires inside
        // its event loop, records the modal widget's object name through the shared string and
        // closes the dialog.
        QTimer::singleShot(0, this, [shown] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *shown = modal->objectName();
                modal->close();
            }
        });
        format->trigger();
        QCOMPARE(*shown, QStringLiteral("dlgVideoFormat"));
        delete dlg.data();
    }

    void backendChoice()
    {
        // The word none gives no window, and -1 gives the wdm one.
        QVERIFY(!createCaptureWindow(QStringLiteral("none")));
        std::unique_ptr<CaptureWindow> sdk(createCaptureWindow(QStringLiteral("sdk")));
        QCOMPARE(sdk->backendWord(), QStringLiteral("sdk"));
        std::unique_ptr<CaptureWindow> wdm(createCaptureWindow(QStringLiteral("-1")));
        QCOMPARE(wdm->backendWord(), QStringLiteral("wdm"));
        // The device calls of a back-end that was not chosen do nothing.
        appState().g_video_interface = QStringLiteral("sdk");
        wdm->form_load();
        wdm->cap_get();
        QVERIFY(!wdm->pic_temp1->hasPicture());
    }
};

// Builds a main that creates the application object the widgets need and runs each test function
// between init and cleanup.
QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
