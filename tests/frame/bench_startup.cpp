// Start-up of the station on large archives (ES_BENCH_DBS: "rows=path,…") against an empty
// station, in time and memory. Each start runs in a child process of its own (this program
// with --child), so that one start's memory is not counted in another's.
#include "common/bench.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "platform/ini.h"

#include <QApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

struct Start {
    double ms = 0;
    qint64 rssKb = 0, peakKb = 0;
};

// One start in this process: prints "START <ms> <rss KB> <peak KB>".
int childStart(const QString &db)
{
    StationFixture st;
    if (!st.isValid())
        return 2;
    if (!db.isEmpty() && (!QFile::remove(st.dbPath()) || !QFile::link(db, st.dbPath())))
        return 3;
    // A station's counter stands after its highest number. The shipped "1" would make every
    // start on a large archive repair the counter (one more set.ini write, the same at any
    // size), which is not what a station with that archive does each morning.
    if (!db.isEmpty()) {
        qint64 top = 0;
        {
            QSqlDatabase big = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_top"));
            big.setDatabaseName(db);
            QSqlQuery q(big);
            if (!big.open() || !q.exec(QStringLiteral("select max(标识号) from zhu")) || !q.next())
                return 5;
            top = q.value(0).toLongLong();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_top"));
        if (!ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QString::number(top + 1), st.setIni()))
            return 6;
    }
    QElapsedTimer t;
    t.start();
    auto *splash = new w_qidong;
    if (!splash->Form_Load())
        return 4;
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("START %.1f %lld %lld\n", ms, bench::rssKb(), bench::peakRssKb());
    std::fflush(stdout);
    std::_Exit(0);   // no teardown: only the start is measured
}

Start startIn(const QString &db)
{
    QVector<Start> runs;
    for (int i = 0; i < 3; ++i) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), db});
        p.waitForFinished(600000);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        if (f.size() == 4 && f[0] == "START")
            runs.push_back({f[1].toDouble(), f[2].toLongLong(), f[3].toLongLong()});
    }
    if (runs.isEmpty())
        return {};
    std::sort(runs.begin(), runs.end(), [](const Start &a, const Start &b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

} // namespace

class BenchStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void againstEmptyStation()
    {
        ES_BENCH_ONLY();
        const Start empty = startIn(QString());
        QVERIFY(empty.ms > 0);
        std::printf("empty station: %.1f ms, %lld KB resident, %lld KB peak\n", empty.ms, empty.rssKb, empty.peakKb);
        for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = item.split(QLatin1Char('='));
            QVERIFY(p.size() == 2);
            const Start big = startIn(p[1]);
            QVERIFY(big.ms > 0);
            const QString tag = p[0] + QStringLiteral(" examinations");
            bench::result(QStringLiteral("start-up time, ") + tag, QStringLiteral("%1 ms").arg(big.ms, 0, 'f', 1),
                          QStringLiteral("empty %1 ms (ratio %2)").arg(empty.ms, 0, 'f', 1).arg(big.ms / empty.ms, 0, 'f', 2),
                          QStringLiteral("<= 1.2x"), big.ms <= 1.2 * empty.ms);
            const double more = (big.peakKb - empty.peakKb) / 1024.0;
            bench::result(QStringLiteral("start-up memory, ") + tag,
                          QStringLiteral("%1 MB peak (%2 MB resident)").arg(big.peakKb / 1024.0, 0, 'f', 1).arg(big.rssKb / 1024.0, 0, 'f', 1),
                          QStringLiteral("empty %1 MB peak (%2 MB more)").arg(empty.peakKb / 1024.0, 0, 'f', 1).arg(more, 0, 'f', 1),
                          QStringLiteral("<= 30 MB more"), more <= 30);
        }
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return childStart(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    BenchStartup b;
    return QTest::qExec(&b, argc, argv);
}

#include "bench_startup.moc"
