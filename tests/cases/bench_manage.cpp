// The case browser's first page on large archives (ES_BENCH_DBS, bench::archives(): the
// uniform ones and the skewed shapes), timed in turn with the best raw SQLite count and query
// of the same rows (RawWays: the kept day counts among them, as the station reads them); then a
// change of view range the same way, and what the open browser costs in memory. Then every view
// range and 显示全部 of the case browser sorted by an indexed column (标识号, 姓名), by one without
// an index (检查号, as on a read-only archive) and by it once the operator chose it (its index
// made: the time and the index's size on disk), and of the quick-search pane with its 未打印,
// 未采图 and 全部: the first page's queries timed in turn with the best raw way to the same page,
// and each list shown (queried, its current row set, painted) timed in turn with the same list
// shown on an empty station in a window of the same size, each time after a save that lands
// among the rows it shows: a list's refresh must not grow with the archive. The empty station is
// a process of its own (this program with --shown) on a fresh kv.mdb given one page of
// examinations, so that its grids paint as many rows as the archive's. The first sort by a long
// text (检查所见) is timed too, with its index's size.
#include "cases/quicksearch.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "model/casequery.h"
#include "common/bench.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/pagedquery.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The rows the grid shows: the page the raw query reads.
int visibleRows(const QTableView *grid)
{
    return grid->viewport()->height() / qMax(1, grid->verticalHeader()->defaultSectionSize()) + 1;
}

// The browser's figure against a target of fixed milliseconds plus a multiple of the raw way.
void againstRaw(const QString &name, const bench::Pairs &p, const QString &raw, double fixedMs)
{
    const double target = fixedMs + 5 * p.medianB();
    bench::result(name,
                  QStringLiteral("%1 ms (ratio %2x, min %3x over %4 pairs)")
                      .arg(p.medianA(), 0, 'f', 1)
                      .arg(p.ratioMedian(), 0, 'f', 2)
                      .arg(p.ratioMin(), 0, 'f', 2)
                      .arg(p.size()),
                  QStringLiteral("%1 %2 ms (medians)").arg(raw).arg(p.medianB(), 0, 'f', 2),
                  QStringLiteral("median <= %1 ms + 5x raw = %2 ms").arg(fixedMs).arg(target, 0, 'f', 1),
                  p.medianA() <= target);
}

// The bytes the open database uses: its pages less its free ones (an index dropped leaves its pages free).
qint64 databaseBytes()
{
    QSqlQuery q(g_db_connection());
    return q.exec(QStringLiteral("SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, pragma_freelist_count, pragma_page_size")) && q.next()
        ? q.value(0).toLongLong()
        : -1;
}

// The station's database the archive db (linked, so the large file is not copied), open.
bool onArchive(StationFixture &st, const QString &db)
{
    return st.isValid() && QFile::remove(st.dbPath()) && QFile::link(db, st.dbPath()) && db_open();
}

// The honest raw ways to a list's first page, each timed, the fastest count and the fastest
// page then taken: the kept count, the count of the range, the kept count less the rows below
// the bound; the range's rows sorted, along the order's index filtered, the first key in the
// order then along it, the keys alone sorted (through the range's index or in table order)
// then the page's rows read by row.
struct RawWays {
    QStringList countNames, counts, pageNames, pages;
    int count = 0, page = 0;

    static QString kept() { return QStringLiteral("(SELECT n FROM es_rowcount WHERE tbl = 'zhu')"); }

