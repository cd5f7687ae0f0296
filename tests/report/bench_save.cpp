// The operator's save of a new examination (name and findings typed), and the 新建 after it, on
// a station holding a large archive (ES_BENCH_DBS: "name=path,…", made by
// scripts/make-bench-db.py: uniform and skewed shapes), timed in turn with the same save on an
// empty station: a save must not grow with the archive. The empty station holds one page of
// the archive's latest examinations, so that an open list paints as many filled rows there as
// on the archive: with none, the browser's grid paints a few sparse rows and the figure shows
// painting, not growth. Each station runs in a process of its
// own (this program with --saves), which saves and starts the next examination on each line it
// reads and answers with the times both took.
// The lists refresh after a save and a 新建, so each list state is timed: none; the quick-search
// pane on 今天, on 本年, on 未打印, and opened then hidden; the case browser on 全部 by 标识号,
// sorted by a column without an index (检查号, 报告时间), and folded away. A list nobody sees
// must cost nothing, a shown one nothing that grows with the archive.
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/bench.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/shownrefresh.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The list states timed: the key a station process is started with, and what the figure says.
struct ListState {
    const char *key;
    const char *shown;
};
const ListState kStates[] = {
    {"none", ""},
    {"pane-today", ", the quick-search pane on 今天"},
    {"pane-year", ", the quick-search pane on 本年"},
    {"pane-unprinted", ", the quick-search pane on 未打印"},
    {"pane-hidden", ", the quick-search pane opened then hidden"},
    {"browser", ", the case browser on 全部 by 标识号"},
    {"browser-检查号", ", the case browser on 全部 sorted by 检查号"},
    {"browser-报告时间", ", the case browser on 全部 sorted by 报告时间"},
    {"browser-folded", ", the case browser sorted by 检查号, folded away"},
};

// Puts the station's lists into state (a key of kStates); false when they are not so.
bool setListState(const QString &state)
{
    W_MDI *mdi = W_MDI::existing();
    if (!mdi)
        return false;
    if (state.startsWith(QLatin1String("pane"))) {
        // As the operator opens it: 病历速查 shows the docked pane.
        mdi->cmd_kuai->click();
        w_kuaisu *k = w_kuaisu::loaded();
        if (!k || !ShownRefresh::isShown(k))
            return false;
        if (state == QLatin1String("pane-today"))
            k->cb_mrbl->setCurrentIndex(0);
        else if (state == QLatin1String("pane-year"))
            k->cb_mrbl->setCurrentIndex(6);
        else if (state == QLatin1String("pane-unprinted"))
            k->ExBtn3->click();
        else if (state == QLatin1String("pane-hidden"))
            mdi->cmd_kuai->click();
        return ShownRefresh::isShown(k) != (state == QLatin1String("pane-hidden"));
    }
    if (state.startsWith(QLatin1String("browser"))) {
        w_manage::wblgl();
        w_manage *m = w_manage::loaded();
        if (!m)
            return false;
        m->cb_mrbl->setCurrentIndex(7);
        const QString column = state == QLatin1String("browser") ? QStringLiteral("标识号")
                               : state == QLatin1String("browser-报告时间") ? QStringLiteral("报告时间")
                                                                           : QStringLiteral("检查号");
        m->cb_px->setCurrentIndex(m->cb_px->findText(column));
        if (m->cb_px->currentText() != column)
            return false;
        if (state == QLatin1String("browser-folded"))
            w_manage::wblgl();
        return m->isVisible() != (state == QLatin1String("browser-folded"));
    }
    return state == QLatin1String("none");
}

// The empty station's database: one page of the archive's latest examinations, so that a
// list there fills its grid and paints as much as on the archive; "seed:<archive>".
const QString kSeedPrefix = QStringLiteral("seed:");

