// One program per station folder: the installed program started as processes on a test
// station. A second start while the first runs says so and writes nothing; after the first is
// killed with SIGKILL the next start runs, and a lock file deleted or replaced under the first
// does not let a second one in. The lock itself: a later claim finds it, calls the holder
// forward, and takes it once the holder is gone; a program the holder started does not keep it.
#include "common/stationfixture.h"
#include "frame/startup/stationclaim.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/processes.h"
#include "platform/stationlock.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <future>
#include <memory>

namespace {

const QByteArray kShown = "main window shown";
const QByteArray kAlreadyRunning = QStringLiteral("工作站程序已经在运行").toUtf8();

// Every file and folder under dir with its size and modification time.
QMap<QString, QString> filesOf(const QString &dir)
{
    QMap<QString, QString> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        out.insert(QDir(dir).relativeFilePath(f.filePath()),
                   QStringLiteral("%1 %2").arg(f.size()).arg(
                       f.lastModified().toString(Qt::ISODateWithMs)));
    }
    return out;
}

// The entries that differ between two listings of filesOf.
QStringList changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList out;
    QSet<QString> names(before.keyBegin(), before.keyEnd());
    names.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
    for (const QString &n : names)
        if (before.value(n) != after.value(n))
            out << QStringLiteral("%1: %2 -> %3").arg(n, before.value(n), after.value(n));
    out.sort();
    return out;
}

struct Station : QProcess {
    QByteArray seen;
    // Waits until the program printed text (true), or printed orElse or ended (false).
    bool says(const QByteArray &text, const QByteArray &orElse = QByteArray(), int ms = 120000)
    {
        QElapsedTimer t;
        t.start();
        while (!seen.contains(text) && (orElse.isEmpty() || !seen.contains(orElse)) && t.elapsed() < ms) {
            if (state() == QProcess::NotRunning && bytesAvailable() == 0)
                break;
            waitForReadyRead(100);
            seen += readAll();
        }
        return seen.contains(text);
    }
    ~Station() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

} // namespace

