// The examination's folder (or its month folder, or its image/ or avi/) moved out of the
// station folder while the station runs, a link left in its place: no still, clip, frame grab,
// scan or import is written through the link. Each says so once, naming the folder, returns a
// failure and leaves nothing in the folder outside; with the folders back in place the same
// writer stores again.
#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "capture/w_capvideo.h"
#include "capture/w_usbimg.h"
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "images/precapture.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/video/videosource.h"
#include "specimen/bbstation.h"
#include "widgets/stationwindows.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QImage picture()
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

bool writePicture(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && picture().save(path, "JPEG");
}

} // namespace

class TestCaptureLinks : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    CaptureWindow *m_cw = nullptr;
    QTemporaryDir m_sources;   // pictures imported from elsewhere

    QString examDir() const { return m_station->path(QStringLiteral("2026-12/1/")); }
    int stillCount() const { return int(ImageStore(currentDocument().imageDir()).stills().size()); }

    // One write of the named kind into the examination shown: true when it says it stored.
    bool write(const QString &writer)
    {
        if (writer == QLatin1String("still"))   // F4, the foot switch, 采图
            return m_cw->cap_image();
        if (writer == QLatin1String("frame grab"))
            return CaptureWindow::storeClipFrame(picture(), QRect(0, 0, 32, 24));
        if (writer == QLatin1String("scan")) {   // a scanned page goes in as the scan leaves it
            m_cw->pic_cap->setPicture(picture());
            return m_cw->scan_image();
        }
        if (writer == QLatin1String("picture import")) {
            DialogSeam::queueText(m_sources.filePath(QStringLiteral("a.jpg")));
            const int before = stillCount();
            m_cw->scan_im();
            return stillCount() > before;
        }
        if (writer == QLatin1String("device import")) {
            w_usbimg *device = w_usbimg::showFor(nullptr);
            DialogSeam::queueText(m_sources.path());   // 设置路径
            device->bt_pathset->click();
            DialogSeam::reset();   // what the window said of its folder before it was set
            const int before = stillCount();
            device->file_img_DblClick(0);
            device->close();
            return stillCount() > before;
        }
        if (writer == QLatin1String("pre-capture import")) {
            const QString item = QStringLiteral("姓名=张三");
            if (!precapture::addItem(item) || !writePicture(precapture::itemFolder(item) + QStringLiteral("0t.bmp")))
                return false;
            const precapture::ImportResult r = precapture::importItem(item, currentDocument().imageDir());
            if (!r.ok) {
                msgbox(r.error, MB_OK, MB_EXCLAMATION);   // as the pre-capture area says it
                if (!precapture::exists(item))
                    return true;   // a refusal must keep the item
            }
            return r.ok;
        }
        if (writer == QLatin1String("specimen import")) {
            const specimen::ImportResult r = specimen::importStills(m_sources.path(), currentDocument().imageDir());
            if (!r.refused.isEmpty())
                msgbox(r.refused, MB_OK, MB_EXCLAMATION);   // as the specimen library says it
            return !r.copied.isEmpty() || (r.failed == 0 && r.refused.isEmpty());
        }
        if (writer == QLatin1String("clip")) {   // F5
            inputHooks().recorderToggle();
            const bool recording = appState().g_recording_flag;
            if (recording)
                inputHooks().recorderToggle();
            return recording;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_sources.isValid());
        QVERIFY(writePicture(m_sources.filePath(QStringLiteral("a.jpg"))));
    }
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        QVERIFY(QDir().mkpath(examDir() + QStringLiteral("image")));
        QVERIFY(QDir().mkpath(examDir() + QStringLiteral("avi")));
        ExamDocument &cur = currentDocument();
        cur.place(QStringLiteral("1"), m_station->path(QStringLiteral("2026-12/")), examDir());
        w_imglist::instance()->CreateThumbs(cur.imageDir());
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        appState().g_video_interface = QStringLiteral("wdm");
        m_cw = createCaptureWindow(QStringLiteral("wdm"));
        stationWindows().g_capture_window = m_cw;
        m_cw->resize(800, 600);
        m_cw->form_load();
        QVERIFY(m_cw->video()->waitForFrame(5000));
        DialogSeam::reset();
    }
    void cleanup()
    {
        delete w_capvideo::existing();
        delete w_usbimg::current();
        delete m_cw;
        m_cw = nullptr;
        m_station.reset();
    }

    void writesNeverGoThroughALink_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("linked");   // which folder was moved out and linked
        QTest::addColumn<QString>("writtenIn");   // the folder the writer writes into
        for (const char *writer : {"still", "frame grab", "scan", "picture import", "device import",
                                   "pre-capture import", "specimen import", "clip"}) {
            const QString into = QLatin1String(writer) == QLatin1String("clip") ? QStringLiteral("avi")
                                                                                : QStringLiteral("image");
            for (const QString &linked : {QStringLiteral("examination"), QStringLiteral("month"), into,
                                          QStringLiteral("nowhere")})
                QTest::addRow("%s, %s", writer, qPrintable(linked)) << QString::fromLatin1(writer) << linked << into;
        }
    }
    void writesNeverGoThroughALink()
    {
        QFETCH(QString, writer);
        QFETCH(QString, linked);
        QFETCH(QString, writtenIn);
        // The folder as it was, moved outside, and a link in its place; "nowhere": the link
        // is left after the folder outside was removed.
        QTemporaryDir outside;
        const QString moved = QDir::cleanPath(examDir() + (linked == QLatin1String("month") ? QStringLiteral("..")
                                                           : linked == writtenIn              ? writtenIn
                                                                                              : QString()));
        const QString there = outside.filePath(QFileInfo(moved).fileName());
        QVERIFY(QDir().rename(moved, there));
        QVERIFY(QFile::link(there, moved));
        if (linked == QLatin1String("nowhere"))
            QVERIFY(QDir(there).removeRecursively());
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        const int shown = w_imglist::instance()->grid->count();

        QVERIFY(!write(writer));
        QCOMPARE(contentsOf(outside.path()), before);
        QVERIFY(!appState().g_recording_flag);
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(examDir() + writtenIn));
        const QStringList said = DialogSeam::messages();
        QVERIFY2(said.size() == 1, qPrintable(said.join(QLatin1Char('\n'))));
        QVERIFY2(said.first().contains(folder) && said.first().contains(QStringLiteral("工作站文件夹之外")), qPrintable(said.first()));
        QCOMPARE(w_imglist::instance()->grid->count(), shown);   // no thumbnail of a still not stored

        // Back in place, the same writer stores (a clip only where an encoder is installed).
        QVERIFY(QFile::remove(moved));
        if (linked != QLatin1String("nowhere"))
            QVERIFY(QDir().rename(there, moved));
        QVERIFY(QDir().mkpath(examDir() + QStringLiteral("image")) && QDir().mkpath(examDir() + QStringLiteral("avi")));
        DialogSeam::reset();
        if (writer == QLatin1String("clip") && VideoSource::recordingEncoders().isEmpty())
            return;
        QVERIFY2(write(writer), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
    }

    // The examination's folder (or its month folder, or its avi/) moved away while a clip
    // records, a link or another folder left in its place: the stop puts no clip through the
    // link nor anywhere but the folder the recording was made in, and only while that is still
    // the examination's; otherwise the recording stays as it was written, under its hidden
    // name, and the operator is told where. With the folders back, the next clip is kept.
    void clipStopChecksItsFolderAgain_data()
    {
        QTest::addColumn<QString>("moved");      // examination, month, avi
        QTest::addColumn<bool>("linked");        // a link in its place, else a new empty folder
        QTest::addColumn<QString>("said");
        const QString outside = QStringLiteral("工作站文件夹之外");
        const QString replaced = QStringLiteral("在录制时被移走或替换");
        QTest::newRow("examination folder, link") << "examination" << true << outside;
        QTest::newRow("month folder, link") << "month" << true << outside;
        QTest::newRow("avi, link") << "avi" << true << outside;
        QTest::newRow("avi, another folder") << "avi" << false << replaced;
        QTest::newRow("examination folder, another folder") << "examination" << false << replaced;
    }
    void clipStopChecksItsFolderAgain()
    {
        QFETCH(QString, moved);
        QFETCH(bool, linked);
        QFETCH(QString, said);
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        inputHooks().recorderToggle();   // F5
        QVERIFY(appState().g_recording_flag);
        const QString avi = examDir() + QStringLiteral("avi/");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(avi + QStringLiteral(".1.avi.part")).size() > 0, 10000);

        QTemporaryDir outside;
        const QString folder = QDir::cleanPath(examDir() + (moved == QLatin1String("month") ? QStringLiteral("..")
                                                            : moved == QLatin1String("avi") ? QStringLiteral("avi")
                                                                                             : QString()));
        const QString there = outside.filePath(QFileInfo(folder).fileName());
        QVERIFY(QDir().rename(folder, there));
        QVERIFY(linked ? QFile::link(there, folder) : QDir().mkpath(avi));
        const QString written = QDir(there).filePath(
            moved == QLatin1String("month") ? QStringLiteral("1/avi/.1.avi.part")
            : moved == QLatin1String("avi") ? QStringLiteral(".1.avi.part") : QStringLiteral("avi/.1.avi.part"));
        QVERIFY(QFileInfo(written).isFile());

        DialogSeam::reset();
        inputHooks().recorderToggle();   // F5 stops
        QVERIFY(!appState().g_recording_flag);
        const QStringList told = DialogSeam::messages();
        QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral("录像未能保存")) && told.first().contains(said)
                     && told.first().contains(QDir::toNativeSeparators(QDir::cleanPath(avi)))
                     && told.first().contains(QDir::toNativeSeparators(written)),
                 qPrintable(told.join(QLatin1Char('\n'))));
        // Nowhere a clip: the recording as the muxer ended it, under its hidden name.
        const QMap<QString, QByteArray> out = contentsOf(outside.path());
        for (auto it = out.begin(); it != out.end(); ++it)
            QVERIFY2(!it.key().endsWith(QLatin1String(".avi")), qPrintable(it.key()));
        QVERIFY(QFileInfo(written).size() > 0);
        if (!linked)
            QCOMPARE(QDir(avi).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());

        // Back in place: the next clip is recorded and kept.
        QVERIFY(linked ? QFile::remove(folder) : QDir(folder).removeRecursively());
        QVERIFY(QDir().rename(there, folder));
        DialogSeam::reset();
        inputHooks().recorderToggle();
        QVERIFY(appState().g_recording_flag);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(avi + QStringLiteral(".2.avi.part")).size() > 0, 10000);
        inputHooks().recorderToggle();
        QVERIFY2(DialogSeam::messages().isEmpty(), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(avi + QStringLiteral("2.avi")).isFile());
    }
};

QTEST_MAIN(TestCaptureLinks)
#include "tst_capturelinks.moc"