    // A view range from first (invalid: every row) in the order of column; backward: its last
    // rows, read from the end.
    static RawWays ofRange(const QDate &first, const QString &column, bool indexed, bool backward,
                           int rows = PagedQueryModel::kPageRows)
    {
        RawWays w;
        const QString dir = backward ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        const QString order = QStringLiteral(" ORDER BY %1%2, rowid%2 LIMIT %3").arg(column, dir).arg(rows);
        const QString plusOrder = QStringLiteral(" ORDER BY +%1%2, +rowid%2 LIMIT %3").arg(column, dir).arg(rows);
        const QString byRow = QStringLiteral(" AS k CROSS JOIN zhu ON zhu.rowid = k.r ORDER BY zhu.%1%2, zhu.rowid%2").arg(column, dir);
        if (!first.isValid()) {
            w.add(true, QStringLiteral("kept count"), QStringLiteral("SELECT ") + kept());
            if (indexed)
                w.add(false, QStringLiteral("along the order's index"), QStringLiteral("SELECT * FROM zhu") + order);
            w.add(false, QStringLiteral("rows sorted"), QStringLiteral("SELECT * FROM zhu") + plusOrder);
            w.add(false, QStringLiteral("keys sorted, then rows"),
                  QStringLiteral("SELECT zhu.* FROM (SELECT rowid AS r FROM zhu") + plusOrder + QLatin1Char(')') + byRow);
            return w;
        }
        const QString bound = QStringLiteral("'%1'").arg(first.toString(QStringLiteral("yyyy-MM-dd")));
        const QString in = QStringLiteral(" WHERE 报告日期 >= ") + bound;
        const QString plusIn = QStringLiteral(" WHERE +报告日期 >= ") + bound;
        w.add(true, QStringLiteral("count of the range"), QStringLiteral("SELECT count(*) FROM zhu") + in);
        // The rows of each day, kept by the station's triggers: what the station reads.
        w.add(true, QStringLiteral("sum of the kept day counts"),
              QStringLiteral("SELECT total(n) FROM es_daycount WHERE col = 'zhu.报告日期' AND k >= ") + bound);
        w.add(true, QStringLiteral("kept count less the rows below"),
              QStringLiteral("SELECT %1 - (SELECT count(*) FROM zhu WHERE 报告日期 < %2) - (SELECT count(*) FROM zhu WHERE 报告日期 IS NULL)")
                  .arg(kept(), bound));
        w.add(false, QStringLiteral("range's rows sorted"), QStringLiteral("SELECT * FROM zhu") + in + plusOrder);
        if (indexed) {
            w.add(false, QStringLiteral("along the order's index"), QStringLiteral("SELECT * FROM zhu") + plusIn + order);
            w.add(false, QStringLiteral("first key then along the order"),
                  QStringLiteral("SELECT * FROM zhu%1 AND %2 %3 (SELECT %4(%2) FROM zhu%5)%6")
                      .arg(plusIn, column, backward ? QStringLiteral("<=") : QStringLiteral(">="),
                           backward ? QStringLiteral("max") : QStringLiteral("min"), in, order));
        }
        w.add(false, QStringLiteral("keys sorted through the range's index, then rows"),
              QStringLiteral("SELECT zhu.* FROM (SELECT rowid AS r FROM zhu") + in + plusOrder + QLatin1Char(')') + byRow);
        w.add(false, QStringLiteral("keys sorted in table order, then rows"),
              QStringLiteral("SELECT zhu.* FROM (SELECT rowid AS r FROM zhu NOT INDEXED") + in + plusOrder + QLatin1Char(')') + byRow);
        return w;
    }

    // The quick-search pane's fixed lists in number order, from the top.
    static RawWays ofFilter(cases::QuickFilter filter)
    {
        RawWays w;
        const QString order = QStringLiteral(" ORDER BY 标识号, rowid LIMIT %1").arg(PagedQueryModel::kPageRows);
        if (filter == cases::QuickFilter::All) {
            w.add(true, QStringLiteral("kept count"), QStringLiteral("SELECT ") + kept());
            w.add(false, QStringLiteral("along the number's index"), QStringLiteral("SELECT * FROM zhu") + order);
            return w;
        }
        const bool unprinted = filter == cases::QuickFilter::Unprinted;
        const QString index = unprinted ? QStringLiteral("zhu_unprinted") : QStringLiteral("zhu_uncaptured");
        const QString where = unprinted ? QStringLiteral(" WHERE 打印 = '否'") : QStringLiteral(" WHERE 采集 = '否'");
        w.add(true, QStringLiteral("count through its index"), QStringLiteral("SELECT count(*) FROM zhu INDEXED BY ") + index + where);
        w.add(false, QStringLiteral("along its index"), QStringLiteral("SELECT * FROM zhu INDEXED BY ") + index + where + order);
        return w;
    }

    void add(bool isCount, const QString &name, const QString &sql)
    {
        (isCount ? countNames : pageNames) << name;
        (isCount ? counts : pages) << sql;
    }

    static double run(const QString &sql)
    {
        return bench::elapsedMs([&] {
            QSqlQuery q(g_db_connection());
            q.setForwardOnly(true);
            QVERIFY2(q.exec(sql), qPrintable(sql));
            const int columns = q.record().count();
            int n = 0;
            while (q.next())
                for (int c = 0; c < columns; ++c)
                    n += q.value(c).isValid();
        });
    }