class TestOneProgram : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QString program;

    void start(Station &p, const QString &loggingRules = QString())
    {
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (!loggingRules.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
            p.setProcessEnvironment(env);
        }
        p.setWorkingDirectory(QDir::tempPath());
        p.start(program, {});
        QVERIFY(p.waitForStarted());
    }

    // second, started while first runs, says so and writes nothing: it waits for the
    // operator's answer, then ends.
    void refusedWritingNothing(Station &first, Station &second)
    {
        const QMap<QString, QString> before = filesOf(st->dir());
        start(second);
        QVERIFY2(second.says(kAlreadyRunning, kShown), second.seen.constData());
        const QStringList written = changed(before, filesOf(st->dir()));
        QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
        QCOMPARE(first.state(), QProcess::Running);
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        // The installed program: in the station folder, its application folder.
        program = st->path(QStringLiteral("examstation"));
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/examstation"), program));
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        QVERIFY(ini_write(QStringLiteral("b_login"), QStringLiteral("value"), QStringLiteral("t"), st->setIni()));
        QVERIFY(ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), st->setIni()));
    }
    void cleanup() { st.reset(); }

    void secondStartWritesNothing()
    {
        Station first;
        // The offscreen platform says into the first's log that it cannot raise a window when
        // the second calls it forward: not a write of the second.
        start(first, QStringLiteral("default.warning=false"));
        QVERIFY2(first.says(kShown), first.seen.constData());
        Station second;
        refusedWritingNothing(first, second);
        second.kill();
        QVERIFY(second.waitForFinished());

        // A station killed outright leaves nothing that stops the next start.
        first.kill();
        QVERIFY(first.waitForFinished());
        Station next;
        start(next);
        QVERIFY2(next.says(kShown, kAlreadyRunning), next.seen.constData());
    }

    // An operator's clean-up deletes the lock file while the station runs, or a copy tool
    // writes one aside and renames it over the lock file: a second start is still refused.
    void lockFileReplacedUnderTheStation_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("deleted") << "deleted";
        QTest::newRow("deleted and made again") << "made again";
        QTest::newRow("a file renamed over it") << "renamed over";
    }
    void lockFileReplacedUnderTheStation()
    {
        QFETCH(QString, how);
        Station first;
        start(first, QStringLiteral("default.warning=false"));
        QVERIFY2(first.says(kShown), first.seen.constData());

        const QString lockFile = st->path(StationLock::fileName());
        QVERIFY(QFile::remove(lockFile));
        if (how != QLatin1String("deleted")) {
            const QString made = how == QLatin1String("made again") ? lockFile : st->path(QStringLiteral("copy.tmp"));
            QFile f(made);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (made != lockFile)
                QVERIFY(QFile::rename(made, lockFile));
        }
        Station second;
        refusedWritingNothing(first, second);
    }

    // A program the station starts detached (the report designer) outlives it: it must not
    // keep the lock, or no station could start on the folder until it ends.
    void startedProgramDoesNotKeepTheLock()
    {
        auto holder = std::make_unique<StationLock>();
        QCOMPARE(holder->claim(st->dir()), StationLock::Claim::Ours);
        qint64 pid = 0;
        QVERIFY(startWatchedProgram(QStringLiteral("sleep"), {QStringLiteral("60")}, st->dir(), &pid));
        const auto stop = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
        QVERIFY(programRunning(pid));
        holder.reset();
        StationLock next;
        QCOMPARE(next.claim(st->dir()), StationLock::Claim::Ours);
        QVERIFY(programRunning(pid));
    }

    // In one process: a claim on a held folder (through a link too) fails without waiting and
    // its call reaches the holder; once the holder is gone the claim succeeds.
    void lockIsHeldAndCalled()
    {
        QTemporaryDir links;
        const QString viaLink = links.filePath(QStringLiteral("station"));
        QVERIFY(QFile::link(QDir::cleanPath(st->dir()), viaLink));
        auto holder = std::make_unique<StationLock>();
        QCOMPARE(holder->claim(st->dir()), StationLock::Claim::Ours);
        QVERIFY(holder->listen());
        QSignalSpy called(holder.get(), &StationLock::calledForward);

        StationLock later;
        QCOMPARE(later.claim(viaLink), StationLock::Claim::HeldElsewhere);
        std::future<bool> answered = std::async(std::launch::async, [&] { return StationLock::callHolder(viaLink); });
        QTRY_COMPARE(called.count(), 1);
        QVERIFY(answered.get());

        holder.reset();
        QVERIFY(!StationLock::callHolder(viaLink, 200));
        QCOMPARE(later.claim(viaLink), StationLock::Claim::Ours);
        QString why;
        StationLock nowhere;
        QCOMPARE(nowhere.claim(st->path(QStringLiteral("missing/folder")), &why), StationLock::Claim::Failed);
        QVERIFY(why.contains(StationLock::fileName()));
    }

    // A link at the lock file's name (left dangling, or to a file elsewhere) is never
    // followed: nothing is made or locked where it points, and the start says what stands
    // there and ends, as it does for a folder at that name.
    void linkAtTheLockFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("link to a file elsewhere") << "link to a file";
        QTest::newRow("folder") << "folder";
    }
    void linkAtTheLockFile()
    {
        QFETCH(QString, what);
        QTemporaryDir outside;
        const QString lockFile = st->path(StationLock::fileName());
        const QString target = outside.filePath(QStringLiteral("lock"));
        if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockFile));
        } else {
            if (what == QLatin1String("link to a file")) {
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            QVERIFY(QFile::link(target, lockFile));
        }
        const QMap<QString, QString> before = filesOf(outside.path());

        StationLock lock;
        QString why;
        QCOMPARE(lock.claim(st->dir(), &why), StationLock::Claim::Failed);
        QVERIFY2(why.contains(lockFile), qPrintable(why));
        if (what != QLatin1String("folder"))
            QVERIFY2(why.contains(QStringLiteral("链接")), qPrintable(why));
        DialogSeam::reset();
        QVERIFY(!startup::claimStationFolder(st->dir()));
        const QStringList said = DialogSeam::messages();
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("运行标记无法打开或锁定")) && said.first().contains(lockFile),
                 qPrintable(said.first()));
        QCOMPARE(filesOf(outside.path()), before);
        // The folder stays free: its lock went with the failed claim.
        QVERIFY(QFile::remove(lockFile) || QDir().rmdir(lockFile));
        StationLock next;
        QCOMPARE(next.claim(st->dir()), StationLock::Claim::Ours);
    }
};

QTEST_MAIN(TestOneProgram)
#include "tst_oneprogram.moc"
