// The lists of stored examinations (case browser, quick-search pane, specimen library) read
// through the paged model: every view range and sort column, read through every way a page can
// be read, gives the count, rows, order of equal values and pages of the plain query ordered by
// the column, then the row.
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
                                    "性别 VARCHAR(4))"),
                     QStringLiteral("CREATE INDEX zhu_exam_id ON zhu (标识号)"),
                     QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                                    "INSERT INTO zhu SELECT CASE WHEN i % 7 = 0 THEN NULL ELSE i / 3 END, "
                                    "CASE i % 50 WHEN 1 THEN NULL WHEN 2 THEN '1997-05-01 10:00:00' WHEN 3 THEN 20260615 "
                                    "WHEN 4 THEN date('2026-06-15', '-' || (i % 31) || ' days') WHEN 5 THEN '1998-01-01' "
                                    "ELSE datetime('2026-06-15', '-' || ((i * 37) % 500) || ' days', '+' || (8 + i % 9) "
                                    "|| ' hours') END, 'J' || i, CASE i % 6 WHEN 0 THEN '张三' WHEN 1 THEN '李四' WHEN 2 "
                                    "THEN '王五' WHEN 3 THEN NULL WHEN 4 THEN '' ELSE '张三丰' END, "
                                    "CASE i % 2 WHEN 0 THEN '女' ELSE '男' END FROM n")}) {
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
        const QStringList orders = {QString(), QStringLiteral("标识号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                    QStringLiteral("姓名 desc")};
        // As the sizes choose; through the where clause; along the order with a budget that
        // never fills a page, one that fills some, and one that fills every page.
        const QList<qlonglong> budgets = {-1, 0, 1, 300, 1000000};
        for (int range = -1; range < cases::viewRangeItems().size(); ++range) {
            const QString where = cases::viewRangeClause(range, today);
            const QString rangeName = range < 0 ? QStringLiteral("显示全部") : cases::viewRangeItems()[range];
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
    }
};

QTEST_MAIN(TestListOrder)
#include "tst_listorder.moc"