    // The fastest of each: a first run of every way, then two rounds of those not far behind
    // the best (a whole-row sort of a million rows is not run again).
    void choose()
    {
        const auto fastest = [](const QStringList &ways) {
            std::vector<double> best;
            for (const QString &way : ways)
                best.push_back(run(way));
            for (int round = 0; round < 2; ++round) {
                const double lead = *std::min_element(best.begin(), best.end());
                for (int i = 0; i < ways.size(); ++i)
                    if (best[i] <= 3 * lead + 5)
                        best[i] = std::min(best[i], run(ways[i]));
            }
            return int(std::min_element(best.begin(), best.end()) - best.begin());
        };
        count = fastest(counts);
        page = fastest(pages);
    }
    double operator()() const { return run(counts[count]) + run(pages[page]); }
    QString name() const { return QStringLiteral("raw: %1; %2").arg(countNames[count], pageNames[page]); }
};

// A list's figure against its baseline (the best raw way, the same list on an empty station):
// over only when over 1.5 times and by more than 2 ms.
void overBaselineResult(const QString &name, const bench::Pairs &p, const QString &baseline, const QString &target)
{
    const bool ok = p.size() > 0 && (p.ratioMedian() <= 1.5 || p.medianA() - p.medianB() <= 2);
    bench::result(name,
                  QStringLiteral("%1 ms (ratio %2x, min %3x over %4 pairs)")
                      .arg(p.medianA(), 0, 'f', 2)
                      .arg(p.ratioMedian(), 0, 'f', 2)
                      .arg(p.ratioMin(), 0, 'f', 2)
                      .arg(p.size()),
                  QStringLiteral("%1 %2 ms (medians)").arg(baseline).arg(p.medianB(), 0, 'f', 2), target, ok);
}

// A list as the operator leaves it: the quick-search pane or the case browser sorted by
// column, on view range r (past the last range: 显示全部).
struct ShownList {
    bool pane = false;
    int r = 0;
    QString column;
};

QWidget *windowOf(const ShownList &list)
{
    return list.pane ? static_cast<QWidget *>(w_kuaisu::loaded()) : static_cast<QWidget *>(w_manage::loaded());
}

// Puts the open lists into list; only what differs is chosen again.
void showList(const ShownList &list)
{
    w_manage *m = w_manage::loaded();
    if (list.pane)
        w_kuaisu::loaded()->cb_mrbl->setCurrentIndex(list.r);
    else {
        if (m->cb_px->currentText() != list.column)
            m->cb_px->setCurrentIndex(m->cb_px->findText(list.column));
        if (list.r < m->cb_mrbl->count())
            m->cb_mrbl->setCurrentIndex(list.r);
        else
            m->exbt_showall->click();
    }
}

// The examinations a landing save wrote over, with the value it found there: given back at
// the end, as the archive is shared.
QHash<qlonglong, QVariant> &savedOver()
{
    static QHash<qlonglong, QVariant> rows;
    return rows;
}

// A save that lands among the shown rows: the examination the list shows current (the
// browser's last, the pane's first) saved again with another 报告医师, as the save of an opened
// examination writes its row. The refresh after it reads that row's page again.
void landSave(const ShownList &list)
{
    const QTableView *grid = list.pane ? w_kuaisu::loaded()->dgd_currday : w_manage::loaded()->dgd_currday;
    const PagedQueryModel *model = list.pane ? w_kuaisu::loaded()->query() : w_manage::loaded()->query();
    if (!model || !grid->currentIndex().isValid())
        return;
    const QVector<QVariant> row = model->rowValues(grid->currentIndex().row());
    const qlonglong id = row.value(model->fieldIndex(QStringLiteral("标识号"))).toLongLong();
    const QVariant doctor = row.value(model->fieldIndex(QStringLiteral("报告医师")));
    if (!savedOver().contains(id))
        savedOver().insert(id, doctor);
    QSqlQuery q(g_db_connection());
    q.prepare(QStringLiteral("UPDATE zhu SET 报告医师 = ? WHERE 标识号 = ?"));
    q.addBindValue(doctor.toString() == QStringLiteral("李志强") ? QStringLiteral("王建华") : QStringLiteral("李志强"));
    q.addBindValue(id);
    QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(q.lastError().text()));
}

