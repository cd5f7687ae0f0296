// A station killed while it recorded a clip of an examination that was never saved: the next
// start finds the recording it left, makes it a clip that plays up to the kill, and asks about
// it with the stills: kept, it is a clip of the examination on screen; not kept, it moves into
// the holding area. A recording that holds no frame is said and kept or moved as it is.
#include "common/cliprecording.h"
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/startup/w_qidong.h"
#include "images/precapture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestLeftoverClips : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    cliprecording::Recording m_rec;
    QTemporaryDir m_tmp;

    // The frames a clip plays: the first ones of the recording, at least as many as were in
    // the file when it was cut.
    void playsTheRecording(const QString &clip, bool whole)
    {
        const clipdecode::Played p = clipdecode::play(clip);
        QVERIFY2(p.count() >= (whole ? m_rec.played.count() : 30), qPrintable(QString::number(p.count())));
        QCOMPARE(p.frames, m_rec.played.frames.mid(0, p.count()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_rec = cliprecording::record(m_tmp.path(), QString());
        if (m_rec.error.contains(QLatin1String("encoder")))
            QSKIP("no encoder for AVI recordings is installed");
        QVERIFY2(m_rec.error.isEmpty(), qPrintable(m_rec.error));
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
    }
    void cleanup()
    {
        unloadStation();
        st.reset();
    }

    void recordingLeftAtStart_data()
    {
        QTest::addColumn<QString>("left");       // what the recording is: cut, finished, empty, noise
        QTest::addColumn<int>("stills");
        QTest::addColumn<bool>("clipBefore");    // avi/1.avi was there already
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("note");       // what the question says besides
        const QString repaired = QStringLiteral("其中 1 段录像在录制时中断，已修复到中断前的最后一个完整画面。");
        const QString kept = QStringLiteral("未能修复的录像原样保留：\n.1.avi.part：");
        QTest::newRow("cut, kept") << "cut" << 0 << false << int(ID_YES) << QStringLiteral("1 段录像") << repaired;
        QTest::newRow("cut with stills, moved") << "cut" << 2 << false << int(ID_NO) << QStringLiteral("2 幅图像和 1 段录像") << repaired;
        QTest::newRow("cut beside a clip, kept as the next") << "cut" << 0 << true << int(ID_YES) << QStringLiteral("2 段录像") << repaired;
        QTest::newRow("finished before its rename, kept") << "finished" << 0 << false << int(ID_YES) << QStringLiteral("1 段录像") << QString();
        QTest::newRow("finished before its rename, moved") << "finished" << 1 << false << int(ID_NO) << QStringLiteral("1 幅图像和 1 段录像") << QString();
        QTest::newRow("empty, kept") << "empty" << 0 << false << int(ID_YES) << QStringLiteral("1 段未能修复的录像") << kept + QStringLiteral("不是录像文件");
        QTest::newRow("noise with stills and a clip, moved") << "noise" << 1 << true << int(ID_NO)
                                                             << QStringLiteral("1 幅图像、1 段录像和 1 段未能修复的录像")
                                                             << kept + QStringLiteral("不是录像文件");
    }
    void recordingLeftAtStart()
    {
        QFETCH(QString, left);
        QFETCH(int, stills);
        QFETCH(bool, clipBefore);
        QFETCH(int, answer);
        QFETCH(QString, asked);
        QFETCH(QString, note);
        const QString exam = monthFolder(stationToday(), appState().g_app_dir) + QStringLiteral("1/");
        const QByteArray recording = left == QLatin1String("cut")        ? m_rec.cutAlive
                                     : left == QLatin1String("finished") ? m_rec.finished
                                     : left == QLatin1String("noise")    ? QByteArray(5000, '\x5a')
                                                                         : QByteArray();
        QVERIFY(writeBytes(exam + QStringLiteral("avi/.1.avi.part"), recording));
        if (clipBefore)
            QVERIFY(writeBytes(exam + QStringLiteral("avi/1.avi"), m_rec.finished));
        for (int n = 0; n < stills; ++n)
            QVERIFY(writeBytes(exam + QStringLiteral("image/%1.bmp").arg(n), QByteArray("still ") + QByteArray::number(n)));

        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(currentDocument().dir(), exam);
        const QString said = DialogSeam::messages().join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("上次未保存的检查留下了 %1，是否用于当前检查？").arg(asked)), qPrintable(said));
        if (!note.isEmpty())
            QVERIFY2(said.contains(note), qPrintable(said));
        else
            QVERIFY2(!said.contains(QStringLiteral("修复")), qPrintable(said));

        const bool playable = left == QLatin1String("cut") || left == QLatin1String("finished");
        const QString name = clipBefore ? QStringLiteral("2.avi") : QStringLiteral("1.avi");
        const QStringList items = precapture::items();
        QString where = exam + QStringLiteral("avi/");
        if (answer == ID_YES) {
            QVERIFY(items.isEmpty());
        } else {
            QCOMPARE(items.size(), 1);
            where = precapture::itemFolder(items.first());
            QCOMPARE(QDir(exam + QStringLiteral("avi")).entryList(QDir::Files | QDir::Hidden), QStringList());
            QCOMPARE(precapture::heldStills(where).size(), stills);
        }
        if (playable) {
            playsTheRecording(where + name, left == QLatin1String("finished"));
            if (left == QLatin1String("finished"))
                QCOMPARE(bytes(where + name), m_rec.finished);
            QVERIFY(!QFile::exists(where + QStringLiteral(".1.avi.part")));
        } else {
            // Nothing deleted: kept as it was found, or moved where the operator can see it.
            const QString part = where + (answer == ID_YES ? QStringLiteral(".1.avi.part") : QStringLiteral("1.avi.part"));
            QVERIFY2(QFile::exists(part), qPrintable(part));
            QCOMPARE(bytes(part), recording);
        }
        if (clipBefore)
            QCOMPARE(bytes(where + QStringLiteral("1.avi")), m_rec.finished);
    }

    // A recording whose hidden name is none the recorder gives, as another program can leave
    // it: made a clip of its own folder under the next clip name, never a file of the program's
    // current folder (where a name beginning with ':' led, taken for a Qt resource); one whose
    // name cannot be a path is left as it is. Nothing outside the folder changes.
    void oddRecordingNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("clip");   // "": left as it is
        QTest::newRow("colon first") << ".:x.avi.part" << "1.avi";
        QTest::newRow("two colons") << ".::x.avi.part" << "1.avi";
        QTest::newRow("colon, number") << ".:1.avi.part" << "1.avi";
        QTest::newRow("dots") << "...avi.part" << "1.avi";
        QTest::newRow("dot, then the clip's name") << "..1.avi.part" << "1.avi";
        QTest::newRow("leading zeros") << ".007.avi.part" << "007.avi";
        QTest::newRow("backslash") << ".a\\b.avi.part" << "";
        QTest::newRow("climbing in backslashes") << ".\\..\\..\\x.avi.part" << "";
    }
    void oddRecordingNamesStayInTheirFolder()
    {
        QFETCH(QString, part);
        QFETCH(QString, clip);
        const QString avi = monthFolder(stationToday(), appState().g_app_dir) + QStringLiteral("1/avi/");
        QVERIFY(writeBytes(avi + part, m_rec.cutAlive));
        // The program's current folder holds files of the names the recording could be given.
        QTemporaryDir current;
        QVERIFY(current.isValid());
        const QString meant = part.mid(1, part.size() - 6);
        for (const QString &name : {meant, meant.mid(1), QStringLiteral("1.avi"), QStringLiteral(".1.avi.part")})
            if (!name.isEmpty() && !name.contains(QLatin1Char('/')))
                QVERIFY(writeBytes(current.path() + QLatin1Char('/') + name, "not a clip"));
        const QMap<QString, QByteArray> before = contentsOf(current.path());
        const QString was = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        const bool loaded = (new w_qidong)->Form_Load();
        QVERIFY(QDir::setCurrent(was));
        QVERIFY(loaded);
        QCOMPARE(contentsOf(current.path()), before);
        const QStringList inFolder = QDir(avi).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        if (clip.isEmpty()) {
            QCOMPARE(inFolder, QStringList{part});
            QCOMPARE(bytes(avi + part), m_rec.cutAlive);
            return;
        }
        QCOMPARE(inFolder, QStringList{clip});
        playsTheRecording(avi + clip, false);
        const QString said = DialogSeam::messages().join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("上次未保存的检查留下了 1 段录像")), qPrintable(said));
    }

    // A link at the name the recording was meant to have, leading out of the station (to
    // nothing yet, or to a file): the clip takes the next clip name in its folder, and nothing
    // is written where the link points.
    void linkAtTheMeantNameIsPassedOver_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link leading nowhere") << true;
        QTest::newRow("link to a file outside") << false;
    }
    void linkAtTheMeantNameIsPassedOver()
    {
        QFETCH(bool, dangling);
        const QString avi = monthFolder(stationToday(), appState().g_app_dir) + QStringLiteral("1/avi/");
        QVERIFY(writeBytes(avi + QStringLiteral(".1.avi.part"), m_rec.cutAlive));
        QTemporaryDir outside;
        const QString pointed = outside.filePath(QStringLiteral("clip.avi"));
        if (!dangling)
            QVERIFY(writeBytes(pointed, "theirs"));
        QVERIFY(QFile::link(pointed, avi + QStringLiteral("1.avi")));
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(contentsOf(outside.path()), before);
        QCOMPARE(QFileInfo(avi + QStringLiteral("1.avi")).symLinkTarget(), pointed);
        QVERIFY(!QFile::exists(avi + QStringLiteral(".1.avi.part")));
        playsTheRecording(avi + QStringLiteral("2.avi"), false);
    }

    // A recording of another examination than the one on screen at the next start (one saved,
    // or opened from the list, while it recorded): the recorder's note finds it, and it is
    // offered for that examination. A note that leads anywhere else touches nothing (one
    // through a link out of the station folder is said).
    void recordingOfAnotherExamination_data()
    {
        QTest::addColumn<QString>("note");       // where the note leads
        QTest::addColumn<int>("answer");
        QTest::newRow("saved examination, kept") << "7" << int(ID_YES);
        QTest::newRow("saved examination, moved") << "7" << int(ID_NO);
        QTest::newRow("through a link out of the station") << "link" << int(ID_YES);
        QTest::newRow("up out of the station") << "up" << int(ID_YES);
        QTest::newRow("the examination on screen") << "1" << int(ID_YES);
        QTest::newRow("its recording gone since") << "gone" << int(ID_YES);
    }
    void recordingOfAnotherExamination()
    {
        QFETCH(QString, note);
        QFETCH(int, answer);
        const QString station = appState().g_app_dir;
        const QString month = QDir(station).relativeFilePath(monthFolder(stationToday(), station));
        QTemporaryDir outside;
        const QString exam = note == QLatin1String("1") ? note : QStringLiteral("7");
        QString part = station + month + QStringLiteral("/%1/avi/.1.avi.part").arg(exam);
        QString noted = month + QStringLiteral("/%1/avi/.1.avi.part").arg(exam);
        if (note == QLatin1String("link")) {
            QVERIFY(QFile::link(outside.path(), station + QStringLiteral("2020-1")));
            part = outside.filePath(QStringLiteral("7/avi/.1.avi.part"));
            noted = QStringLiteral("2020-1/7/avi/.1.avi.part");
        } else if (note == QLatin1String("up")) {
            part = outside.filePath(QStringLiteral("7/avi/.1.avi.part"));
            noted = QDir(station).relativeFilePath(part);
        }
        if (note == QLatin1String("gone"))
            QVERIFY(QDir().mkpath(QFileInfo(part).absolutePath()));
        else
            QVERIFY(writeBytes(part, m_rec.cutAlive));
        QVERIFY(writeBytes(station + QStringLiteral("recording.jnl"), noted.toUtf8()));

        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        QVERIFY((new w_qidong)->Form_Load());
        const QString said = DialogSeam::messages().join(QLatin1Char('|'));
        QVERIFY(!QFile::exists(station + QStringLiteral("recording.jnl")));
        if (note == QLatin1String("1")) {
            // The examination on screen: asked once, with what else it left, as its own.
            QCOMPARE(currentDocument().id(), note);
            QVERIFY2(!said.contains(QStringLiteral("上次录制到检查")), qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("上次未保存的检查留下了 1 段录像")), qPrintable(said));
            QCOMPARE(DialogSeam::messages().size(), 1);
            playsTheRecording(QFileInfo(part).absolutePath() + QStringLiteral("/1.avi"), false);
            QVERIFY(precapture::items().isEmpty());
            return;
        }
        QVERIFY2(!said.contains(QStringLiteral("上次未保存的检查")), qPrintable(said));
        if (note != QLatin1String("7")) {
            QCOMPARE(bytes(part), note == QLatin1String("gone") ? QByteArray() : m_rec.cutAlive);
            // Through a link: left where it is, and said with the folder it lies in.
            if (note == QLatin1String("link"))
                QVERIFY2(said.contains(QStringLiteral("文件夹 %1 经链接指向工作站文件夹之外").arg(station + QStringLiteral("2020-1/7/avi"))), qPrintable(said));
            else
                QVERIFY2(!said.contains(QStringLiteral("录像")), qPrintable(said));
            QVERIFY(precapture::items().isEmpty());
            return;
        }
        QVERIFY2(said.contains(QStringLiteral("上次录制到检查 7 的录像在录制时中断，已修复到中断前的最后一个完整画面：1.avi")),
                 qPrintable(said));
        const QString avi = QFileInfo(part).absolutePath() + QLatin1Char('/');
        const QStringList items = precapture::items();
        if (answer == ID_YES) {
            QVERIFY(items.isEmpty());
            playsTheRecording(avi + QStringLiteral("1.avi"), false);
        } else {
            QCOMPARE(items.size(), 1);
            QVERIFY2(items.first().startsWith(QStringLiteral("中断的录像=7-")), qPrintable(items.first()));
            playsTheRecording(precapture::itemFolder(items.first()) + QStringLiteral("1.avi"), false);
            QCOMPARE(QDir(avi).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
};

QTEST_MAIN(TestLeftoverClips)
#include "tst_leftoverclips.moc"
