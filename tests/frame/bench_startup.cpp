// Start-up as the operator waits for it: the installed station (scripts/make-station.sh)
// started as a new process until it logs that its main window is shown, timed in turn with a
// bare Qt Widgets window (barewindow) started and waited for the same way, and with stations
// on large archives (ES_BENCH_DBS: "rows=path,…", made by scripts/make-bench-db.py). Then the
// memory of each start.
#include "common/bench.h"
#include "testpaths.h"
#include "common/pty.h"
#include "platform/ini.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kShown = "main window shown";

struct Start {
    double ms = -1;
    qint64 rssKb = 0, peakKb = 0;
};

// Starts program and waits for its line; the process is killed then: only the start counts.
Start startOnce(const QString &program, const QStringList &arguments = {})
{
    Start s;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray seen;
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    while (!seen.contains(kShown) && p.state() != QProcess::NotRunning && t.elapsed() < 120000) {
        p.waitForReadyRead(100);
        seen += p.readAll();
    }
    if (seen.contains(kShown)) {
        s.ms = t.nsecsElapsed() / 1e6;
        s.rssKb = bench::statusKb("VmRSS", p.processId());
        s.peakKb = bench::statusKb("VmHWM", p.processId());
    } else {
        qWarning("%s did not show its main window: %s", qPrintable(program), seen.constData());
    }
    p.kill();
    p.waitForFinished();
    return s;
}

// An installed station at dir: login off, its foot switch on footSwitch (a port that opens,
// whatever else holds the machine's serial ports), and the archive db (when given) as its
// kv.mdb with its counter after the archive's highest number.
bool makeStation(const QString &dir, const QString &db, const QString &footSwitch)
{
    if (!QDir().mkpath(dir))
        return false;
    if (!db.isEmpty()) {
        if (!QFile::link(db, dir + QStringLiteral("/kv.mdb")))
            return false;
    }
    QProcess make;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BUILD_DIR"), QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    make.setProcessEnvironment(env);
    make.start(QStringLiteral("bash"), {QStringLiteral(ES_SOURCE_DIR "/scripts/make-station.sh"), dir});
    if (!make.waitForFinished(300000) || make.exitCode() != 0) {
        qWarning("make-station.sh: %s", make.readAllStandardError().constData());
        return false;
    }
    const QString setIni = dir + QStringLiteral("/set_info/set.ini");
    if (!ini_write(QStringLiteral("b_login"), QStringLiteral("value"), QStringLiteral("t"), setIni)
        || !ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), footSwitch, setIni))
        return false;
    return db.isEmpty() || bench::counterAfterArchive(db, setIni);
}

} // namespace

class BenchStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void againstBareWindowAndEmptyStation()
    {
        ES_BENCH_ONLY();
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const Pty footSwitch;
        QVERIFY(!footSwitch.path.isEmpty());
        const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/barewindow");
        QVERIFY(QFileInfo(bare).isExecutable());
        // The bare window with a Chinese caption is the baseline; the one without any text is
        // started too and its figure printed for comparison.
        QStringList names{QStringLiteral("bare window with a Chinese caption"), QStringLiteral("empty station"),
                          QStringLiteral("bare window without text")};
        QStringList programs{bare, tmp.filePath(QStringLiteral("empty/examstation")), bare};
        const QList<QStringList> arguments{{QStringLiteral("--caption")}, {}, {}};
        constexpr int kFirstArchive = 3;
        QVERIFY(makeStation(tmp.filePath(QStringLiteral("empty")), QString(), footSwitch.path));
        for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = item.split(QLatin1Char('='));
            QVERIFY(p.size() == 2);
            const QString dir = tmp.filePath(p[0]);
            QVERIFY(makeStation(dir, p[1], footSwitch.path));
            names << p[0] + QStringLiteral(" examinations");
            programs << dir + QStringLiteral("/examstation");
        }

        // Round by round each program once, the bare window first; the last start's memory.
        std::vector<Start> last(programs.size());
        std::vector<std::function<double()>> sides;
        for (int i = 0; i < programs.size(); ++i)
            sides.push_back([&, i] {
                last[i] = startOnce(programs[i], arguments.value(i));
                return last[i].ms;
            });
        const std::vector<std::vector<double>> ms = bench::rounds(bench::kPairs, sides);
        QVERIFY2(ms[0].size() == size_t(bench::kPairs), "a start did not show its main window");

        bench::ratioResult(QStringLiteral("start-up, empty station against a bare window with a Chinese caption"),
                           {ms[1], ms[0]}, names[1], names[0], 4.0);
        bench::ratioResult(QStringLiteral("start-up, empty station against a bare window without text"),
                           {ms[1], ms[2]}, names[1], names[2], 0);
        for (int i = kFirstArchive; i < programs.size(); ++i) {
            bench::ratioResult(QStringLiteral("start-up, station of ") + names[i] + QStringLiteral(" against an empty one"),
                               {ms[i], ms[1]}, names[i], names[1], 1.2);
            bench::ratioResult(QStringLiteral("start-up, station of ") + names[i]
                                   + QStringLiteral(" against a bare window with a Chinese caption"),
                               {ms[i], ms[0]}, names[i], names[0], 4.0);
            const double more = (last[i].peakKb - last[1].peakKb) / 1024.0;
            bench::result(QStringLiteral("start-up memory, ") + names[i],
                          QStringLiteral("%1 MB peak (%2 MB resident)")
                              .arg(last[i].peakKb / 1024.0, 0, 'f', 1)
                              .arg(last[i].rssKb / 1024.0, 0, 'f', 1),
                          QStringLiteral("empty station %1 MB peak (%2 MB more)")
                              .arg(last[1].peakKb / 1024.0, 0, 'f', 1)
                              .arg(more, 0, 'f', 1),
                          QStringLiteral("<= 30 MB more"), more <= 30);
        }
    }
};

QTEST_MAIN(BenchStartup)
#include "bench_startup.moc"