void giveBackSaved()
{
    QSqlQuery q(g_db_connection());
    q.prepare(QStringLiteral("UPDATE zhu SET 报告医师 = ? WHERE 标识号 = ?"));
    for (auto it = savedOver().cbegin(); it != savedOver().cend(); ++it) {
        q.addBindValue(it.value());
        q.addBindValue(it.key());
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    savedOver().clear();
}

// A save landing among the list's shown rows, then the list refreshed as after it (queried,
// its current row set) and painted: the refresh timed; negative when nothing was painted.
double timeShown(const ShownList &list)
{
    landSave(list);
    bool painted = false;
    const double ms = bench::elapsedMs([&] {
        if (list.pane)
            w_kuaisu::loaded()->refkuai();
        else
            w_manage::loaded()->ref_data();
        painted = !windowOf(list)->grab().toImage().isNull();
    });
    return painted ? ms : -1;
}

// The empty station (this program with --shown ARCHIVE): a fresh station holding one page of
// examinations, its case browser and quick-search pane open. Each line it reads names a list
// ("<pane 0|1> <range> <column>"); it shows that list and answers "SHOWN <ms> <width> <height>",
// the time and the size of the window it was shown in.
int serveShown(const QString &archive)
{
    StationFixture st;
    // One page of examinations: its grids fill as the archive's do (bench::seedLatestRows).
    if (!st.isValid() || !bench::seedLatestRows(archive, st.dbPath(), PagedQueryModel::kPageRows) || !db_open())
        return 2;
    w_manage::wblgl();
    w_kuaisu::instance()->show();
    std::printf("READY\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        const QStringList f = QString::fromStdString(line).split(u' ');
        if (f.size() != 3)
            return 3;
        const ShownList list{f[0] == QLatin1String("1"), f[1].toInt(), f[2]};
        showList(list);
        const double ms = timeShown(list);
        const QSize size = windowOf(list)->size();
        std::printf("SHOWN %.3f %d %d\n", ms, size.width(), size.height());
        std::fflush(stdout);
    }
    delete w_manage::loaded();
    delete w_kuaisu::loaded();
    db_close();
    return 0;
}

// The parent's side of the empty station.
struct EmptyStation {
    QProcess p;
    QSize size;   // the window the last list was shown in
    bool start(const QString &archive)
    {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--shown"), archive});
        return line(120000) == "READY";
    }
    // The milliseconds list took to show there; negative when the station did not answer.
    double shown(const ShownList &list)
    {
        p.write(QStringLiteral("%1 %2 %3\n").arg(int(list.pane)).arg(list.r).arg(list.column).toUtf8());
        const QList<QByteArray> f = line(60000).split(' ');
        if (f.size() != 4 || f[0] != "SHOWN")
            return -1;
        size = QSize(f[2].toInt(), f[3].toInt());
        return f[1].toDouble();
    }
    // The next line, empty when the station ended or took longer than timeoutMs.
    QByteArray line(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!p.canReadLine() && p.state() != QProcess::NotRunning && t.elapsed() < timeoutMs)
            p.waitForReadyRead(100);
        return p.canReadLine() ? p.readLine().trimmed() : QByteArray();
    }
    ~EmptyStation()
    {
        p.closeWriteChannel();
        if (!p.waitForFinished(30000))
            p.kill();
    }
};

} // namespace

