// The special-capture scheme editor over the capture window on the test source: the frozen
// frame and crop shape, the switch, shape and negative taking effect at once, scheme files
// only under set_info/capsize/, and the live picture back whenever the editor goes.
#include "capture/capturecontrols.h"
#include "capture/capturescheme.h"
#include "capture/capturewindow.h"
#include "capture/w_videoset.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "images/w_imglist.h"
#include "platform/dialogs.h"
#include "platform/ini.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Reads one key of the 特殊采集 section from the named scheme's file, as the checks below look at what
// a scheme file holds after a save.
QString scheme(const QString &name, const char *key)
{
    return ini_read(QStringLiteral("特殊采集"), QString::fromUtf8(key), schemeFilePath(name));
}

} // namespace

class TestVideoSet : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // Recreated by loadWindow and deleted in cleanup. The test owns it; it is also registered in
    // stationWindows.
    CaptureWindow *m_cw = nullptr;

    // Deletes any earlier window first, so a test can call this again to stand for the next start
    // of the program, as switchOnWithoutNameSavesTheTemporaryScheme does after resetAppState.
    void loadWindow()
    {
        delete m_cw;
        appState().g_video_interface = QStringLiteral("wdm");
        m_cw = createCaptureWindow(QStringLiteral("wdm"));
        stationWindows().g_capture_window = m_cw;
        m_cw->resize(800, 600);
        m_cw->form_load();
        m_cw->s_read_videoini();
    }
    // The special-capture action works as a toggle: the first trigger shows the editor, and a
    // second trigger on a visible editor hides that same instance. current() gives the editor, or
    // null once it is gone.
    w_videoset *toggle()
    {
        w_imglist::instance()->m_special->trigger();
        return w_videoset::current();
    }
    // isVisibleTo(m_cw) judges visibility relative to the capture window, so this works even
    // though the window itself is never shown. Live means the camera is visible and the
    // frozen-frame canvas is hidden.
    bool live() const { return m_cw->Cam->isVisibleTo(m_cw) && !m_cw->pic_videosize->isVisibleTo(m_cw); }

