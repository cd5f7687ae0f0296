// The start's recoveries after a kill or a power cut (a recording cut short, an unfinished
// save, a capture's temporaries, a daily copy cut short, leftovers moved to the holding area,
// the copies of writes aside never renamed into place) work only on what is the station's own.
// A folder they work in that a link takes elsewhere is left as it is, byte for byte, and the
// start says which folder it left and where it leads. A copy a killed write aside left is swept
// only where its name is exactly its writer's, a regular file; a lookalike (another name, a
// link, a folder) stays as it is.
#include "common/cliprecording.h"
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <memory>

namespace {

bool writeBytes(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray bitmap()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bmp;
}

// A save's whole journal, as the save writes it before its row: examination id, the file it
// puts in place.
QByteArray journal(const QString &id, const QString &target)
{
    return QStringLiteral(R"({"record":{"examId":"%1","fields":[],"bodies":[],"printed":"否","captured":"否",)"
                          R"("reportTimeIsPrintTime":false,"now":"2026-12-15T00:00:00.000","opened":false},)"
                          R"("files":["%2"],"settings":[]})")
        .arg(id, target)
        .toUtf8();
}

// What a kill leaves of a write made from the template (Qt's "XXXXXX", as the station's
// writers give it): the temporary file, written, never renamed.
QString killedWrite(const QString &templ)
{
    QDir().mkpath(QFileInfo(templ).absolutePath());
    QTemporaryFile f(templ);
    f.setAutoRemove(false);
    if (!f.open() || f.write("written up to the kill") <= 0)
        return QString();
    return f.fileName();
}

} // namespace