class BenchManage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPageAgainstRawQuery_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("db");
        for (const bench::Archive &a : bench::archives())
            QTest::newRow(qPrintable(a.name)) << a.rows << a.path;
    }
    void firstPageAgainstRawQuery()
    {
        ES_BENCH_ONLY();
        QFETCH(int, rows);
        QFETCH(QString, db);
        StationFixture st;
        QVERIFY(onArchive(st, db));

        const qint64 rssBefore = bench::rssKb();
        int shown = 0;
        auto open = [&] {
            return bench::elapsedMs([&] {
                if (w_manage *old = w_manage::loaded())
                    delete old;
                w_manage::wblgl();
                w_manage *m = w_manage::loaded();
                QVERIFY(!m->grab().toImage().isNull());
                shown = visibleRows(m->dgd_currday);
            });
        };
        // The browser opens on 全部 by 标识号, its last rows shown: the raw side reads as many,
        // its count and page each the fastest honest way (the kept day counts among them).
        open();
        const QDate today = QDate::currentDate();
        RawWays all = RawWays::ofRange(cases::viewRangeStart(7, today), QStringLiteral("标识号"), true, true, shown);
        all.choose();
        const bench::Pairs first = bench::alternate(bench::kPairs, open, [&] { return all(); });
        const qint64 rssOpen = bench::rssKb() - rssBefore;
        w_manage *m = w_manage::loaded();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 %1 人").arg(rows));
        QCOMPARE(m->dgd_currday->currentIndex().row(), rows - 1);
        const QString tag = QString::fromUtf8(QTest::currentDataTag()) + QStringLiteral(" rows");
        againstRaw(QStringLiteral("case browser first page, ") + tag, first, all.name(), 20);
        bench::result(QStringLiteral("case browser memory, ") + tag,
                      QStringLiteral("%1 KB more with the browser open").arg(rssOpen),
                      QStringLiteral("rows held %1").arg(m->query()->heldRowCount()), QStringLiteral("not growing with rows"),
                      m->query()->heldRowCount() <= PagedQueryModel::kPageRows * PagedQueryModel::kKeptPages);

        // A change of view range: this year, then everything again.
        RawWays year = RawWays::ofRange(cases::viewRangeStart(6, today), QStringLiteral("标识号"), true, true, shown);
        year.choose();
        auto change = [&] {
            return bench::elapsedMs([&] {
                m->cb_mrbl->setCurrentIndex(6);
                QVERIFY(!m->grab().toImage().isNull());
                m->cb_mrbl->setCurrentIndex(7);
                QVERIFY(!m->grab().toImage().isNull());
            });
        };
        auto rawChange = [&] { return year() + all(); };
        againstRaw(QStringLiteral("case browser view-range change (this year, then all), ") + tag,
                   bench::alternate(bench::kPairs, change, rawChange), year.name() + QStringLiteral(", then ") + all.name(), 40);
        delete w_manage::loaded();
        db_close();
    }

    void everyRangeAndSortAgainstRawQuery_data() { firstPageAgainstRawQuery_data(); }
    void everyRangeAndSortAgainstRawQuery()
    {
        ES_BENCH_ONLY();
        QFETCH(QString, db);
        // Each list shown is timed in turn with the same list on an empty station, a process of
        // its own: the windows hold the one shared connection, which cannot take turns between
        // two databases without reopening them on every sample.
        EmptyStation empty;
        QVERIFY2(empty.start(db), "the empty station did not start");
        StationFixture st;
        QVERIFY(onArchive(st, db));
        const QDate today = QDate::currentDate();
        const QStringList ranges = cases::viewRangeItems();
        constexpr int pairs = 9;
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // The indexes the browser makes for 检查号 and 检查所见 go again at the end: the archive is shared.
        auto dropSortIndex = [&] {
            QSqlQuery q(g_db_connection());
            for (const QString &column : {QStringLiteral("检查号"), QStringLiteral("检查所见")})
                QVERIFY(q.exec(QStringLiteral("DROP INDEX IF EXISTS \"es_order_zhu_%1\"").arg(column)));
        };
        dropSortIndex();

        w_manage::wblgl();
        w_manage *m = w_manage::loaded();
        w_kuaisu *k = w_kuaisu::instance();
        k->show();
        const int shown = visibleRows(m->dgd_currday);
        struct List {
            QString name, column;
            bool pane, indexed;
        };
        const QList<List> lists = {{QStringLiteral("case browser"), QStringLiteral("标识号"), false, true},
                                   {QStringLiteral("case browser"), QStringLiteral("姓名"), false, true},
                                   {QStringLiteral("case browser, no index,"), QStringLiteral("检查号"), false, false},
                                   {QStringLiteral("case browser, sort chosen,"), QStringLiteral("检查号"), false, true},
                                   {QStringLiteral("quick-search pane"), QStringLiteral("标识号"), true, true}};
        for (const List &list : lists) {
            if (!list.pane && list.indexed) {
                // The operator's choice of the column: the first one on an archive makes its index
                // (its wait said in a window), which the database keeps.
                const qint64 before = databaseBytes();
                const double chosen = bench::elapsedMs([&] { m->cb_px->setCurrentIndex(m->cb_px->findText(list.column)); });
                if (list.column == QStringLiteral("检查号"))
                    bench::result(QStringLiteral("case browser sort by 检查号 chosen the first time, ") + tag,
                                  QStringLiteral("%1 ms; its index %2 MB on disk").arg(chosen, 0, 'f', 1).arg((databaseBytes() - before) / 1e6, 0, 'f', 1),
                                  QStringLiteral("its index made once"), QStringLiteral("none (once per archive and column)"), true);
            }
            // Every view range, then every row (显示全部, no date clause).
            for (int r = 0; r <= ranges.size(); ++r) {
                if (list.pane && r == ranges.size())
                    continue;
                const QString range = r < ranges.size() ? ranges[r] : QStringLiteral("显示全部");
                const QString what = QStringLiteral("%1 on %2 by %3").arg(list.name, range, list.column);
                const QString where = r < ranges.size() ? cases::viewRangeClause(r, today) : QString();
                const QString sql = list.pane ? cases::quickOrdered(cases::manageSql(where))
                                              : cases::sortedSql(cases::manageSql(where), list.column);
                const QDate first = r < ranges.size() ? cases::viewRangeStart(r, today) : QDate();
                listAgainstRaw(what + QStringLiteral(", first page's queries, ") + tag, sql,
                               RawWays::ofRange(first, list.column, list.indexed, !list.pane), list.pane, shown, pairs);
                if (list.indexed)
                    shownFigure(what + QStringLiteral(", shown, ") + tag, {list.pane, r, list.column}, empty, pairs);
            }
        }
        // A long text's index, made at its first choice: its time and size, then a second choice.
        for (int time = 0; time < 2; ++time) {
            const qint64 before = databaseBytes();
            const double chosen = bench::elapsedMs([&] {
                m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("检查所见")));
                QVERIFY(!m->grab().toImage().isNull());
            });
            bench::result(QStringLiteral("case browser sort by 检查所见 (long text) chosen, time %1, ").arg(time + 1) + tag,
                          QStringLiteral("%1 ms; %2 MB more in use on disk").arg(chosen, 0, 'f', 1).arg((databaseBytes() - before) / 1e6, 0, 'f', 1),
                          QStringLiteral("its index made once"), QStringLiteral("none (once per archive and column)"), true);
            m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
        }
        // The pane's fixed lists: 未打印 and 未采图 against the raw way through their index, 全部
        // against the kept count and the number's index.
        const QList<QPair<cases::QuickFilter, QString>> filters = {{cases::QuickFilter::Unprinted, QStringLiteral("未打印")},
                                                                  {cases::QuickFilter::Uncaptured, QStringLiteral("未采图")},
                                                                  {cases::QuickFilter::All, QStringLiteral("全部")}};
        for (const auto &[filter, name] : filters)
            listAgainstRaw(QStringLiteral("quick-search pane %1, first page's queries, ").arg(name) + tag,
                           cases::quickOrdered(cases::quickFilterSql(filter)), RawWays::ofFilter(filter), true, shown, pairs);
        delete w_manage::loaded();
        delete w_kuaisu::loaded();
        giveBackSaved();
        dropSortIndex();
        db_close();
    }