private Q_SLOTS:
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        // resetAppState runs before g_app_dir is set, since reset would clear it. The same pair
        // repeats where a restart is simulated.
        resetAppState();
        appState().g_app_dir = m_station->dir();
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        // A scheme name already present lets openingWithSpecialCaptureOff show that closing with
        // the switch off leaves it untouched.
        ini_write(QStringLiteral("采图方案"), QStringLiteral("value"), QStringLiteral("old"), setIniPath());
        loadWindow();
    }
    void cleanup()
    {
        // The editor may already be gone, in which case current() is null.
        delete w_videoset::current();
        delete m_cw;
        m_cw = nullptr;
        m_station.reset();
    }

    void openingWithSpecialCaptureOff()
    {
        QVERIFY(live());
        w_videoset *e = toggle();
        QVERIFY(e && e->isVisible());
        QVERIFY(!e->ck_tscap->isChecked());
        QVERIFY(!e->frm_fangan->isVisibleTo(e));
        // The frozen frame at its natural size at (10, 10) instead of the live picture.
        QVERIFY(!m_cw->Cam->isVisibleTo(m_cw));
        QCOMPARE(m_cw->pic_videosize->geometry(), QRect(10, 10, 640, 480));
        QVERIFY(m_cw->sp_size->isVisibleTo(m_cw));
        QVERIFY(QFileInfo(appPath(QStringLiteral("set_info/capsize"))).isDir());

        e->close();
        // The editor goes away after close() returns rather than within it, so the check polls.
        QTRY_VERIFY(!w_videoset::current());
        QVERIFY(live());
        // Closing with the switch off records "-1" as the special-capture value.
        QCOMPARE(setIni("特殊采图", "value"), QStringLiteral("-1"));
        QCOMPARE(setIni("采图方案", "value"), QStringLiteral("old"));
    }

    void switchOnWithoutNameSavesTheTemporaryScheme()
    {
        w_videoset *e = toggle();
        // The switch, the shape and the negative each change appState at once, before any close or
        // save.
        e->ck_tscap->click();
        QVERIFY(appState().g_special_capture);
        QVERIFY(e->frm_fangan->isVisibleTo(e));
        e->rd_round->click();
        QCOMPARE(appState().g_cap_shape, QStringLiteral("round"));
        QCOMPARE(m_cw->sp_size->shape(), CropShape::Oval);
        e->ck_invert->click();
        QVERIFY(appState().g_cap_negative);
        e->Command1->click();
        QCOMPARE(m_cw->sp_size->geometry(), QRect(2, 2, 634, 474));
        // Stands for the user dragging the crop frame. Close then stores this rectangle in the
        // scheme.
        m_cw->sp_size->setGeometry(100, 50, 200, 120);
        e->close();
        // The switch was turned on and no scheme was named, so close saves under 临时方案 and makes it
        // the current scheme.
        QCOMPARE(setIni("特殊采图", "value"), QStringLiteral("ture"));
        QCOMPARE(setIni("采图方案", "value"), QStringLiteral("临时方案"));
        QCOMPARE(scheme(QStringLiteral("临时方案"), "负像"), QStringLiteral("true"));
        QCOMPARE(scheme(QStringLiteral("临时方案"), "形状"), QStringLiteral("round"));
        QCOMPARE(scheme(QStringLiteral("临时方案"), "left"), QStringLiteral("100"));
        QCOMPARE(scheme(QStringLiteral("临时方案"), "width"), QStringLiteral("200"));
        QVERIFY(live());

        // The next start crops by it.
        resetAppState();
        appState().g_app_dir = m_station->dir();
        loadWindow();
        QVERIFY(appState().g_special_capture);
        QCOMPARE(QRect(appState().g_cap_left, appState().g_cap_top, appState().g_cap_width, appState().g_cap_height),
                 QRect(100, 50, 200, 120));
        // And the editor opens on it.
        e = toggle();
        QVERIFY(e->ck_tscap->isChecked());
        QCOMPARE(e->frm_fangan->title(), QStringLiteral("临时方案"));
        QVERIFY(e->rd_round->isChecked());
        QCOMPARE(m_cw->sp_size->geometry(), QRect(100, 50, 200, 120));
    }

    void hidingBringsTheLivePictureBack()
    {
        w_videoset *e = toggle();
        QVERIFY(!live());
        e->ck_tscap->click();
        QVERIFY(toggle() == e && !e->isVisible());
        QVERIFY(live());
        // Hiding writes nothing; showing again freezes a frame again.
        QCOMPARE(setIni("特殊采图", "value"), QStringLiteral("-1"));
        QVERIFY(toggle() == e && e->isVisible());
        QVERIFY(!live());
        // Starting a placement edit closes the editor.
        appState().g_video_settings_unlocked = true;
        m_cw->cmd_vset_MouseDown(Qt::RightButton, Qt::NoModifier);
        QTRY_VERIFY(!w_videoset::current());
        QCOMPARE(setIni("特殊采图", "value"), QStringLiteral("ture"));
        QVERIFY(m_cw->frm_videoshow->isVisibleTo(m_cw));
        // And the editor ends a placement edit when it opens.
        e = toggle();
        QVERIFY(!m_cw->frm_videoshow->isVisibleTo(m_cw));
        QVERIFY(e->isVisible());
    }

    void schemesLiveOnlyInTheSchemeFolder()
    {
        w_videoset *e = toggle();
        e->ck_tscap->click();
        m_cw->sp_size->setGeometry(20, 30, 160, 90);
        // 另存方案 to a folder elsewhere: saved in the scheme folder under that name.
        const QString elsewhere = m_station->path(QStringLiteral("elsewhere/胃镜.ini"));
        // DialogSeam answers the next file dialog with this path. A dialog with nothing queued
        // behaves as cancelled, as at 721 and 722.
        DialogSeam::queueText(elsewhere);
        e->cmd_saveas->click();
        // Only the base name of the chosen file is kept, and the scheme is written under the
        // scheme folder instead.
        QVERIFY(!QFile::exists(elsewhere));
        QCOMPARE(e->frm_fangan->title(), QStringLiteral("胃镜"));
        QCOMPARE(scheme(QStringLiteral("胃镜"), "height"), QStringLiteral("90"));
        QCOMPARE(scheme(QStringLiteral("胃镜"), "形状"), QStringLiteral("rect"));
        // A cancelled dialog changes nothing.
        e->cmd_saveas->click();
        e->cmd_open->click();
        QCOMPARE(e->frm_fangan->title(), QStringLiteral("胃镜"));

        // 打开方案: a file with only some keys gets the defaults, handles hidden.
        const QString partial = schemeFilePath(QStringLiteral("partial"));
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("形状"), QStringLiteral("round"), partial);
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("left"), QStringLiteral("7"), partial);
        m_cw->setselcut(QStringLiteral("cut"));
        m_cw->ShowHandles(true);
        DialogSeam::queueText(partial);
        e->cmd_open->click();
        QCOMPARE(e->frm_fangan->title(), QStringLiteral("partial"));
        QVERIFY(e->rd_round->isChecked());
        QVERIFY(!e->ck_invert->isChecked());
        const QRect canvas = m_cw->pic_videosize->geometry();
        // Keys absent from the file fall back to the canvas. The top is one below its top, and the
        // width and height are one less than its own, while left comes from the file as 7.
        QCOMPARE(m_cw->sp_size->geometry(), QRect(7, canvas.top() + 1, canvas.width() - 1, canvas.height() - 1));
        QVERIFY(!m_cw->picHandle[0]->isVisibleTo(m_cw));
        QCOMPARE(appState().g_cap_left, 7);

        // 保存方案 writes under the caption; closing with a name writes no scheme file.
        m_cw->sp_size->setGeometry(1, 2, 3, 4);
        e->close();
        QCOMPARE(setIni("采图方案", "value"), QStringLiteral("partial"));
        // The width still reads "-1", so the 1, 2, 3, 4 geometry set just before close never
        // reached the file.
        QCOMPARE(scheme(QStringLiteral("partial"), "width"), QStringLiteral("-1"));
    }

    // An edge no picture has is a damaged line, read as missing: 1e10 overflowed the int and
    // the rectangle.
    void schemeEdgesBeyondAnyPicture_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("read");
        QTest::newRow("plain") << "7" << 7;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("1e10") << "1e10" << 11;
        QTest::newRow("-1e10") << "-1e10" << 11;
        QTest::newRow("hexadecimal beyond int") << "&HFFFFFFFFFF" << 11;
    }
    void schemeEdgesBeyondAnyPicture()
    {
        QFETCH(QString, left);
        const QString file = schemeFilePath(QStringLiteral("edge"));
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QVERIFY(ini_write(QStringLiteral("特殊采集"), QStringLiteral("left"), left, file));
        // Setting the width to the int's largest value makes the right edge overflow whatever left
        // is read. The read falls back to 299, which is the canvas width of 300 minus one.
        QVERIFY(ini_write(QStringLiteral("特殊采集"), QStringLiteral("width"), QStringLiteral("2147483647"), file));
        CaptureScheme s;
        // The canvas QRect(10, 20, 300, 200) supplies the fallbacks. A left that cannot be used
        // comes back as 11, which is one past the canvas left of 10.
        QVERIFY(readSchemeFile(file, QRect(10, 20, 300, 200), &s));
        QTEST(s.region.left(), "read");
        QCOMPARE(s.region.width(), 299);
    }

    void schemeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << "胃镜" << true;
        QTest::newRow("line break") << "a\nb" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("hidden") << ".x" << false;
        QTest::newRow("folder") << "a/b" << false;
        // U+80C3 takes three bytes in UTF-8, so 100 of them make the 300 bytes the row is named
        // for.
        QTest::newRow("300 bytes") << QString(100, QChar(0x80C3)) << false;
    }
    void schemeNames()
    {
        QFETCH(QString, name);
        // This calls only the name check; nothing is written to disk.
        QTEST(isSchemeName(name), "usable");
    }
};

QTEST_MAIN(TestVideoSet)
#include "tst_videoset.moc"
