// What a kill in the middle of the station's own writes leaves (the copy a write aside had not
// yet renamed into place, a capture's temporary) is swept by the next start, each only where it
// is the station's own: the name exactly as its writer makes it, a regular file, in the folder
// that writer writes. A lookalike (another name, a link, a folder) stays as it is.
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>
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

class TestStartLeftovers : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

private Q_SLOTS:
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

    void killedWritesAreSwept_data()
    {
        // <exam>: the examination on screen at the start; <other>: one a killed save staged in.
        QTest::addColumn<QString>("left");
        QTest::newRow("staged layout's copy") << "<exam>/标准.ini.saving.XXXXXX";
        QTest::newRow("staged body's copy") << "<exam>/标准结论1.rtf.saving.XXXXXX";
        QTest::newRow("staged copy, in the folder a killed save named") << "<other>/标准.ini.saving.XXXXXX";
        QTest::newRow("journal's copy") << "saving.jnl.XXXXXX";
        QTest::newRow("recorder's note's copy") << "recording.jnl.XXXXXX";
        QTest::newRow("rebuilt clip's copy") << "<exam>/avi/.1.avi.XXXXXX";
        QTest::newRow("re-encoded still's copy") << "<exam>/image/0.bmp.XXXXXX";
        QTest::newRow("capture's temporary") << "<exam>/image/.capture-XXXXXX";
        QTest::newRow("import's temporary") << "<exam>/image/.import-XXXXXX";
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
        const QString copy = killedWrite(left);
        QVERIFY(!copy.isEmpty());

        // Lookalikes beside it: a name of another shape, a link and a folder of its shape.
        const QString folder = QFileInfo(copy).absolutePath() + QLatin1Char('/');
        const QString name = QFileInfo(copy).fileName();
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(writeBytes(outside.filePath(QStringLiteral("theirs")), "not the station's"));
        QVERIFY(writeBytes(folder + name.chopped(1), "one letter short"));
        QVERIFY(writeBytes(folder + name + QStringLiteral(".txt"), "longer"));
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
        QCOMPARE(lookalikes.size(), 4);
        QVERIFY(QFileInfo(folder + name.chopped(6) + QStringLiteral("LiNkEd")).isSymLink());
        QVERIFY(QFile::exists(folder + name.chopped(6) + QStringLiteral("FoLdEr/inside")));
        QCOMPARE(contentsOf(outside.path()), outsideBefore);
        // Nothing asked: none of it is a still or a clip the operator has to decide about.
        QCOMPARE(DialogSeam::messages(), QStringList());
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

QTEST_MAIN(TestStartLeftovers)
#include "tst_startleftovers.moc"
