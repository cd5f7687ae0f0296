// The clip recorder and the clip player on GStreamer's test source: F5 starts and stops a
// recording into the next free clip, the clip plays back to its end and a grabbed frame
// becomes the next still; the recorder's refusals and its list across examinations.
#include "capture/capturewindow.h"
#include "capture/cliprecorder.h"
#include "capture/w_capvideo.h"
#include "cases/casehooks.h"
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/precapture.h"
#include "images/w_currday.h"
#include "images/w_film.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/video/avirepair.h"
#include "platform/video/videoplayer.h"
#include "platform/video/videosource.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Whole frames in a recording under way: the muxer writes its header first, and a loaded
// machine can take seconds before the first frame follows.
int wholeFrames(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? avirepair::inspect(f).frames : 0;
}

void clickItem(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    QString m_exam;
    CaptureWindow *m_cw = nullptr;

    void loadCaptureWindow()
    {
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        appState().g_video_interface = QStringLiteral("wdm");
        m_cw = createCaptureWindow(QStringLiteral("wdm"));
        stationWindows().g_capture_window = m_cw;
        m_cw->resize(800, 600);
        m_cw->form_load();
        QVERIFY(m_cw->video()->waitForFrame(5000));
    }

private Q_SLOTS:
    void init()
    {
        ExamDocument &cur = currentDocument();
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_exam = m_station->path(QStringLiteral("2026-12/1/"));
        QVERIFY(QDir().mkpath(m_exam + QStringLiteral("image")));
        cur.place(cur.id(), cur.monthDir(), m_exam);
        w_imglist::instance()->CreateThumbs(cur.imageDir());
    }
    void cleanup()
    {
        if (w_film *f = w_film::existing())
            delete f;
        delete w_capvideo::existing();
        delete m_cw;
        m_cw = nullptr;
        m_station.reset();
    }

    void nextClipName_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty") << QStringList() << "1.avi";
        QTest::newRow("1 to 3") << QStringList{"1.avi", "2.avi", "3.avi"} << "4.avi";
        QTest::newRow("gap below the highest") << QStringList{"1.avi", "3.avi"} << "4.avi";
        QTest::newRow("recording under way") << QStringList{"1.avi", ".2.avi.part"} << "3.avi";
        QTest::newRow("other names") << QStringList{"a.avi"} << "2.avi";
        // Numbers past an int count on in 64 bits; names too large for the numbering are
        // counted as other names. No present name is ever handed out.
        QTest::newRow("int's largest") << QStringList{"2147483647.avi"} << "2147483648.avi";
        QTest::newRow("int's largest recording") << QStringList{"2147483646.avi", ".2147483647.avi.part"}
                                                 << "2147483648.avi";
        QTest::newRow("past an int") << QStringList{"5.avi", "4294967296.avi"} << "4294967297.avi";
        QTest::newRow("below the limit, the next taken")
            << QStringList{"999999999999999999.avi", "1000000000000000000.avi"} << "1000000000000000001.avi";
        QTest::newRow("at the limit") << QStringList{"5.avi", "1000000000000000000.avi"} << "6.avi";
        QTest::newRow("64 bits' largest") << QStringList{"9223372036854775807.avi"} << "2.avi";
        QTest::newRow("past 64 bits") << QStringList{"99999999999999999999.avi", "1.avi"} << "3.avi";
    }
    void nextClipName()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, next);
        const QString folder = m_exam + QStringLiteral("avi/");
        for (const QString &n : present)
            touch(folder + n);
        QCOMPARE(cliprecorder::nextClipName(folder), next);
    }

    void minuteLimit_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<bool>("reached");
        QTest::newRow("1 at 59.999 s") << "1" << qint64(59999) << false;
        QTest::newRow("1 at 60 s") << "1" << qint64(60000) << true;
        QTest::newRow("60 at 3599.999 s") << "60" << qint64(3599999) << false;
        QTest::newRow("60 at 3600 s") << "60" << qint64(3600000) << true;
        QTest::newRow("1.4 rounds to 1") << "1.4" << qint64(60000) << true;
        QTest::newRow("1.6 rounds to 2") << "1.6" << qint64(119999) << false;
        QTest::newRow("letters") << "ab" << qint64(1) << true;
        QTest::newRow("empty") << "" << qint64(1) << true;
        QTest::newRow("too large") << "1e12" << qint64(1) << true;
    }
    void minuteLimit()
    {
        QFETCH(QString, minutes);
        QFETCH(qint64, elapsedMs);
        QFETCH(bool, reached);
        QCOMPARE(cliprecorder::limitReached(elapsedMs, minutes), reached);
    }

    // The minute limit ends a recording at its time on an elapsed clock, within a frame,
    // however the one-second ticks fall (early or late): five clips in a row on a clock the
    // test moves, none ended before 60 s, each as soon as its 60 s are reached, each kept.
    void limitStopsWithinAFrame()
    {
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        w_capvideo *rec = w_capvideo::instance();
        rec->Combo1->setCurrentText(QStringLiteral("1"));
        auto *limit = rec->findChild<QTimer *>(QStringLiteral("limitTimer"));
        QVERIFY(limit);
        const qint64 frameMs = 1000 / VideoSource::Options().framerate;
        qint64 now = 5000000;
        struct Reset {
            ~Reset() { w_capvideo::setClockForTesting({}); }
        } reset;
        w_capvideo::setClockForTesting([&now] { return now; });
        for (int clip = 1; clip <= 5; ++clip) {
            const qint64 start = now;
            QVERIFY(rec->cmd_luzhi());
            QVERIFY(limit->isActive());
            QCOMPARE(limit->interval(), 60000);
            // Coarse ticks: a little early each (59 of them fall before 59 s), then one at
            // the last millisecond before the limit.
            for (int tick = 1; tick < 60; ++tick) {
                now += 999;
                rec->Timer1_Timer();
            }
            now = start + 59999;
            rec->Timer1_Timer();
            QVERIFY(appState().g_recording_flag);
            QCOMPARE(limit->interval(), 1);
            // The limit's own timer comes, late by less than a frame: it ends the clip then.
            now = start + 60000 + (clip - 1) * frameMs / 5;
            QTRY_VERIFY_WITH_TIMEOUT(!appState().g_recording_flag, 5000);
            QCOMPARE(rec->recordingMs(), 60000 + (clip - 1) * frameMs / 5);
            QCOMPARE(rec->lb_tishi->text(), QStringLiteral("已经停止"));
            QVERIFY(QFileInfo(m_exam + QStringLiteral("avi/%1.avi").arg(clip)).size() > 0);
            now += 10000;
        }
        // On the real clock, made to stand 59.3 s past the start once it has begun: the clip
        // ends at 60 s, not at the next tick (60.3 s).
        QElapsedTimer real;
        real.start();
        int reads = 0;
        w_capvideo::setClockForTesting([&real, &reads] { return reads++ == 0 ? 0 : real.elapsed() + 59300; });
        QVERIFY(rec->cmd_luzhi());
        QTRY_VERIFY_WITH_TIMEOUT(!appState().g_recording_flag, 5000);
        // A loaded machine may run the stop a little late; never early, never at a tick.
        QVERIFY2(rec->recordingMs() >= 60000 && rec->recordingMs() < 60250, qPrintable(QString::number(rec->recordingMs())));
        QVERIFY(QFileInfo(m_exam + QStringLiteral("avi/6.avi")).size() > 0);
    }

    // A limit that is no number of minutes (or too large to count), or none, counts as reached:
    // the recording runs to the next tick of the clock and ends there with its clip kept,
    // unsaid, the report not marked changed. Typed while it records, it waits for the tick too.
    void limitReachedAtTheTick_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("typed");   // typed while it records, else set before
        QTest::addColumn<bool>("ends");
        QTest::newRow("letters") << "ab" << false << true;
        QTest::newRow("letters typed") << "ab" << true << true;
        QTest::newRow("empty") << "" << false << true;
        QTest::newRow("emptied") << "" << true << true;
        QTest::newRow("too large") << "1e12" << false << true;
        QTest::newRow("no minutes") << "0" << false << true;
        QTest::newRow("one minute") << "1" << false << false;
    }
    void limitReachedAtTheTick()
    {
        QFETCH(QString, minutes);
        QFETCH(bool, typed);
        QFETCH(bool, ends);
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        w_capvideo *rec = w_capvideo::instance();
        qint64 now = 1000;
        struct Reset {
            ~Reset() { w_capvideo::setClockForTesting({}); }
        } reset;
        w_capvideo::setClockForTesting([&now] { return now; });
        rec->Combo1->setCurrentText(typed ? QStringLiteral("60") : minutes);
        currentDocument().setModified(false);
        DialogSeam::reset();
        QVERIFY(rec->cmd_luzhi());
        const QString avi = m_exam + QStringLiteral("avi/");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(avi + QStringLiteral(".1.avi.part")).size() > 0, 10000);
        now += 300;
        if (typed)
            rec->Combo1->setCurrentText(minutes);
        QVERIFY(appState().g_recording_flag);
        now += 700;
        rec->Timer1_Timer();
        QCOMPARE(appState().g_recording_flag, !ends);
        if (!ends)
            rec->stoplu();
        QCOMPARE(rec->lb_tishi->text(), QStringLiteral("已经停止"));
        QVERIFY(QFileInfo(avi + QStringLiteral("1.avi")).size() > 0);
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(currentDocument().modified(), !ends);
    }

    // The recorder's note is read only from the station's own file: recording.jnl, or without
    // it the copy its write aside left (its name and six letters, nothing after). A link at
    // either name, or a file of another name, names no recording.
    void whatIsReadAsTheNote_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");   // the entry is a link to a file outside that holds the note
        QTest::addColumn<bool>("read");
        QTest::newRow("the note") << "recording.jnl" << false << true;
        QTest::newRow("the note, a link") << "recording.jnl" << true << false;
        QTest::newRow("its copy alone") << "recording.jnl.AbC123" << false << true;
        QTest::newRow("its copy alone, a link") << "recording.jnl.AbC123" << true << false;
        QTest::newRow("a copy of another shape") << "recording.jnl.old" << false << false;
        QTest::newRow("a copy's name and a newline") << "recording.jnl.AbC123\n" << false << false;
    }
    void whatIsReadAsTheNote()
    {
        QFETCH(QString, name);
        QFETCH(bool, link);
        QFETCH(bool, read);
        const QString part = QStringLiteral("2026-12/1/avi/.1.avi.part");
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString at = m_station->path(name);
        const QString file = link ? outside.filePath(QStringLiteral("note")) : at;
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(part.toUtf8()) > 0);
        f.close();
        if (link)
            QVERIFY(QFile::link(file, at));
        const QString noted = cliprecorder::notedRecording();
        QCOMPARE(noted.isEmpty() ? noted : QDir::cleanPath(noted), read ? QDir::cleanPath(m_station->path(part)) : QString());
    }

    // A stop that cannot put its clip in place (a folder took the clip's name meanwhile; also
    // when the muxer's end never came and no clip could be made of the recording) says so, why,
    // and where the recording stays under its hidden name; one that placed its clip says
    // nothing. The same when the capture window closed under the recording (its close stopped
    // it) before the recorder's stop; and when its folder was moved away meanwhile, the stop
    // says that the folder holds no recording.
    void stopSaysWhatBecameOfTheClip_data()
    {
        QTest::addColumn<QString>("taken");   // what takes the clip's name meanwhile: "folder", "file" or nothing
        QTest::addColumn<bool>("windowClosed");
        QTest::addColumn<QString>("why");   // besides where the recording stays
        QTest::addColumn<bool>("endNeverCame");
        QTest::newRow("placed") << "" << false << "" << false;
        QTest::newRow("placed after its end never came") << "" << false << "" << true;
        QTest::newRow("name taken by a folder") << "folder" << false << "录像无法改名为 1.avi" << false;
        QTest::newRow("end never came, name taken by a folder") << "folder" << false << "录像没有正常结束，也无法修复" << true;
        QTest::newRow("window closed, placed") << "" << true << "" << false;
        QTest::newRow("window closed, name taken by a folder") << "folder" << true << "" << false;
        // A file at the clip's name is not the clip while its recording is still hidden beside it.
        QTest::newRow("window closed, end never came, name taken by a file") << "file" << true << "" << true;
        QTest::newRow("window closed, folder moved away") << "" << true << "中没有录制的文件" << false;
    }
    void stopSaysWhatBecameOfTheClip()
    {
        QFETCH(QString, taken);
        QFETCH(bool, windowClosed);
        const bool nameTaken = !taken.isEmpty();
        QFETCH(QString, why);
        QFETCH(bool, endNeverCame);
        struct Reset {
            ~Reset() { VideoSource::setStopWaitForTesting(10000); }
        } reset;
        VideoSource::setStopWaitForTesting(endNeverCame ? 0 : 10000);
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        w_capvideo *rec = w_capvideo::instance();
        QVERIFY(rec->cmd_luzhi());
        const QString avi = m_exam + QStringLiteral("avi/");
        const QString part = avi + QStringLiteral(".1.avi.part");
        QTRY_VERIFY_WITH_TIMEOUT(wholeFrames(part) > 0, 30000);
        if (taken == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(avi + QStringLiteral("1.avi")));
        else if (taken == QLatin1String("file"))
            touch(avi + QStringLiteral("1.avi"));
        // Moved away, another avi/ in its place: the recording goes on in the one moved.
        const bool moved = !why.isEmpty() && !nameTaken;
        QTemporaryDir outside;
        if (moved)
            QVERIFY(QDir().rename(avi, outside.filePath(QStringLiteral("avi"))) && QDir().mkpath(avi));
        if (windowClosed) {
            delete m_cw;
            m_cw = nullptr;
        }
        DialogSeam::reset();
        rec->stoplu();
        QVERIFY(!appState().g_recording_flag);
        QCOMPARE(rec->lb_tishi->text(), QStringLiteral("已经停止"));
        const QStringList told = DialogSeam::messages();
        if (moved) {
            QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral("录像未能保存："))
                         && told.first().contains(QDir::toNativeSeparators(QDir::cleanPath(avi)) + QLatin1Char(' ') + why),
                     qPrintable(told.join(QLatin1Char('\n'))));
            QVERIFY(QFileInfo(outside.filePath(QStringLiteral("avi/.1.avi.part"))).size() > 0);
            QCOMPARE(QDir(avi).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
            return;
        }
        if (!nameTaken) {
            QCOMPARE(told, QStringList());
            QVERIFY(QFileInfo(avi + QStringLiteral("1.avi")).isFile());
            QVERIFY(!QFileInfo::exists(part));
            QCOMPARE(cliprecorder::notedRecording(), QString());
            return;
        }
        QVERIFY2(told.size() == 1 && told.first().startsWith(QStringLiteral("录像未能保存：")) && told.first().contains(why)
                     && told.first().contains(QStringLiteral("录制的文件留在 ") + QDir::toNativeSeparators(part)),
                 qPrintable(told.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(part).size() > 0);
        QCOMPARE(QFileInfo(avi + QStringLiteral("1.avi")).isDir(), taken == QLatin1String("folder"));
        if (taken == QLatin1String("file"))
            QCOMPARE(QFileInfo(avi + QStringLiteral("1.avi")).size(), 0);
        // Still noted: the next start offers the recording left behind.
        QCOMPARE(QDir::cleanPath(cliprecorder::notedRecording()), QDir::cleanPath(part));
    }

    void recordPlayAndGrab()
    {
        ExamDocument &cur = currentDocument();
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        const QString avi = m_exam + QStringLiteral("avi/");
        touch(avi + QStringLiteral("2.avi"));   // a clip left after 1.avi was deleted

        // F5 opens the recorder and records.
        inputHooks().recorderToggle();
        w_capvideo *rec = w_capvideo::existing();
        QVERIFY(rec);
        QVERIFY(appState().g_recording_flag);
        QCOMPARE(rec->recordingClip(), avi + QStringLiteral("3.avi"));
        QCOMPARE(rec->lb_tishi->text(), QStringLiteral("正在录制...."));
        const QString partial = avi + QStringLiteral(".3.avi.part");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > 0, 10000);
        // Noted in the station folder while it records, for a start after a kill.
        QCOMPARE(cliprecorder::notedRecording(), partial);
        const qint64 first = QFileInfo(partial).size();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(partial).size() > first, 10000);
        // 录制 while recording does nothing.
        QVERIFY(!rec->cmd_luzhi());
        QCOMPARE(rec->recordingClip(), avi + QStringLiteral("3.avi"));

        // F5 again stops; the clip is whole under its name.
        cur.setModified(false);
        inputHooks().recorderToggle();
        QVERIFY(!appState().g_recording_flag);
        QVERIFY(cur.modified());
        QCOMPARE(rec->lb_tishi->text(), QStringLiteral("已经停止"));
        QCOMPARE(QDir(avi).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{"2.avi", "3.avi"}));
        QCOMPARE(cliprecorder::notedRecording(), QString());
        QVERIFY(!QFile::exists(m_station->path(QStringLiteral("recording.jnl"))));

        // Played in the clip player to its end; the frame shown becomes the next still.
        rec->show();
        clickItem(rec->File1, QStringLiteral("3.avi"));
        QCOMPARE(rec->selectedClip(), QStringLiteral("3.avi"));
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("left-f"), QStringLiteral("10"), setIniPath());
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("top-f"), QStringLiteral("20"), setIniPath());
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("height-f"), QStringLiteral("80"), setIniPath());
        ini_write(QStringLiteral("特殊采集"), QStringLiteral("width-f"), QStringLiteral("100"), setIniPath());
        rec->Command1_Click();
        w_film *film = w_film::existing();
        QVERIFY(film);
        QVERIFY(film->C_Inter->isVisible());
        QCOMPARE(film->cropRegion(), QRect(10, 20, 100, 80));
        QSignalSpy ended(film->player, &VideoPlayer::finished);
        QVERIFY(ended.wait(15000));
        QCOMPARE(film->player->frameSize(), m_cw->video()->nativeSize());
        QVERIFY(film->cap_image());
        const QString still = cur.imageDir() + QStringLiteral("0.bmp");
        QCOMPARE(QImage(still).size(), QSize(100, 80));
        QCOMPARE(w_imglist::instance()->grid->fileName(0), QStringLiteral("0.bmp"));

        // The case browser's 播放: the same clip plays, with nothing to grab.
        cases::caseHooks().playClip(avi + QStringLiteral("3.avi"), nullptr);
        QVERIFY(!film->C_Inter->isVisible());
        QVERIFY(!film->C_pause->isVisible());
        QCOMPARE(film->player->fileName(), avi + QStringLiteral("3.avi"));
        QVERIFY(film->player->state() == VideoPlayer::Playing);
    }

    // The clip marks the examination it went into modified, whichever report is in front at
    // the stop; one opened since in its place is not marked.
    void clipMarksTheExaminationThatReceivedIt()
    {
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        ExamDocument &cur = currentDocument();
        ExamDocument &opened = openedDocument();
        const QString stored = m_station->path(QStringLiteral("2026-12/2/"));
        QVERIFY(QDir().mkpath(stored));
        opened.place(QStringLiteral("2"), cur.monthDir(), stored);
        reportInFront().setOpened(true);
        cur.setModified(false);
        opened.setModified(false);
        w_capvideo *rec = w_capvideo::instance();
        QVERIFY(rec->cmd_luzhi());
        QCOMPARE(rec->recordingClip(), stored + QStringLiteral("avi/1.avi"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(stored + QStringLiteral("avi/.1.avi.part")).size() > 0, 10000);
        reportInFront().setOpened(false);
        rec->stoplu();
        QVERIFY(QFileInfo::exists(stored + QStringLiteral("avi/1.avi")));
        QVERIFY(opened.modified());
        QVERIFY(!cur.modified());

        opened.setModified(false);
        reportInFront().setOpened(true);
        QVERIFY(rec->cmd_luzhi());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(stored + QStringLiteral("avi/.2.avi.part")).size() > 0, 10000);
        const QString next = m_station->path(QStringLiteral("2026-12/3/"));
        QVERIFY(QDir().mkpath(next));
        opened.place(QStringLiteral("3"), cur.monthDir(), next);
        rec->stoplu();
        QVERIFY(QFileInfo::exists(stored + QStringLiteral("avi/2.avi")));
        QVERIFY(!opened.modified());
        QVERIFY(!cur.modified());
    }

    void captureIntoPrecaptureItem()
    {
        loadCaptureWindow();
        w_currday *area = w_currday::instance();
        area->formint();
        area->cb_name->addItem(QStringLiteral("检查号"));
        area->cb_name->setCurrentText(QStringLiteral("检查号"));
        area->txt_value->setText(QStringLiteral("8802"));
        area->exbt_pp_Click();
        QVERIFY(appState().g_yc_active);
        area->exbt_cap_Click();
        area->exbt_cap_Click();
        const QString folder = precapture::itemFolder(QStringLiteral("检查号=8802"));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"0t.bmp", "1t.bmp"}));
        QCOMPARE(area->grid->fileName(1), QStringLiteral("1t.bmp"));
        // The examination's own stills are untouched.
        QCOMPARE(QDir(currentDocument().imageDir()).entryList(QDir::Files), QStringList());
        delete area;
    }

    void refusalsAndTheListAcrossExaminations()
    {
        w_capvideo *rec = w_capvideo::instance();
        // No capture device: the start says so and nothing records.
        DialogSeam::reset();
        QVERIFY(!rec->cmd_luzhi());
        QVERIFY(!appState().g_recording_flag);
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().startsWith(QStringLiteral("录像无法开始")));
        // A stop with nothing recorded changes nothing.
        currentDocument().setModified(false);
        rec->stoplu();
        QVERIFY(!currentDocument().modified());
        QVERIFY(rec->lb_tishi->text().isEmpty());

        touch(m_exam + QStringLiteral("avi/1.avi"));
        rec->video_refresh();
        rec->show();
        clickItem(rec->File1, QStringLiteral("1.avi"));
        QCOMPARE(rec->selectedClip(), QStringLiteral("1.avi"));
        // Another examination shown: the choice made in the first one is gone.
        const QString other = m_station->path(QStringLiteral("2026-12/2/"));
        QDir().mkpath(other);
        openedDocument().place(openedDocument().id(), openedDocument().monthDir(), other);
        reportInFront().setOpened(true);
        rec->video_refresh();
        QVERIFY(rec->selectedClip().isEmpty());
        DialogSeam::reset();
        rec->Command4_Click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("请选择要删除的文件！")});
        QVERIFY(QFileInfo::exists(m_exam + QStringLiteral("avi/1.avi")));
        QVERIFY(QFileInfo(other + QStringLiteral("avi")).isDir());
    }

    void compressorChoice()
    {
        if (VideoSource::recordingEncoders().isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        loadCaptureWindow();
        w_capvideo *rec = w_capvideo::instance();
        rec->Command3_Click();
        dlgChooseCompressor *dlg = rec->compressorDialog;
        QVERIFY(dlg);
        QCOMPARE(dlg->list->count(), VideoSource::recordingEncoders().size());
        dlg->list->clearSelection();
        dlg->OKButton_Click();
        QCOMPARE(ini_read(QStringLiteral("录制设置"), QStringLiteral("压缩方式"), setIniPath()), QStringLiteral("-1"));
        // Automatic: the first preferred encoder.
        rec->cpssfirst();
        QCOMPARE(m_cw->video()->encoder(), VideoSource::recordingEncoders().first());
    }
};

QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