class TestStartRecoveries : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    cliprecording::Recording m_rec;
    QTemporaryDir m_tmp;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Only the recovery of clips needs a recording.
        m_rec = cliprecording::record(m_tmp.path(), QString());
        QVERIFY2(m_rec.error.isEmpty() || m_rec.error.contains(QLatin1String("encoder")), qPrintable(m_rec.error));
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

    // Each recovery with a link, at the folder it works in, to a folder outside that holds what
    // the recovery would take up there.
    void linkedFolderIsLeftAlone_data()
    {
        QTest::addColumn<QString>("recovery");
        QTest::addColumn<QString>("link");       // below the station folder; <month> and <exam> stand for this month's and the examination on screen's
        QTest::addColumn<QString>("said");       // the folder said, below the station folder
        QTest::newRow("recording of the examination on screen: avi/") << "clip" << "<exam>/avi" << "<exam>/avi";
        QTest::newRow("recording the note names: its avi/") << "noted" << "<month>/7/avi" << "<month>/7/avi";
        QTest::newRow("recording the note names: its month folder") << "noted" << "2020-1" << "2020-1/7/avi";
        QTest::newRow("capture's temporaries: image/") << "stills" << "<exam>/image" << "<exam>/image";
        QTest::newRow("unfinished save: its examination folder") << "save" << "<month>/7" << "<month>/7";
        QTest::newRow("unfinished save: its month folder") << "save" << "2020-1" << "2020-1/7";
        QTest::newRow("daily copy cut short: save365/") << "daily" << "save365" << "save365";
        QTest::newRow("leftovers held: yucai/") << "held" << "yucai" << "yucai/";
        QTest::newRow("captures held cut short: yucai/") << "heldtemps" << "yucai" << "yucai";
        QTest::newRow("captures held cut short: an item's folder") << "heldtemps" << "yucai/检查号=9F" << "yucai/检查号=9F";
        QTest::newRow("settings' killed writes: set_info/") << "settings" << "set_info" << "set_info";
        QTest::newRow("numbering's killed writes: set_info/bg_info/") << "numbering" << "set_info/bg_info" << "set_info/bg_info";
    }
    void linkedFolderIsLeftAlone()
    {
        QFETCH(QString, recovery);
        QFETCH(QString, link);
        QFETCH(QString, said);
        const QString station = appState().g_app_dir;
        const QString month = QDir(station).relativeFilePath(monthFolder(stationToday(), station));
        const auto below = [&](QString rel) {
            return rel.replace(QLatin1String("<exam>"), month + QStringLiteral("/1")).replace(QLatin1String("<month>"), month);
        };
        if ((recovery == QLatin1String("clip") || recovery == QLatin1String("noted")) && !m_rec.error.isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
        link = below(link);
        said = below(said);
        QTemporaryDir outsideDir;
        QVERIFY(outsideDir.isValid());
        const QString outside = outsideDir.path() + QLatin1Char('/');
        // A file named below the linked folder is put where the link will lead.
        const auto put = [&](const QString &rel, const QByteArray &data) {
            const QString r = below(rel);
            const QString path = r.startsWith(link + QLatin1Char('/')) ? outside + r.mid(link.size() + 1) : station + r;
            return writeBytes(path, data);
        };
        const QString exam = month + QStringLiteral("/1");
        if (recovery == QLatin1String("clip")) {
            QVERIFY(put(exam + QStringLiteral("/avi/.1.avi.part"), m_rec.finished));
            QVERIFY(put(exam + QStringLiteral("/avi/.2.avi.AbCdEf"), "a rebuild's copy"));
        } else if (recovery == QLatin1String("noted")) {
            const QString part = (link == QLatin1String("2020-1") ? QStringLiteral("2020-1") : month) + QStringLiteral("/7/avi/.1.avi.part");
            QVERIFY(put(part, m_rec.finished));
            QVERIFY(writeBytes(station + QStringLiteral("recording.jnl"), part.toUtf8()));
        } else if (recovery == QLatin1String("stills")) {
            QVERIFY(put(exam + QStringLiteral("/image/0.bmp"), bitmap()));
            QVERIFY(put(exam + QStringLiteral("/image/.capture-AbCdEf"), "half a still"));
            QVERIFY(put(exam + QStringLiteral("/image/1.bmp.AbCdEf"), "a re-encode's copy"));
        } else if (recovery == QLatin1String("save")) {
            const QString examFolder = (link == QLatin1String("2020-1") ? QStringLiteral("2020-1") : month) + QStringLiteral("/7");
            QVERIFY(put(examFolder + QStringLiteral("/标准.ini"), "the layout there"));
            QVERIFY(put(examFolder + QStringLiteral("/标准.ini.saving"), "a staged layout"));
            QVERIFY(put(examFolder + QStringLiteral("/标准.ini.saving.AbCdEf"), "a staged layout's copy"));
            QVERIFY(writeBytes(station + QStringLiteral("saving.jnl"), journal(QStringLiteral("7"), station + examFolder + QStringLiteral("/标准.ini"))));
        } else if (recovery == QLatin1String("daily")) {
            const QString copy = QStringLiteral("save365/.3.mdb.") + QString(32, QLatin1Char('a')) + QStringLiteral(".tmp");
            QVERIFY(put(copy, "a cut-short copy"));
            QVERIFY(put(copy + QStringLiteral("-journal"), "its journal"));
        } else if (recovery == QLatin1String("held")) {
            QVERIFY(writeBytes(station + exam + QStringLiteral("/image/0.bmp"), bitmap()));
            QVERIFY(put(QStringLiteral("yucai/检查号=9"), "an item there"));
            QVERIFY(put(QStringLiteral("yucai/检查号=9F/.capture-AbCdEf"), "a capture into it cut short"));
        } else if (recovery == QLatin1String("heldtemps")) {
            // Nothing of the examination's to hold: only the sweep of the items' folders meets the link.
            QVERIFY(put(QStringLiteral("yucai/检查号=9"), "an item there"));
            QVERIFY(put(QStringLiteral("yucai/检查号=9F/.capture-AbCdEf"), "a capture into it cut short"));
        } else if (recovery == QLatin1String("settings") || recovery == QLatin1String("numbering")) {
            // The station's own settings move there with the folder; a write of them cut short lies beside.
            QVERIFY(copyTree(station + link, outside));
            const QString file = recovery == QLatin1String("settings") ? QStringLiteral("set_info/set.ini") : QStringLiteral("set_info/bg_info/flt_dizeng.ini");
            if (!QFileInfo::exists(outside + file.mid(link.size() + 1)))
                QVERIFY(put(file, "[编号]\r\n"));
            QVERIFY(put(file + QStringLiteral(".AbCdEf"), "a write of it cut short"));
        }
        QVERIFY(QDir().mkpath(QFileInfo(station + link).absolutePath()));
        QDir(station + link).removeRecursively();
        QVERIFY(QFile::link(outsideDir.path(), station + link));
        const QMap<QString, QByteArray> before = contentsOf(outside);

        DialogSeam::reset();
        for (int i = 0; i < 4; ++i)
            DialogSeam::queueAnswer(ID_NO);   // any leftover found is moved to the holding area
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(contentsOf(outside), before);
        const QString messages = DialogSeam::messages().join(QLatin1Char('|'));
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(station + said));
        QVERIFY2(messages.contains(folder) && messages.contains(QDir::toNativeSeparators(outsideDir.path())), qPrintable(messages));
        QVERIFY2(messages.contains(QStringLiteral("经链接指向工作站文件夹之外")), qPrintable(messages));
        if (recovery == QLatin1String("clip") || recovery == QLatin1String("noted"))
            QVERIFY2(messages.contains(QStringLiteral("没有修复其中中断的录像（.1.avi.part）")), qPrintable(messages));
        if (recovery == QLatin1String("held")) {
            // Not moved: still where the operator left them.
            QVERIFY(QFile::exists(station + exam + QStringLiteral("/image/0.bmp")));
            QVERIFY2(messages.contains(QStringLiteral("这些文件仍在当前检查的文件夹")), qPrintable(messages));
        }
        if (recovery == QLatin1String("save"))
            QVERIFY2(messages.contains(QStringLiteral("标识号为 7 的检查上次中断的保存没有在那里完成")), qPrintable(messages));
    }

    // Several folders refused at one start, two of them by one recovery (the held items' folders):
    // one message names each of them once.
    void everyRefusedFolderSaidOnce()
    {
        const QString station = appState().g_app_dir;
        QTemporaryDir item8, item9, copies;
        QVERIFY(item8.isValid() && item9.isValid() && copies.isValid());
        QVERIFY(writeBytes(station + QStringLiteral("yucai/检查号=8"), "an item there"));
        QVERIFY(writeBytes(station + QStringLiteral("yucai/检查号=9"), "an item there"));
        QVERIFY(writeBytes(item8.filePath(QStringLiteral(".capture-AbCdEf")), "a capture into it cut short"));
        QVERIFY(writeBytes(item9.filePath(QStringLiteral(".capture-AbCdEf")), "a capture into it cut short"));
        QVERIFY(writeBytes(copies.filePath(QStringLiteral(".3.mdb.") + QString(32, QLatin1Char('a')) + QStringLiteral(".tmp")), "a cut-short copy"));
        QVERIFY(QFile::link(item8.path(), station + QStringLiteral("yucai/检查号=8F")));
        QVERIFY(QFile::link(item9.path(), station + QStringLiteral("yucai/检查号=9F")));
        QDir(station + QStringLiteral("save365")).removeRecursively();
        QVERIFY(QFile::link(copies.path(), station + QStringLiteral("save365")));
        DialogSeam::reset();
        QVERIFY((new w_qidong)->Form_Load());
        QStringList notes;
        for (const QString &m : DialogSeam::messages())
            if (m.contains(QStringLiteral("它们不在工作站文件夹之内")))
                notes << m;
        QCOMPARE(notes.size(), 1);
        for (const QString &folder : {QStringLiteral("yucai/检查号=8F"), QStringLiteral("yucai/检查号=9F"), QStringLiteral("save365")})
            QVERIFY2(notes[0].count(QDir::toNativeSeparators(station + folder)) == 1, qPrintable(folder + QLatin1Char('\n') + notes[0]));
        QVERIFY(QFile::exists(item8.filePath(QStringLiteral(".capture-AbCdEf"))));
        QVERIFY(QFile::exists(item9.filePath(QStringLiteral(".capture-AbCdEf"))));
    }

    // The examination on screen whose folder, or month folder, a link takes out of the station
    // folder: the start stops before any recovery, saying the folder, and nothing there changes.
    void examinationFolderOutsideStopsTheStart_data()
    {
        QTest::addColumn<bool>("month");
        QTest::newRow("examination folder") << false;
        QTest::newRow("month folder") << true;
    }
    void examinationFolderOutsideStopsTheStart()
    {
        QFETCH(bool, month);
        const QString station = appState().g_app_dir;
        const QString monthDir = QDir::cleanPath(monthFolder(stationToday(), station));
        const QString exam = monthDir + QStringLiteral("/1");
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString there = outside.path() + (month ? QStringLiteral("/1/") : QStringLiteral("/"));
        QVERIFY(writeBytes(there + QStringLiteral("image/0.bmp"), bitmap()));
        QVERIFY(writeBytes(there + QStringLiteral("image/.capture-AbCdEf"), "half a still"));
        QVERIFY(writeBytes(there + QStringLiteral("avi/.1.avi.part"), QByteArray(5000, '\x5a')));
        QVERIFY(writeBytes(there + QStringLiteral("标准.ini.saving"), "a staged layout"));
        QDir(month ? monthDir : exam).removeRecursively();
        QVERIFY(QDir().mkpath(QFileInfo(month ? monthDir : exam).absolutePath()));
        QVERIFY(QFile::link(outside.path(), month ? monthDir : exam));
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        DialogSeam::reset();
        QVERIFY(!(new w_qidong)->Form_Load());
        QCOMPARE(contentsOf(outside.path()), before);
        const QString said = DialogSeam::messages().join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("检查文件夹 %1 经链接指向工作站文件夹之外").arg(exam)), qPrintable(said));
    }

    // A still left as a bitmap is re-encoded at the start; one that is a link is left as it is
    // (rewritten, the file where it points would be).
    void stillThatIsALinkIsNotRewritten()
    {
        const QString image = monthFolder(stationToday(), appState().g_app_dir) + QStringLiteral("1/image/");
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(writeBytes(outside.filePath(QStringLiteral("0.bmp")), bitmap()));
        QVERIFY(QDir().mkpath(image));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("0.bmp")), image + QStringLiteral("0.bmp")));
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(contentsOf(outside.path()), before);
    }

    void killedWritesAreSwept_data()
    {
        // <exam>: the examination on screen at the start; <other>: one a killed save staged in.
        QTest::addColumn<QString>("left");
        QTest::newRow("staged layout's copy") << "<exam>/标准.ini.saving.XXXXXX";
        QTest::newRow("staged body's copy") << "<exam>/标准结论1.rtf.saving.XXXXXX";
        QTest::newRow("staged copy, in the folder a killed save named") << "<other>/标准.ini.saving.XXXXXX";
        QTest::newRow("journal's copy") << "saving.jnl.XXXXXX";
        QTest::newRow("counter's settings file's copy") << "set_info/set.ini.XXXXXX";
        QTest::newRow("numbering file's copy") << "set_info/bg_info/flt_dizeng.ini.XXXXXX";
        QTest::newRow("recorder's note's copy") << "recording.jnl.XXXXXX";
        QTest::newRow("rebuilt clip's copy") << "<exam>/avi/.1.avi.XXXXXX";
        QTest::newRow("re-encoded still's copy") << "<exam>/image/0.bmp.XXXXXX";
        QTest::newRow("capture's temporary") << "<exam>/image/.capture-XXXXXX";
        QTest::newRow("import's temporary") << "<exam>/image/.import-XXXXXX";
        QTest::newRow("capture's temporary, held for a patient") << "yucai/检查号=8F/.capture-XXXXXX";
    }
    void killedWritesAreSwept()
    {
        QFETCH(QString, left);
        const QString station = appState().g_app_dir;
        const QString month = monthFolder(stationToday(), station);
        left.replace(QLatin1String("<exam>"), month + QStringLiteral("1")).replace(QLatin1String("<other>"), month + QStringLiteral("7"));
        if (!left.startsWith(QLatin1Char('/')))
            left = station + left;
        // A save killed while it staged: its first journal names the folder it staged in.
        QVERIFY(writeBytes(station + QStringLiteral("saving.jnl"),
                           QStringLiteral(R"({"staging":true,"files":["%1"]})").arg(month + QStringLiteral("7/标准.ini")).toUtf8()));
        QVERIFY(writeBytes(station + QStringLiteral("yucai/检查号=8"), "an item held for a patient"));
        // A settings file is written aside over the file that stands.
        if (left.contains(QLatin1String("/set_info/")) && !QFile::exists(left.chopped(7)))
            QVERIFY(writeBytes(left.chopped(7), "[编号]\r\n"));
        const QString copy = killedWrite(left);
        QVERIFY(!copy.isEmpty());

        // Lookalikes beside it: names of another shape (one ending in a newline too), a link and a
        // folder of its shape.
        const QString folder = QFileInfo(copy).absolutePath() + QLatin1Char('/');
        const QString name = QFileInfo(copy).fileName();
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(writeBytes(outside.filePath(QStringLiteral("theirs")), "not the station's"));
        QVERIFY(writeBytes(folder + name.chopped(1), "one letter short"));
        QVERIFY(writeBytes(folder + name + QStringLiteral(".txt"), "longer"));
        QVERIFY(writeBytes(folder + name + QLatin1Char('\n'), "its name and a newline"));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("theirs")), folder + name.chopped(6) + QStringLiteral("LiNkEd")));
        QVERIFY(QDir().mkpath(folder + name.chopped(6) + QStringLiteral("FoLdEr")));
        QVERIFY(writeBytes(folder + name.chopped(6) + QStringLiteral("FoLdEr/inside"), "kept"));
        const QMap<QString, QByteArray> outsideBefore = contentsOf(outside.path());

        DialogSeam::reset();
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(currentDocument().dir(), month + QStringLiteral("1/"));
        QVERIFY2(!QFileInfo::exists(copy), qPrintable(copy));
        QStringList lookalikes = QDir(folder).entryList({name.chopped(6) + QLatin1Char('*'), name.chopped(1)},
                                                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        lookalikes.removeDuplicates();
        QCOMPARE(lookalikes.size(), 5);
        QVERIFY(QFileInfo(folder + name + QLatin1Char('\n')).isFile());
        QVERIFY(QFileInfo(folder + name.chopped(6) + QStringLiteral("LiNkEd")).isSymLink());
        QVERIFY(QFile::exists(folder + name.chopped(6) + QStringLiteral("FoLdEr/inside")));
        QCOMPARE(contentsOf(outside.path()), outsideBefore);
        // Nothing asked: none of it is a still or a clip the operator has to decide about.
        QCOMPARE(DialogSeam::messages(), QStringList());
    }

    // A settings file that is a link is written where the link points, so no copy of a write of
    // it lies beside the link: a file there of a copy's name is someone else's, and stays.
    void besideASettingsLinkNothingIsSwept_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("counter's settings file") << "set_info/set.ini";
        QTest::newRow("numbering file") << "set_info/bg_info/flt_dizeng.ini";
    }
    void besideASettingsLinkNothingIsSwept()
    {
        QFETCH(QString, file);
        const QString path = appState().g_app_dir + file;
        const QString real = QFileInfo(path).absolutePath() + QStringLiteral("/real.ini");
        if (QFileInfo::exists(path))
            QVERIFY(QFile::rename(path, real));
        else
            QVERIFY(writeBytes(real, "[编号]\r\n"));
        QVERIFY(QFile::link(real, path));
        QVERIFY(writeBytes(path + QStringLiteral(".AbCdEf"), "not a write of the link"));
        DialogSeam::reset();
        QVERIFY((new w_qidong)->Form_Load());
        QFile beside(path + QStringLiteral(".AbCdEf"));
        QVERIFY(beside.open(QIODevice::ReadOnly));
        QCOMPARE(beside.readAll(), QByteArray("not a write of the link"));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // The recorder notes a recording once it runs; a kill before that note's rename leaves its
    // copy the only thing naming the recording: the start takes it up from there.
    void recordingNamedOnlyByTheNotesCopy()
    {
        const QString station = appState().g_app_dir;
        const QString month = QDir(station).relativeFilePath(monthFolder(stationToday(), station));
        const QString part = month + QStringLiteral("/7/avi/.1.avi.part");
        QVERIFY(writeBytes(station + part, QByteArray(5000, '\x5a')));
        QTemporaryFile note(station + QStringLiteral("recording.jnl.XXXXXX"));
        note.setAutoRemove(false);
        QVERIFY(note.open());
        const QString copy = note.fileName();   // named now (Qt may keep it nameless until asked)
        QVERIFY(note.write(part.toUtf8()) > 0);
        note.close();

        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        QVERIFY((new w_qidong)->Form_Load());
        const QString said = DialogSeam::messages().join(QLatin1Char('|'));
        QVERIFY2(said.contains(QStringLiteral("上次录制到检查 7 的录像未能修复，原样保留：.1.avi.part")), qPrintable(said));
        QVERIFY(QFile::exists(station + part));
        QVERIFY(!QFile::exists(copy));
    }
};

QTEST_MAIN(TestStartRecoveries)
#include "tst_startrecoveries.moc"