private:
    // The list's first page's queries as the list runs them (the count and the rows shown, the
    // browser's from the end) against the best raw way to the same page, in turn.
    static void listAgainstRaw(const QString &name, const QString &sql, RawWays raw, bool fromTop, int shown, int pairs)
    {
        auto queries = [&] {
            return bench::elapsedMs([&] {
                PagedQueryModel pm;
                QVERIFY(pm.setQuery(sql, g_db_connection()));
                const int from = fromTop ? 0 : qMax(0, pm.rowCount() - shown);
                for (int i = from; i < qMin(pm.rowCount(), from + shown); ++i)
                    QVERIFY(!pm.rowValues(i).isEmpty());
            });
        };
        raw.choose();
        const bench::Pairs p = bench::alternate(pairs, queries, [&] { return raw(); });
        overBaselineResult(name, p, raw.name(), QStringLiteral("median ratio <= 1.5x or within 2 ms"));
    }

    // The list shown on the archive, timed in turn with the same list shown on the empty
    // station in a window of the same size: over only when over 1.5 times and by more than 2 ms.
    static void shownFigure(const QString &name, const ShownList &list, EmptyStation &empty, int pairs)
    {
        showList(list);
        const bench::Pairs p = bench::alternate(pairs, [&] { return timeShown(list); }, [&] { return empty.shown(list); });
        QVERIFY2(p.size() == size_t(pairs), "the empty station did not show the list");
        QCOMPARE(windowOf(list)->size(), empty.size);
        overBaselineResult(name, p, QStringLiteral("the same list on an empty station"),
                           QStringLiteral("<= 1.5x the same list on an empty station (or 2 ms)"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 3 && qstrcmp(argv[1], "--shown") == 0)
        return serveShown(QString::fromLocal8Bit(argv[2]));
    BenchManage b;
    return QTest::qExec(&b, argc, argv);
}

#include "bench_manage.moc"
