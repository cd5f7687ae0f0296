// The operator's save of a new examination (name and findings typed) on a station holding a
// large archive (ES_BENCH_DBS: "rows=path,…", made by scripts/make-bench-db.py), timed in turn
// with the same save on an empty station: a save must not grow with the archive. Each station
// runs in a process of its own (this program with --saves), which saves on each line it reads
// and answers with the time the save took; the next examination is started between saves.
#include "common/bench.h"
#include "common/stationfixture.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// A station on a copy of db (empty: a new kv.mdb) that saves on every line of its input.
int serveSaves(const QString &db)
{
    StationFixture st;
    if (!st.isValid())
        return 2;
    if (!db.isEmpty()) {
        if (!QFile::remove(st.dbPath()) || !QFile::copy(db, st.dbPath()))
            return 3;
        if (!bench::counterAfterArchive(st.dbPath(), st.setIni()))
            return 4;
    }
    if (!(new w_qidong)->Form_Load())
        return 5;
    QCoreApplication::processEvents();
    std::printf("READY\n");
    std::fflush(stdout);
    w_fieldwrite *panel = w_fieldwrite::instance();
    for (std::string line; std::getline(std::cin, line);) {
        panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("王秀英"));
        w_rpt::byTag(QStringLiteral("rpt_cur"))->body(0)->setText(QStringLiteral("胃窦黏膜充血，散在点片状糜烂。"));
        currentDocument().setModified(true);
        bool saved = false;
        const double ms = bench::elapsedMs([&] { saved = reportdocs::saveBg(); });
        reportdocs::newBg();
        QCoreApplication::processEvents();
        std::printf("SAVE %.3f\n", saved ? ms : -1.0);
        std::fflush(stdout);
    }
    unloadStation();
    return 0;
}

// The next line of a station's output, empty when it ended or took longer than timeoutMs.
QByteArray lineOf(QProcess &p, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
        p.waitForReadyRead(100);
    return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
}

struct Station {
    QProcess p;
    bool start(const QString &db)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saves"), db});
        return lineOf(p, 600000) == "READY";
    }
    double save()
    {
        p.write("save\n");
        const QList<QByteArray> f = lineOf(p, 60000).split(' ');
        return f.size() == 2 && f[0] == "SAVE" ? f[1].toDouble() : -1;
    }
    ~Station()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            p.kill();
    }
};

} // namespace

class BenchSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void againstEmptyStation_data()
    {
        QTest::addColumn<QString>("db");
        for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = item.split(QLatin1Char('='));
            if (p.size() == 2)
                QTest::newRow(qPrintable(p[0])) << p[1];
        }
    }
    void againstEmptyStation()
    {
        ES_BENCH_ONLY();
        QFETCH(QString, db);
        Station big, empty;
        QVERIFY(big.start(db));
        QVERIFY(empty.start(QString()));
        const bench::Pairs p = bench::alternate(bench::kPairs, [&] { return big.save(); }, [&] { return empty.save(); }, 3);
        QVERIFY2(p.size() == size_t(bench::kPairs), "a save failed");
        bench::ratioResult(QStringLiteral("save, ") + QString::fromLatin1(QTest::currentDataTag())
                               + QStringLiteral(" examinations against an empty station"),
                           p, QStringLiteral("save"), QStringLiteral("empty station's save"), 1.2);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--saves") == 0)
        return serveSaves(QString::fromLocal8Bit(argv[2]));
    BenchSave b;
    return QTest::qExec(&b, argc, argv);
}

#include "bench_save.moc"
