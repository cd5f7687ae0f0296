// Stills that do not come from the live video: a page from SANE's test backend (Twain采图
// and 选择外设) and the pictures of an external device's folder (外部设备图像), each the
// next still of the examination shown.
#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "capture/twainscan.h"
#include "capture/w_usbimg.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/scanner/sanescanner.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray head(const QString &path, qint64 size = 3)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return size < 0 ? f.readAll() : f.read(size);
}

} // namespace

class TestDeviceImport : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    QTemporaryDir m_sane;
    QString m_dir;
    CaptureWindow *m_cw = nullptr;

    ThumbnailGrid *grid() const { return w_imglist::instance()->grid; }
    QStringList stills() const { return QDir(m_dir).entryList(QDir::Files, QDir::Name); }
    // SANE reads its configuration when it starts: a changed one needs a new start.
    void configureSane(const QByteArray &testConf, const QByteArray &dll = "test\n")
    {
        const QString dllConf = m_sane.filePath(QStringLiteral("dll.conf"));
        const QString testFile = m_sane.filePath(QStringLiteral("test.conf"));
        if (head(dllConf, -1) == dll && head(testFile, -1) == testConf)
            return;
        QVERIFY(writeFile(dllConf, dll));
        QVERIFY(writeFile(testFile, testConf));
        restartScannersForTesting();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sane.isValid());
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_sane.path()));
    }
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_dir = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(m_dir));
        placeStills(currentDocument(), m_dir);
        reportInFront().setOpened(false);
        currentDocument().setModified(false);
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        grid()->CreateThumbs(m_dir);
        appState().g_video_interface = QStringLiteral("wdm");
        m_cw = createCaptureWindow(QStringLiteral("wdm"));
        stationWindows().g_capture_window = m_cw;
        m_cw->form_load();
        configureSane("number_of_devices 2\nmode Color\nresolution 50.0\ntest-picture \"Color pattern\"\n");
    }
    void cleanup()
    {
        delete w_usbimg::current();
        delete m_cw;
        m_cw = nullptr;
        stationWindows().g_capture_window = nullptr;
        m_station.reset();
    }

    void scanBecomesTheNextStill()
    {
        // 选择外设 keeps the device chosen.
        DialogSeam::queueText(QStringLiteral("Noname frontend-tester (test:1)"));
        QCOMPARE(twain::twain_select_source(nullptr), 0);
        QCOMPARE(DialogSeam::asked().last().kind, QStringLiteral("item"));
        QCOMPARE(ini_read(QStringLiteral("扫描外设"), QStringLiteral("value"), setIniPath()), QStringLiteral("test:1"));
        // Cancelling the choice keeps it.
        QCOMPARE(twain::twain_select_source(nullptr), 1);
        QCOMPARE(ini_read(QStringLiteral("扫描外设"), QStringLiteral("value"), setIniPath()), QStringLiteral("test:1"));

        QVERIFY(twain::twain_capture(m_cw, nullptr));
        QCOMPARE(stills(), QStringList{QStringLiteral("0.bmp")});
        QCOMPARE(head(m_dir + QStringLiteral("0.bmp")), QByteArray("\xFF\xD8\xFF"));
        QCOMPARE(QImage(m_dir + QStringLiteral("0.bmp")).size(), QSize(157, 196));
        QCOMPARE(grid()->count(), 1);
        QVERIFY(currentDocument().modified());
        QVERIFY(twain::twain_capture(m_cw, nullptr));
        QCOMPARE(stills(), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("1.bmp")}));
        QVERIFY(DialogSeam::messages().isEmpty());
        // Nothing of the scan stays in the temporary folder's fixed places.
        QVERIFY(!QFile::exists(QDir::temp().filePath(QStringLiteral("a.bmp"))));
    }

    // No scanner: 选择外设 says so, and Twain采图 then stores nothing and the station goes on.
    // The backends are installed ones whose devices are absent; a backend that stays loaded
    // across an end and a new start of SANE frees its old device list twice, so SANE must not
    // be started anew between the two.
    void noScannerIsSaid_data()
    {
        QTest::addColumn<QByteArray>("dll");
        QTest::newRow("no backend") << QByteArray("\n");
        QTest::newRow("backends without their devices") << QByteArray("umax1220u\nhp3500\nplustek\n");
    }
    void noScannerIsSaid()
    {
        QFETCH(QByteArray, dll);
        configureSane("", dll);
        // The search runs off the window thread while a box says so.
        bool sawSearch = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("scanSearch") && w->isVisible())
                    sawSearch = true;
        });
        poll.start(0);
        QCOMPARE(twain::twain_select_source(nullptr), 1);
        poll.stop();
        QVERIFY(sawSearch);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("未找到扫描设备！")});
        QVERIFY(!twain::twain_capture(m_cw, nullptr));
        QVERIFY(!twain::twain_capture(m_cw, nullptr));
        QCOMPARE(twain::twain_select_source(nullptr), 1);
        QVERIFY(stills().isEmpty());
    }

    void deviceFolderListsPicturesOnly()
    {
        const QString device = m_station->path(QStringLiteral("camera"));
        QVERIFY(QDir().mkpath(device));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QVERIFY(img.save(device + QStringLiteral("/a.JPG"), "JPEG"));
        QVERIFY(img.save(device + QStringLiteral("/b.bmp"), "BMP"));
        QVERIFY(img.save(device + QStringLiteral("/c.jpeg"), "JPEG"));
        QVERIFY(writeFile(device + QStringLiteral("/d.txt"), "text"));
        QVERIFY(img.save(device + QStringLiteral("/.e.jpg"), "JPEG"));
        QCOMPARE(deviceImageNames(device), (QStringList{QStringLiteral("a.JPG"), QStringLiteral("b.bmp")}));

        // First use: no imgpath.txt. The image list's button opens the window.
        w_imglist::instance()->exbt_sbimg->click();
        w_usbimg *w = w_usbimg::current();
        QVERIFY(w && w->isVisible());
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("需要设置正确的外部设备路径才能获取图像，请点击设置路径按钮设置。")});
        QCOMPARE(w->file_img->count(), 0);

        // A wrong path is refused; cancel changes nothing; a folder with a trailing "/" is taken.
        DialogSeam::queueText(device + QStringLiteral("/d.txt"));
        w->bt_pathset->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("路径输入有误，或该路径下并无相应的文件夹，请检查！"));
        w->bt_pathset->click();
        QVERIFY(!QFile::exists(appPath(QStringLiteral("imgpath.txt"))));
        DialogSeam::queueText(device + QStringLiteral("/"));
        w->bt_pathset->click();
        QCOMPARE(w->file_img->count(), 2);
        QCOMPARE(w->file_img->item(0)->text(), QStringLiteral("a.JPG"));
        QCOMPARE(storedDeviceFolder(), device + QStringLiteral("/"));

        // A new picture shows after 刷新.
        QVERIFY(img.save(device + QStringLiteral("/f.jpg"), "JPEG"));
        w->Command1->click();
        QCOMPARE(w->file_img->count(), 3);

        // Click previews, double-click imports; the device's file stays.
        w->file_img_Click(0);
        QVERIFY(!w->Image1->pixmap().isNull());
        w->file_img_DblClick(0);
        QCOMPARE(stills(), QStringList{QStringLiteral("0.bmp")});
        QCOMPARE(QImage(m_dir + QStringLiteral("0.bmp")).size(), QSize(40, 30));
        QVERIFY(QFile::exists(device + QStringLiteral("/a.JPG")));
        w->file_img_DblClick(0);
        QCOMPARE(stills().size(), 2);

        // A damaged picture stores nothing and says nothing.
        QVERIFY(writeFile(device + QStringLiteral("/b.bmp"), "BM not a picture"));
        const int said = int(DialogSeam::messages().size());
        w->file_img_DblClick(1);
        QCOMPARE(stills().size(), 2);
        QCOMPARE(DialogSeam::messages().size(), said);

        // The next opening lists the stored folder at once.
        w->close();
        QTRY_VERIFY(!w_usbimg::current());
        w_usbimg::showFor(nullptr);
        QCOMPARE(w_usbimg::current()->file_img->count(), 3);
    }
    // Last: after a cancelled scan a backend may still be reading, so SANE is not started
    // anew for another configuration behind it.
    void cancelledScanStoresNothing()
    {
        configureSane("number_of_devices 1\nmode Color\nresolution 300.0\nread-limit true\nread-limit-size 64\n"
                      "read-delay true\nread-delay-duration 20000\n");
        bool sawProgress = false;
        // The operator presses 取消 while the page comes in; the window goes on meanwhile.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("scanProgress") && w->isVisible()) {
                    sawProgress = true;
                    if (auto *b = w->findChild<QPushButton *>())
                        b->click();
                }
            }
        });
        poll.start(20);
        QVERIFY(!twain::twain_capture(m_cw, nullptr));
        QVERIFY(sawProgress);
        QVERIFY(stills().isEmpty());
        QVERIFY(grid()->isEmpty());
        QVERIFY(DialogSeam::messages().isEmpty());
    }
};

QTEST_MAIN(TestDeviceImport)
#include "tst_deviceimport.moc"
