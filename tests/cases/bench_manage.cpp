// The case browser's first page on large archives (ES_BENCH_DBS: "rows=path,rows=path", made
// by scripts/make-bench-db.py), timed in turn with the raw SQLite count and query of the same
// page; then a change of view range the same way, and what the open browser costs in memory.
#include "cases/w_manage.h"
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
        QVERIFY(st.isValid());
        QVERIFY(QFile::remove(st.dbPath()));
        QVERIFY(QFile::link(db, st.dbPath()));
        QVERIFY(db_open());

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
};

QTEST_MAIN(BenchManage)
#include "bench_manage.moc"
