// The lists of stored examinations (case browser, quick-search pane, specimen library) read
// through the paged model: every view range, filter and sort column (with and without an
// index), read through every way a page can be read, gives the count, rows, order of equal
// values and pages of the plain query ordered by the column, then the row. On archives where
// most rows lie in a range or outside it, the count and the page take the short way.
#include "model/appstate.h"
#include "model/casequery.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestListOrder : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void exec(const QString &sql)
    {
        QSqlQuery q(g_db_connection());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

private Q_SLOTS:
    // Numbers and names in ties, Null among them; dates spread against the row order, some the
    // date alone on a range's first day, some Null, a number or before every range.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        resetAppState();
        appState().g_app_dir = m_dir.path() + QLatin1Char('/');
        db_set_folder([] { return appState().g_app_dir; });
        DialogSeam::setScripted(true);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(appState().g_app_dir + QStringLiteral("kv.mdb"));
            QVERIFY(db.open());
            for (const QString &sql : {
                     QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 报告日期 DATETIME, 检查号 VARCHAR(20), 姓名 VARCHAR(20), "
                                    "性别 VARCHAR(4), 打印 VARCHAR(4))"),
                     QStringLiteral("CREATE INDEX zhu_exam_id ON zhu (标识号)"),
                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                    "INSERT INTO zhu SELECT CASE WHEN i % 7 = 0 THEN NULL ELSE i / 3 END, "
                                    "CASE i % 50 WHEN 1 THEN NULL WHEN 2 THEN '1997-05-01 10:00:00' WHEN 3 THEN 20260615 "
                                    "WHEN 4 THEN date('2026-06-15', '-' || (i % 31) || ' days') WHEN 5 THEN '1998-01-01' "
                                    "ELSE datetime('2026-06-15', '-' || ((i * 37) % 500) || ' days', '+' || (8 + i % 9) "
                                    "|| ' hours') END, 'J' || i, CASE i % 6 WHEN 0 THEN '张三' WHEN 1 THEN '李四' WHEN 2 "
                                    "THEN '王五' WHEN 3 THEN NULL WHEN 4 THEN '' ELSE '张三丰' END, "
                                    "CASE i % 2 WHEN 0 THEN '女' ELSE '男' END, CASE WHEN i % 5 = 0 THEN '否' WHEN i % 11 = 0 "
                                    "THEN NULL ELSE '是' END FROM n")}) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("make"));
        // Opened as a station's database is: the indexes of the lists and the kept row count
        // are made; rows deleted afterwards leave it true.
        QVERIFY(db_open());
        exec(QStringLiteral("DELETE FROM zhu WHERE 检查号 IN ('J10', 'J11')"));
    }
    void cleanupTestCase()
    {
        db_close();
    }

    void sameRowsOrderAndPages_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::addColumn<qlonglong>("budget");
        const QDate today(2026, 6, 15);
        // Indexed alone (标识号, 姓名), first of an index of two (报告日期), without one (性别, 检查号).
        const QStringList orders = {QString(),           QStringLiteral("标识号"),      QStringLiteral("姓名"),
                                    QStringLiteral("性别"), QStringLiteral("姓名 desc"), QStringLiteral("检查号"),
                                    QStringLiteral("检查号 desc"), QStringLiteral("报告日期")};
        // As the sizes choose; through the where clause; along the order with a budget that
        // never fills a page, one that fills some, and one that fills every page.
        const QList<qlonglong> budgets = {-1, 0, 1, 300, 1000000};
        QList<QPair<QString, QString>> wheres;
        for (int range = -1; range < cases::viewRangeItems().size(); ++range)
            wheres << qMakePair(range < 0 ? QStringLiteral("显示全部") : cases::viewRangeItems()[range],
                                cases::viewRangeClause(range, today));
        // 未打印 has a partial index of its own; the printed ones none.
        wheres << qMakePair(QStringLiteral("未打印"), QStringLiteral(" where 打印='否'"))
               << qMakePair(QStringLiteral("printed"), QStringLiteral(" where 打印='是'"));
        for (const auto &[rangeName, where] : wheres) {
            for (const QString &order : orders)
                for (qlonglong budget : budgets)
                    QTest::addRow("%s, %s, budget %lld", qPrintable(rangeName),
                                  order.isEmpty() ? "no order" : qPrintable(order), budget)
                        << where << order << budget;
        }
    }
    void sameRowsOrderAndPages()
    {
        QFETCH(QString, where);
        QFETCH(QString, order);
        QFETCH(qlonglong, budget);
        const QString base = cases::manageSql(where);
        const QString sql = order.isEmpty() ? base : base + QStringLiteral(" order by ") + order;
        const QString column = order.section(QLatin1Char(' '), 0, 0);
        const QString direction = order.endsWith(QLatin1String("desc")) ? QStringLiteral(" desc") : QString();
        QStringList expected;
        {
            QSqlQuery q(g_db_connection());
            QVERIFY(q.exec(jetToSqlite(base) + QStringLiteral(" ORDER BY ")
                           + (column.isEmpty() ? QString() : column + direction + QStringLiteral(", "))
                           + QStringLiteral("rowid") + direction));
            while (q.next())
                expected << q.value(QStringLiteral("检查号")).toString();
        }
        QVERIFY(expected.size() > 0);

        // The browser's way (the last page first, then on from the end) and the pane's (from
        // the top), each on a model of its own.
        PagedQueryModel fromEnd, fromTop;
        fromEnd.setOrderScanBudgetForTest(budget);
        fromTop.setOrderScanBudgetForTest(budget);
        QVERIFY(fromEnd.setQuery(sql, g_db_connection()));
        QVERIFY(fromTop.setQuery(sql, g_db_connection()));
        QCOMPARE(fromEnd.rowCount(), expected.size());
        const int number = fromEnd.fieldIndex(QStringLiteral("检查号"));
        QStringList endRows(expected.size()), topRows;
        for (int r = fromEnd.rowCount() - 1; r >= 0; --r)
            endRows[r] = fromEnd.rowValues(r).value(number).toString();
        for (int r = 0; r < fromTop.rowCount(); ++r)
            topRows << fromTop.rowValues(r).value(number).toString();
        QCOMPARE(endRows, expected);
        QCOMPARE(topRows, expected);

        // Where the sizes choose: every row is the kept count; 未打印 in number order is its
        // partial index; a column without an index has its values sorted, not whole rows.
        if (budget < 0) {
            const QString way = fromEnd.readWayForTest();
            if (where.isEmpty())
                QVERIFY2(way.startsWith(QLatin1String("kept/")), qPrintable(way));
            if (where.contains(QStringLiteral("打印='否'")) && order == QStringLiteral("标识号"))
                QCOMPARE(way.section(QLatin1Char('/'), 1), QStringLiteral("filter"));
            if (column == QStringLiteral("检查号"))
                QCOMPARE(way.section(QLatin1Char('/'), 1), QStringLiteral("keys"));
        }
    }

    // The counts of each day and of 未打印/未采图 follow every change a save, a delete or another
    // program makes to the rows; a list counts from them exactly. With a trigger gone the lists
    // count rows, and the next opening of the database counts afresh.
    void keptCountsFollowEveryChange_data()
    {
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("saves today and a date moved")
            << QStringList{QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 检查号, 打印) VALUES (5000, '2026-06-15 09:00:00', 'N1', '否')"),
                           QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 检查号, 打印) VALUES (5001, '2026-06-15', 'N2', '是')"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '2026-06-14 23:59:59' WHERE 检查号 = 'N1'"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '2026-06-15 00:00:00' WHERE 检查号 IN ('J20', 'J21', 'J22')")};
        QTest::newRow("dates to and from Null, a number, a bare day, another text")
            << QStringList{QStringLiteral("UPDATE zhu SET 报告日期 = NULL WHERE 检查号 IN ('J30', 'J31')"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '2026-06-13' WHERE 报告日期 IS NULL AND 检查号 < 'J2'"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = 20260615 WHERE 检查号 = 'J40'"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '20260615' WHERE 检查号 = 'J41'"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '2026-06-15x' WHERE 检查号 = 'J42'"),
                           QStringLiteral("UPDATE zhu SET 报告日期 = '2026' WHERE 检查号 = 'J43'")};
        QTest::newRow("printed, unprinted, Null, deleted")
            << QStringList{QStringLiteral("UPDATE zhu SET 打印 = '是' WHERE 检查号 IN ('J0', 'J5')"),
                           QStringLiteral("UPDATE zhu SET 打印 = '否' WHERE 检查号 IN ('J1', 'J11')"),
                           QStringLiteral("UPDATE zhu SET 打印 = NULL WHERE 检查号 = 'J15'"),
                           QStringLiteral("UPDATE zhu SET 打印 = '否', 报告日期 = '2026-06-15 10:00:00' WHERE 检查号 = 'J55'"),
                           QStringLiteral("DELETE FROM zhu WHERE 检查号 IN ('J50', 'J51', 'J60')")};
    }
    void keptCountsFollowEveryChange()
    {
        QFETCH(QStringList, changes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        QVERIFY(QFile::copy(m_dir.path() + QStringLiteral("/kv.mdb"), folder + QStringLiteral("kv.mdb")));
        const auto restore = qScopeGuard([this] {
            db_close();
            db_set_folder([] { return appState().g_app_dir; });
            QVERIFY(db_open());
        });
        db_close();
        db_set_folder([folder] { return folder; });
        QVERIFY(db_open());
        // Every view range, 显示全部, 未打印 and the printed ones: the model's count against the rows'.
        const auto countsAgree = [&](bool kept) {
            QStringList wheres;
            for (int range = 0; range < cases::viewRangeItems().size(); ++range)
                wheres << cases::viewRangeClause(range, QDate(2026, 6, 15));
            wheres << QStringLiteral(" where 打印='否'") << QStringLiteral(" where 打印='是'");
            for (const QString &where : wheres) {
                const QString sql = cases::manageSql(where) + QStringLiteral(" order by 标识号");
                QSqlQuery q(g_db_connection());
                QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM (%1)").arg(jetToSqlite(sql))) && q.next());
                PagedQueryModel pm;
                QVERIFY(pm.setQuery(sql, g_db_connection()));
                QVERIFY2(pm.rowCount() == q.value(0).toInt(), qPrintable(where));
                const QString way = pm.readWayForTest().section(QLatin1Char('/'), 0, 0);
                if (where.contains(QStringLiteral(">=")))
                    QCOMPARE(way == QStringLiteral("days"), kept);
                else if (where.contains(QStringLiteral("否")))
                    QCOMPARE(way == QStringLiteral("kept"), kept);
            }
        };
        for (const QString &change : changes)
            exec(change);
        countsAgree(true);
        // A list open across a change counts it on its refresh.
        PagedQueryModel open;
        QVERIFY(open.setQuery(cases::manageSql(cases::viewRangeClause(0, QDate(2026, 6, 15))), g_db_connection()));
        exec(QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 检查号) VALUES (6000, '2026-06-15 18:00:00', 'N9')"));
        const int before = open.rowCount();
        open.refresh();
        QCOMPARE(open.rowCount(), before + 1);

        // Another program drops a trigger of each and changes rows: counted by their rows, and
        // kept anew once the database is opened again.
        exec(QStringLiteral("DROP TRIGGER es_daycount_zhu_报告日期_del"));
        exec(QStringLiteral("DROP TRIGGER es_valuecount_zhu_打印_upd"));
        exec(QStringLiteral("DELETE FROM zhu WHERE 检查号 IN ('J70', 'J71', 'J72')"));
        exec(QStringLiteral("UPDATE zhu SET 打印 = '是' WHERE 打印 = '否' AND 检查号 > 'J8'"));
        countsAgree(false);
        db_close();
        QVERIFY(db_open());
        for (const QString &change : changes)
            exec(change);
        countsAgree(true);
    }

    // Archives where one side of a view range's bound holds most rows: 1,000 to 2,700 old
    // examinations, 700 earlier this year, the rest today, numbered in the order of saving.
    // Both sides longer than a short count: the shorter is counted; the quick-search pane's
    // page (number order, from the top) goes along the number when the range holds most rows.
    // After rows are added the model read afresh agrees with a new query, and weighs the
    // table as it is now.
    // With the days' counts kept, a range is counted from them; without (another program dropped
    // a trigger), from the shorter side of its bound.
    void skewedArchivesTakeTheShortWay_data()
    {
        QTest::addColumn<int>("old");
        QTest::addColumn<int>("today");
        QTest::addColumn<bool>("daysKept");
        for (bool kept : {true, false}) {
            QTest::addRow("most today%s", kept ? "" : ", days not kept") << 1000 << 2300 << kept;
            QTest::addRow("most long ago%s", kept ? "" : ", days not kept") << 2700 << 600 << kept;
        }
    }
    void skewedArchivesTakeTheShortWay()
    {
        QFETCH(int, old);
        QFETCH(int, today);
        QFETCH(bool, daysKept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path() + QLatin1Char('/');
        const auto restore = qScopeGuard([this] {
            db_close();
            db_set_folder([] { return appState().g_app_dir; });
            QVERIFY(db_open());
        });
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("skewed"));
            db.setDatabaseName(folder + QStringLiteral("kv.mdb"));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 报告日期 DATETIME, 检查号 VARCHAR(20), 姓名 VARCHAR(20))")));
            QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                          "INSERT INTO zhu SELECT i, CASE WHEN i % 97 = 0 THEN NULL "
                                          "WHEN i <= %2 THEN datetime('2020-01-01', '+' || (i % 300) || ' days') "
                                          "WHEN i <= %3 THEN datetime('2026-02-01', '+' || (i % 60) || ' days') "
                                          "ELSE '2026-06-15 ' || printf('%02d', 8 + i % 9) || ':00:00' END, 'J' || i, "
                                          "CASE i % 3 WHEN 0 THEN '张三' WHEN 1 THEN '李四' ELSE NULL END FROM n")
                               .arg(old + 700 + today)
                               .arg(old)
                               .arg(old + 700)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("skewed"));
        db_close();
        db_set_folder([folder] { return folder; });
        QVERIFY(db_open());
        if (!daysKept)
            exec(QStringLiteral("DROP TRIGGER es_daycount_zhu_报告日期_upd"));

        const QDate day(2026, 6, 15);
        const QString year = cases::manageSql(cases::viewRangeClause(6, day)) + QStringLiteral(" order by 标识号");
        PagedQueryModel before;
        QVERIFY(before.setQuery(year, g_db_connection()));
        QVERIFY(!before.rowValues(0).isEmpty());
        for (int round = 0; round < 2; ++round) {
            const int total = old + 700 + today + 302 * round;
            for (int range : {0, 6}) {
                const QString sql = cases::manageSql(cases::viewRangeClause(range, day)) + QStringLiteral(" order by 标识号");
                // Null dates (every 97th row) lie outside every range.
                int nulls = 0;
                for (int i = old + 1 + (range == 0 ? 700 : 0); i <= old + 700 + today; ++i)
                    nulls += i % 97 == 0;
                const int in = (range == 0 ? today : today + 700) - nulls + 2 * round;
                PagedQueryModel pm;
                QVERIFY(pm.setQuery(sql, g_db_connection()));
                QCOMPARE(pm.rowCount(), in);
                const QString way = pm.readWayForTest();
                // The page from the top, and the count, as the sizes weigh them.
                QStringList rows, expected;
                for (int r = 0; r < pm.rowCount(); ++r)
                    rows << pm.rowValues(r).value(2).toString();
                QSqlQuery q(g_db_connection());
                QVERIFY(q.exec(jetToSqlite(sql) + QStringLiteral(", rowid")));
                while (q.next())
                    expected << q.value(2).toString();
                QCOMPARE(rows, expected);
                const bool most = 2 * in >= total;
                QCOMPARE(way.section(QLatin1Char('/'), 0, 0),
                         daysKept ? QStringLiteral("days") : most ? QStringLiteral("below") : QStringLiteral("range"));
                if (most) {
                    QVERIFY(pm.setQuery(sql, g_db_connection()));
                    QVERIFY(!pm.rowValues(0).isEmpty());
                    QCOMPARE(pm.readWayForTest().section(QLatin1Char('/'), 1), QStringLiteral("along"));
                }
            }
            // Two saves today, and 300 old examinations taken in under number 0: the ranges grow,
            // and so do the rows outside them that lie first in number order.
            exec(QStringLiteral("INSERT INTO zhu VALUES (%1, '2026-06-15 17:00:00', 'J%1', '王五')").arg(total + 1));
            exec(QStringLiteral("INSERT INTO zhu VALUES (%1, '2026-06-15 17:30:00', 'J%1', NULL)").arg(total + 2));
            exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                "INSERT INTO zhu SELECT 0, '2019-05-01 09:00:00', 'K' || i, NULL FROM n"));
        }
        before.refresh();
        PagedQueryModel fresh;
        QVERIFY(fresh.setQuery(year, g_db_connection()));
        QCOMPARE(before.rowCount(), fresh.rowCount());
        QCOMPARE(before.rowValues(0), fresh.rowValues(0));
        // Weighed by the table as it is now, the refreshed list takes the short way too.
        QCOMPARE(before.readWayForTest(), fresh.readWayForTest());
        for (int r : {1, fresh.rowCount() - 1})
            QCOMPARE(before.rowValues(r), fresh.rowValues(r));
    }
};

QTEST_MAIN(TestListOrder)
#include "tst_listorder.moc"
