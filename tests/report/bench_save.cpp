// The operator's save of a new examination (name and findings typed) on a station holding a
// large archive (ES_BENCH_DBS: "rows=path,…", made by scripts/make-bench-db.py), timed in turn
// with the same save on an empty station: a save must not grow with the archive. Each station
// runs in a process of its own (this program with --saves), which saves on each line it reads
// and answers with the time the save took; the next examination is started between saves.
// The save is timed as it is with no list open, with the quick-search pane open on 今天 and with
// the case browser open on 全部: the lists refresh after it and must not grow with the archive.
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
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
#include <QComboBox>
#include <QProcess>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// A station on a copy of db (empty: a new kv.mdb) that saves on every line of its input, with
// the list view open: "pane" the quick-search pane on 今天, "browser" the case browser on 全部,
// anything else none.
int serveSaves(const QString &db, const QString &view)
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
    if (view == QLatin1String("pane")) {
        w_kuaisu *k = w_kuaisu::instance();
        k->show();
        k->cb_mrbl->setCurrentIndex(0);
    } else if (view == QLatin1String("browser")) {
        w_manage::wblgl();
        w_manage::loaded()->cb_mrbl->setCurrentIndex(7);
    }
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
    bool start(const QString &db, const QString &view)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saves"), db, view});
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
        QTest::addColumn<QString>("view");
        const QStringList views = {QString(), QStringLiteral("pane"), QStringLiteral("browser")};
        const QStringList shown = {QString(), QStringLiteral(", the quick-search pane on 今天"),
                                   QStringLiteral(", the case browser on 全部")};
        for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = item.split(QLatin1Char('='));
            if (p.size() == 2)
                for (int v = 0; v < views.size(); ++v)
                    QTest::newRow(qPrintable(p[0] + QStringLiteral(" examinations") + shown[v])) << p[1] << views[v];
        }
    }
    void againstEmptyStation()
    {
        ES_BENCH_ONLY();
        QFETCH(QString, db);
        QFETCH(QString, view);
        Station big, empty;
        QVERIFY(big.start(db, view));
        QVERIFY(empty.start(QString(), view));
        const bench::Pairs p = bench::alternate(bench::kPairs, [&] { return big.save(); }, [&] { return empty.save(); }, 3);
        QVERIFY2(p.size() == size_t(bench::kPairs), "a save failed");
        bench::ratioResult(QStringLiteral("save, ") + QString::fromUtf8(QTest::currentDataTag())
                               + QStringLiteral(" against an empty station"),
                           p, QStringLiteral("save"), QStringLiteral("empty station's save"), 1.2);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--saves") == 0)
        return serveSaves(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    BenchSave b;
    return QTest::qExec(&b, argc, argv);
}

#include "bench_save.moc"