// A station on a copy of db (empty: a new kv.mdb, with one page of an archive's examinations
// for "seed:<archive>") that saves and starts the next examination on every line of its input,
// its lists in state.
int serveSaves(const QString &db, const QString &state)
{
    StationFixture st;
    if (!st.isValid())
        return 2;
    if (db.startsWith(kSeedPrefix)) {
        if (!bench::seedLatestRows(db.mid(kSeedPrefix.size()), st.dbPath(), 128)
            || !bench::counterAfterArchive(st.dbPath(), st.setIni()))
            return 4;
    } else if (!db.isEmpty()) {
        if (!QFile::remove(st.dbPath()) || !QFile::copy(db, st.dbPath()))
            return 3;
        if (!bench::counterAfterArchive(st.dbPath(), st.setIni()))
            return 4;
    }
    if (!(new w_qidong)->Form_Load())
        return 5;
    if (!setListState(state))
        return 6;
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
        const QString before = currentDocument().id();
        const double newMs = bench::elapsedMs([] { reportdocs::newBg(); });
        const bool started = currentDocument().id() != before;
        QCoreApplication::processEvents();
        std::printf("SAVE %.3f %.3f\n", saved ? ms : -1.0, started ? newMs : -1.0);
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
    double lastNew = -1;   // the 新建 after the last save
    bool start(const QString &db, const QString &state)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--saves"), db, state});
        return lineOf(p, 600000) == "READY";
    }
    double save()
    {
        p.write("save\n");
        const QList<QByteArray> f = lineOf(p, 60000).split(' ');
        const bool ok = f.size() == 3 && f[0] == "SAVE";
        lastNew = ok ? f[2].toDouble() : -1;
        return ok && lastNew >= 0 ? f[1].toDouble() : -1;
    }
    ~Station()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            p.kill();
    }
};

// A time that small beside the empty station's is no growth, whatever the ratio.
constexpr double kSlackMs = 2.0;

// The line of a figure against the empty station: over target only when the median ratio is
// over the target and the medians lie more than kSlackMs apart.
void againstEmpty(const QString &name, const bench::Pairs &p, const QString &what)
{
    const double target = 1.2;
    const bool ok = p.size() > 0 && (p.ratioMedian() <= target || p.medianA() - p.medianB() <= kSlackMs);
    bench::result(name,
                  QStringLiteral("%1 %2 ms, ratio %3x (min %4x over %5 pairs)")
                      .arg(what)
                      .arg(p.medianA(), 0, 'f', 2)
                      .arg(p.ratioMedian(), 0, 'f', 2)
                      .arg(p.ratioMin(), 0, 'f', 2)
                      .arg(p.size()),
                  QStringLiteral("the empty station's %1 ms (medians)").arg(p.medianB(), 0, 'f', 2),
                  QStringLiteral("median ratio <= %1x or within %2 ms").arg(target, 0, 'f', 1).arg(kSlackMs, 0, 'f', 0),
                  ok);
}

} // namespace

class BenchSave : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void againstEmptyStation_data()
    {
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("state");
        for (const bench::Archive &a : bench::archives())
            for (const ListState &s : kStates)
                QTest::newRow(qPrintable(a.name + QStringLiteral(" examinations") + QString::fromUtf8(s.shown)))
                    << a.path << QString::fromUtf8(s.key);
    }
    void againstEmptyStation()
    {
        ES_BENCH_ONLY();
        QFETCH(QString, db);
        QFETCH(QString, state);
        Station big, empty;
        QVERIFY(big.start(db, state));
        QVERIFY(empty.start(kSeedPrefix + db, state));
        std::vector<double> bigNew, emptyNew;
        const bench::Pairs p = bench::alternate(
            bench::kPairs,
            [&] {
                const double ms = big.save();
                bigNew.push_back(big.lastNew);
                return ms;
            },
            [&] {
                const double ms = empty.save();
                emptyNew.push_back(empty.lastNew);
                return ms;
            },
            3);
        QVERIFY2(p.size() == size_t(bench::kPairs), "a save or a 新建 failed");
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // The warm-up rounds are dropped from the 新建 too.
        const size_t skip = bigNew.size() - p.size();
        const bench::Pairs n{{bigNew.begin() + skip, bigNew.end()}, {emptyNew.begin() + skip, emptyNew.end()}};
        againstEmpty(QStringLiteral("save, ") + tag, p, QStringLiteral("save"));
        againstEmpty(QStringLiteral("新建 after a save, ") + tag, n, QStringLiteral("新建"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--saves") == 0)
        return serveSaves(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // A list state that is slow at a million examinations takes minutes for its pairs: longer
    // than QtTest lets a test function run by default.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    BenchSave b;
    return QTest::qExec(&b, argc, argv);
}

#include "bench_save.moc"
