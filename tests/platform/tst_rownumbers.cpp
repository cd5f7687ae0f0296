// The lists over zhu on every shape another program may leave: every row listed once, in its
// order, before and after a save, however the pages are read; the kept figures and the change
// log follow the rows' numbers, never a column that took the name; the station's own triggers
// never stop another program's write.
#include "common/stationfixture.h"
#include "common/zhushapes.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"
#include "platform/recordset.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

void exec(const QString &sql)
{
    QSqlQuery q(g_db_connection());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral(" in ") + sql));
}

// The 标识号 of every row of the list, read as a grid reads them: the last page first.
QList<int> listed(const PagedQueryModel &m)
{
    QList<int> ids(m.rowCount());
    const int col = m.fieldIndex(QStringLiteral("标识号"));
    for (int r = m.rowCount() - 1; r >= 0; --r)
        ids[r] = m.rowValues(r).value(col).toInt();
    return ids;
}

constexpr int kRows = 600;

} // namespace

class TestRowNumbers : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // Numbered backwards against the rows' order, two days each, every third printed.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO zhu (标识号, 报告日期, 姓名, 检查所见, 打印) SELECT %1 + 1 - i, "
                            "datetime('2015-01-01 08:00:00', '+' || (i / 2) || ' days'), '病人' || (i % 7), '所见' || i, "
                            "CASE WHEN i % 3 = 0 THEN '是' ELSE '否' END FROM n")
                 .arg(kRows));
    }
    void cleanup()
    {
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        st.reset();
    }

    void listsShowEveryRowOnce_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("budget");   // how a page with a where clause is read (-1: as the sizes choose)
        const QStringList queries = {QStringLiteral("select * from zhu order by 标识号"), QStringLiteral("select * from zhu order by 姓名 desc"),
                                     QStringLiteral("select * from zhu where 报告日期 >= '2015-02-01' order by 标识号"),
                                     QStringLiteral("select * from zhu where 打印 = '否' order by 标识号")};
        for (const QString &shape : QStringList{QStringLiteral("as made")} + zhushapes::names())
            for (const QString &sql : queries)
                for (const int budget : {-1, 0, 40})
                    QTest::addRow("%s: %s, %d", qPrintable(shape), qPrintable(sql), budget) << shape << sql << budget;
    }
    void listsShowEveryRowOnce()
    {
        QFETCH(QString, shape);
        QFETCH(QString, sql);
        QFETCH(int, budget);
        QString error;
        if (shape != QLatin1String("as made"))
            QVERIFY2(zhushapes::reshape(g_db_connection(), shape, &error), qPrintable(error));
        db_close();
        QVERIFY(db_open());
        // What the list must show: the query's rows in its order, equal values by their place in
        // the table (numbered against it) where the list can tell the rows apart, else in any.
        const bool writable = zhushapes::addressable(shape);
        const auto expected = [&] {
            QList<int> ids;
            QSqlQuery q(g_db_connection());
            q.exec(QString(sql).replace(QStringLiteral("select *"), QStringLiteral("select 标识号")).replace(QStringLiteral("姓名 desc"), QStringLiteral("姓名 desc, 标识号 asc")));
            while (q.next())
                ids << q.value(0).toInt();
            return ids;
        };
        const auto listedAsExpected = [&](const PagedQueryModel &m, QList<int> want) {
            QList<int> ids = listed(m);
            if (!writable) {
                // The order column's values in order, the rows each once.
                QStringList names, wantNames;
                for (int r = 0; r < m.rowCount(); ++r)
                    names << m.rowValues(r).value(m.fieldIndex(QStringLiteral("姓名"))).toString();
                QSqlQuery q(g_db_connection());
                q.exec(QString(sql).replace(QStringLiteral("select *"), QStringLiteral("select 姓名")));
                while (q.next())
                    wantNames << q.value(0).toString();
                if (sql.contains(QLatin1String("姓名")) && names != wantNames)
                    return false;
                std::sort(ids.begin(), ids.end());
                std::sort(want.begin(), want.end());
            }
            return ids == want;
        };
        PagedQueryModel m;
        m.setOrderScanBudgetForTest(budget);
        QVERIFY2(m.setQuery(sql, g_db_connection()), qPrintable(m.lastError()));
        QList<int> want = expected();
        QVERIFY(want.size() > 2 * PagedQueryModel::kPageRows);
        QVERIFY(listedAsExpected(m, want));

        // A save changes a row held and adds one: the refresh shows both, and every other row.
        Recordset rs;
        QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号 = 150"), g_db_connection()));
        QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("改过")) == writable);
        rs.addNew();
        rs.setValue(QStringLiteral("标识号"), 1000);
        rs.setValue(QStringLiteral("报告日期"), QStringLiteral("2016-01-01"));
        rs.setValue(QStringLiteral("打印"), QStringLiteral("否"));
        QCOMPARE(rs.updateBatch(), writable);
        if (!writable)
            exec(QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 打印) VALUES (1000, '2016-01-01 00:00:00', '否')"));
        m.refresh();
        want = expected();
        QVERIFY(listedAsExpected(m, want));
        const int at = want.indexOf(150);
        if (at >= 0)
            QCOMPARE(m.rowValues(at).value(m.fieldIndex(QStringLiteral("姓名"))).toString(),
                     writable ? QStringLiteral("改过") : QStringLiteral("病人%1").arg((kRows + 1 - 150) % 7));
    }

    // The station's triggers on zhu follow the name that reaches its rows: made when zhu had
    // none of its own, remade at the next start once a column took "rowid", none at all where no
    // name reaches them; another program's writes go through on every shape.
    void triggersFollowTheRowNumbers_data()
    {
        QTest::addColumn<QString>("shape");
        for (const QString &shape : zhushapes::names())
            QTest::newRow(qPrintable(shape)) << shape;
    }
    void triggersFollowTheRowNumbers()
    {
        QFETCH(QString, shape);
        QString error;
        QVERIFY2(zhushapes::reshape(g_db_connection(), shape, &error), qPrintable(error));
        db_close();
        QVERIFY(db_open());
        // Another program's writes.
        exec(QStringLiteral("INSERT INTO zhu (标识号, 姓名) VALUES (2000, '外来')"));
        exec(QStringLiteral("UPDATE zhu SET 姓名 = '外改' WHERE 标识号 = 2000"));
        exec(QStringLiteral("DELETE FROM zhu WHERE 标识号 = 2000"));

        // A list over every row: its count as kept, its refresh after a save by the log.
        PagedQueryModel m;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu order by 标识号"), g_db_connection()));
        QCOMPARE(m.rowCount(), kRows);
        QCOMPARE(m.rowValues(kRows - 1).value(m.fieldIndex(QStringLiteral("姓名"))).toString(), QStringLiteral("病人1"));
        const bool writable = zhushapes::addressable(shape);
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'zhu'")) && q.next());
        QCOMPARE(q.value(0).toInt() > 0, writable);
        q.finish();
        if (!writable)
            return;
        Recordset rs;
        QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号 = %1").arg(kRows), g_db_connection()));
        QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("改过")));
        QVERIFY2(rs.updateBatch(), qPrintable(rs.lastError()));
        m.refresh();
        QCOMPARE(m.readWayForTest().section(QLatin1Char('/'), 0, 0), QStringLiteral("kept"));
        QCOMPARE(m.rowCount(), kRows);
        QCOMPARE(m.rowValues(kRows - 1).value(m.fieldIndex(QStringLiteral("姓名"))).toString(), QStringLiteral("改过"));
    }
};

QTEST_MAIN(TestRowNumbers)
#include "tst_rownumbers.moc"
