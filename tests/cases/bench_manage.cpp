// The case browser's first page on large archives (ES_BENCH_DBS: "rows=path,rows=path", made
// by scripts/make-bench-db.py), timed in turn with the raw SQLite count and query of the same
// page; then a change of view range the same way, and what the open browser costs in memory.
// Then every view range of the case browser (by 标识号 and by 姓名) and of the quick-search pane:
// the first page's queries timed in turn with the best raw way to the same page (its count, and
// the faster of the date index's range then sorted and the order's index filtered), and the list
// shown, the figure at each size set beside the smallest size's.
#include "cases/quicksearch.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "model/casequery.h"
#include "common/bench.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/pagedquery.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

namespace {

// The rows the grid shows: the page the raw query reads.
int visibleRows(const QTableView *grid)
{
    return grid->viewport()->height() / qMax(1, grid->verticalHeader()->defaultSectionSize()) + 1;
}

// The raw SQLite way to the page the browser opens on, the last of the result: its count
// and its rows read from the end.
double rawPageMs(const QString &where, const QString &order, int rows)
{
    const QString count = QStringLiteral("SELECT count(*) FROM zhu ") + where;
    const QString page = QStringLiteral("SELECT * FROM zhu %1 ORDER BY %2 DESC LIMIT %3").arg(where, order).arg(rows);
    return bench::elapsedMs([&] {
        QSqlQuery q(g_db_connection());
        q.setForwardOnly(true);
        QVERIFY(q.exec(count) && q.next());
        QVERIFY(q.exec(page));
        int n = 0;
        while (q.next())
            for (int c = 0; c < 27; ++c)
                n += q.value(c).isValid();
        QVERIFY(n > 0);
    });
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

// The station's database the archive db (linked, so the large file is not copied), open.
bool onArchive(StationFixture &st, const QString &db)
{
    return st.isValid() && QFile::remove(st.dbPath()) && QFile::link(db, st.dbPath()) && db_open();
}

// The best raw way to the first page of a view range from first in the order of column
// (ascending; backward: its last page, read from the end): the count, and the page through
// whichever of the two plans is faster here.
struct RawPage {
    QString count, pages[2];
    int best = 0;

    RawPage(const QDate &first, const QString &column, bool backward, int rows)
    {
        const QString bound = QStringLiteral("'%1'").arg(first.toString(QStringLiteral("yyyy-MM-dd")));
        const QString dir = backward ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        count = QStringLiteral("SELECT count(*) FROM zhu WHERE 报告日期 >= ") + bound;
        pages[0] = QStringLiteral("SELECT * FROM zhu WHERE 报告日期 >= %1 ORDER BY +%2%3, +rowid%3 LIMIT %4")
                       .arg(bound, column, dir)
                       .arg(rows);
        pages[1] = QStringLiteral("SELECT * FROM zhu WHERE +报告日期 >= %1 ORDER BY %2%3, rowid%3 LIMIT %4")
                       .arg(bound, column, dir)
                       .arg(rows);
        std::vector<double> t[2];
        for (int round = 0; round < 3; ++round)
            for (int plan = 0; plan < 2; ++plan)
                t[plan].push_back(run(plan));
        best = bench::median(t[0]) <= bench::median(t[1]) ? 0 : 1;
    }
    double run(int plan) const
    {
        return bench::elapsedMs([&] {
            QSqlQuery q(g_db_connection());
            q.setForwardOnly(true);
            QVERIFY(q.exec(count) && q.next());
            QVERIFY(q.exec(pages[plan]));
            int n = 0;
            while (q.next())
                for (int c = 0; c < 27; ++c)
                    n += q.value(c).isValid();
        });
    }
    double operator()() const { return run(best); }
};

} // namespace

class BenchManage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstPageAgainstRawQuery_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("db");
        for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList p = item.split(QLatin1Char('='));
            if (p.size() == 2)
                QTest::newRow(qPrintable(p[0])) << p[0].toInt() << p[1];
        }
    }
    void firstPageAgainstRawQuery()
    {
        ES_BENCH_ONLY();
        QFETCH(int, rows);
        QFETCH(QString, db);
        StationFixture st;
        QVERIFY(onArchive(st, db));

        const QString all = QStringLiteral("WHERE 报告日期 > '1998-01-01 01:01:01'");
        rawPageMs(all, QStringLiteral("标识号"), 40);   // the file in the page cache for both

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
        const bench::Pairs first =
            bench::alternate(bench::kPairs, open, [&] { return rawPageMs(all, QStringLiteral("标识号"), shown); });
        const qint64 rssOpen = bench::rssKb() - rssBefore;
        w_manage *m = w_manage::loaded();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 %1 人").arg(rows));
        QCOMPARE(m->dgd_currday->currentIndex().row(), rows - 1);
        const QString tag = QString::number(rows) + QStringLiteral(" rows");
        againstRaw(QStringLiteral("case browser first page, ") + tag, first, QStringLiteral("raw count and page query"), 20);
        bench::result(QStringLiteral("case browser memory, ") + tag,
                      QStringLiteral("%1 KB more with the browser open").arg(rssOpen),
                      QStringLiteral("rows held %1").arg(m->query()->heldRowCount()), QStringLiteral("not growing with rows"),
                      m->query()->heldRowCount() <= PagedQueryModel::kPageRows * PagedQueryModel::kKeptPages);

        // A change of view range: this year, then everything again.
        const QString year = QStringLiteral("WHERE 报告日期 > '%1-01-01 01:01:01'").arg(QDate::currentDate().year());
        auto change = [&] {
            return bench::elapsedMs([&] {
                m->cb_mrbl->setCurrentIndex(6);
                QVERIFY(!m->grab().toImage().isNull());
                m->cb_mrbl->setCurrentIndex(7);
                QVERIFY(!m->grab().toImage().isNull());
            });
        };
        auto rawChange = [&] {
            return rawPageMs(year, QStringLiteral("标识号"), shown) + rawPageMs(all, QStringLiteral("标识号"), shown);
        };
        againstRaw(QStringLiteral("case browser view-range change (this year, then all), ") + tag,
                   bench::alternate(bench::kPairs, change, rawChange), QStringLiteral("raw counts and page queries"), 40);
        delete w_manage::loaded();
        db_close();
    }

    void everyRangeAndSortAgainstRawQuery_data() { firstPageAgainstRawQuery_data(); }
    void everyRangeAndSortAgainstRawQuery()
    {
        ES_BENCH_ONLY();
        QFETCH(int, rows);
        QFETCH(QString, db);
        StationFixture st;
        QVERIFY(onArchive(st, db));
        const QDate today = QDate::currentDate();
        const QStringList ranges = cases::viewRangeItems();
        constexpr int pairs = 9;

        w_manage::wblgl();
        w_manage *m = w_manage::loaded();
        w_kuaisu *k = w_kuaisu::instance();
        k->show();
        const int shown = visibleRows(m->dgd_currday);
        const QString tag = QString::number(rows) + QStringLiteral(" rows");
        struct List {
            QString name, column;
            bool pane;
        };
        const QList<List> lists = {{QStringLiteral("case browser"), QStringLiteral("标识号"), false},
                                   {QStringLiteral("case browser"), QStringLiteral("姓名"), false},
                                   {QStringLiteral("quick-search pane"), QStringLiteral("标识号"), true}};
        for (const List &list : lists) {
            if (!list.pane)
                m->cb_px->setCurrentIndex(m->cb_px->findText(list.column));
            for (int r = 0; r < ranges.size(); ++r) {
                const QString what = QStringLiteral("%1 on %2 by %3").arg(list.name, ranges[r], list.column);
                const QString sql = list.pane ? cases::quickOrdered(cases::manageSql(cases::viewRangeClause(r, today)))
                                              : cases::sortedSql(cases::manageSql(cases::viewRangeClause(r, today)), list.column);
                // The first page's queries as the list runs them: the count and the rows shown.
                auto queries = [&] {
                    return bench::elapsedMs([&] {
                        PagedQueryModel pm;
                        QVERIFY(pm.setQuery(sql, g_db_connection()));
                        const int from = list.pane ? 0 : qMax(0, pm.rowCount() - shown);
                        for (int i = from; i < qMin(pm.rowCount(), from + shown); ++i)
                            QVERIFY(!pm.rowValues(i).isEmpty());
                    });
                };
                // The raw way reads the page the grid model reads (the rows shown lie in it).
                const RawPage raw(cases::viewRangeStart(r, today), list.column, !list.pane, PagedQueryModel::kPageRows);
                bench::ratioResult(what + QStringLiteral(", first page's queries, ") + tag,
                                   bench::alternate(pairs, queries, [&] { return raw(); }),
                                   QStringLiteral("list"),
                                   raw.best == 0 ? QStringLiteral("raw, date index then sorted")
                                                 : QStringLiteral("raw, order's index filtered"),
                                   1.5);

                // The list shown: queried, its current row set and painted.
                if (list.pane)
                    k->cb_mrbl->setCurrentIndex(r);
                else
                    m->cb_mrbl->setCurrentIndex(r);
                auto show = [&] {
                    return bench::elapsedMs([&] {
                        if (list.pane) {
                            k->refkuai();
                            QVERIFY(!k->grab().toImage().isNull());
                        } else {
                            m->ref_data();
                            QVERIFY(!m->grab().toImage().isNull());
                        }
                    });
                };
                const bench::Pairs p = bench::alternate(pairs, show, [&] { return raw(); });
                static QHash<QString, double> smallest;
                if (!smallest.contains(what))
                    smallest.insert(what, p.medianA());
                const double base = smallest.value(what);
                const bool bounded = r == ranges.size() - 1 || p.medianA() <= 1.5 * base;
                bench::result(what + QStringLiteral(", shown, ") + tag,
                              QStringLiteral("%1 ms (median, %2 pairs)").arg(p.medianA(), 0, 'f', 2).arg(p.size()),
                              QStringLiteral("the same list at the smallest size %1 ms (%2x)")
                                  .arg(base, 0, 'f', 2)
                                  .arg(base > 0 ? p.medianA() / base : 0, 0, 'f', 2),
                              r == ranges.size() - 1 ? QStringLiteral("none for 全部")
                                                     : QStringLiteral("<= 1.5x the smallest size"),
                              bounded);
            }
        }
        delete w_manage::loaded();
        delete w_kuaisu::loaded();
        db_close();
    }
};

QTEST_MAIN(BenchManage)
#include "bench_manage.moc"
