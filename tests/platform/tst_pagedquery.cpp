// The paged grid model: count by count(*), rows read a page at a time and only a few pages
// held; and the column list of a table read from the schema alone.
#include "common/querycount.h"
#include "db_seed.h"
#include "model/appstate.h"
#include "model/casequery.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"

#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

class TestPagedQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    void exec(const QString &sql)
    {
        QSqlQuery q(g_db_connection());
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        resetAppState();
        appState().g_app_dir = m_dir->path() + QLatin1Char('/');
        db_set_folder([] { return appState().g_app_dir; });
        DialogSeam::setScripted(true);
        showPlatformNotices();
        DialogSeam::reset();
        QString error;
        QVERIFY2(seedExamTable(appState().g_app_dir + QStringLiteral("kv.mdb"), &error), qPrintable(error));
        QVERIFY2(db_open(&error), qPrintable(error));
        // 5 seeded rows and 10,000 more, numbered 6 … 10005, a day apart from 1998 on.
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 6 UNION ALL SELECT i + 1 FROM n WHERE i < 10005) "
                            "INSERT INTO zhu (标识号, 报告日期, 姓名) SELECT i, datetime('1998-01-01 08:00:00', '+' || i || ' days'), "
                            "'病人' || i FROM n"));
    }
    void cleanup()
    {
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        m_dir.reset();
    }

    void countsAndReadsOnlyWhatIsShown()
    {
        PagedQueryModel m;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu  where 报告日期 > #1998-01-01 01:01:01#  order by 标识号"),
                           g_db_connection()));
        QCOMPARE(m.rowCount(), 10005);
        QCOMPARE(m.heldRowCount(), 0);
        QCOMPARE(m.headerData(m.fieldIndex(QStringLiteral("姓名")), Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("姓名"));

        // A view over the model reads the rows it shows, at the end of the result as at its start.
        QTableView view;
        view.resize(400, 300);
        view.setModel(&m);
        view.show();
        const QModelIndex last = m.index(m.rowCount() - 1, 0);
        view.scrollTo(last);
        QCoreApplication::processEvents();
        QCOMPARE(m.data(last, Qt::DisplayRole).toString(), QStringLiteral("10005"));
        QCOMPARE(m.data(m.index(0, m.fieldIndex(QStringLiteral("姓名"))), Qt::DisplayRole).toString(),
                 QStringLiteral("张三"));
        QCOMPARE(m.data(m.index(5000, 1), Qt::DisplayRole).toString(), QStringLiteral("2011-09-11 08:00:00"));
        for (int r = 0; r < m.rowCount(); r += 97)
            QCOMPARE(m.rowValues(r).value(0).toLongLong(), qlonglong(r + 1));
        QVERIFY2(m.heldRowCount() <= PagedQueryModel::kPageRows * PagedQueryModel::kKeptPages,
                 qPrintable(QString::number(m.heldRowCount())));
    }

    // Pages near the end are read backwards; rows of equal sort value must still come out
    // each exactly once, in one order whichever end a page is read from.
    void everyRowOnceWhateverEndItIsReadFrom_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("ties") << "select * from zhu order by 性别";
        QTest::newRow("ties descending") << "select * from zhu where 标识号 > 2 order by 性别 desc";
        QTest::newRow("no order") << "select * from zhu";
        QTest::newRow("not a plain query") << "select 标识号, 性别 from zhu order by 性别";
    }
    void everyRowOnceWhateverEndItIsReadFrom()
    {
        QFETCH(QString, sql);
        PagedQueryModel m;
        QVERIFY(m.setQuery(sql, g_db_connection()));
        QSet<qlonglong> seen;
        QVector<qlonglong> order;
        for (int r = m.rowCount() - 1; r >= 0; --r)
            order.prepend(m.rowValues(r).value(0).toLongLong());
        for (int r = 0; r < m.rowCount(); ++r) {
            QCOMPARE(m.rowValues(r).value(0).toLongLong(), order[r]);
            seen.insert(order[r]);
        }
        QCOMPARE(seen.size(), m.rowCount());
    }

    // A long view range is counted from the rows below it and the kept row count; a table made
    // again without the triggers that keep it (another program) is counted row by row.
    void longRangeCountedFromKeptRowsOnlyWhileKept()
    {
        const QString all = cases::manageSql(cases::viewRangeClause(7, QDate(2026, 6, 15)));
        PagedQueryModel m;
        QVERIFY(m.setQuery(all, g_db_connection()));
        QCOMPARE(m.rowCount(), 10005);
        exec(QStringLiteral("DELETE FROM zhu WHERE 标识号 > 10000"));
        m.refresh();
        QCOMPARE(m.rowCount(), 10000);
        exec(QStringLiteral("CREATE TABLE zhu2 (标识号 INTEGER, 报告日期 DATETIME, 姓名 VARCHAR(20))"));
        exec(QStringLiteral("INSERT INTO zhu2 SELECT 标识号, 报告日期, 姓名 FROM zhu WHERE 标识号 <= 5000"));
        exec(QStringLiteral("DROP TABLE zhu"));
        exec(QStringLiteral("ALTER TABLE zhu2 RENAME TO zhu"));
        exec(QStringLiteral("CREATE INDEX zhu_report_date ON zhu (报告日期)"));
        m.refresh();
        QCOMPARE(m.rowCount(), 5000);
    }

    // One of the two triggers that keep the row count gone (another program dropped it), then
    // rows deleted or added: the long range is counted row by row, in this run and after the
    // database is opened again, which keeps the count anew.
    void keptRowCountNeedsBothTriggers_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("rows");
        QTest::newRow("delete trigger gone, 5 deleted") << "es_rowcount_zhu_del" << "DELETE FROM zhu WHERE 标识号 > 10000" << 10000;
        QTest::newRow("insert trigger gone, 5 added")
            << "es_rowcount_zhu_ins"
            << "INSERT INTO zhu (标识号, 报告日期, 姓名) SELECT 标识号 + 20000, 报告日期, 姓名 FROM zhu WHERE 标识号 > 10000" << 10010;
    }
    void keptRowCountNeedsBothTriggers()
    {
        QFETCH(QString, dropped);
        QFETCH(QString, change);
        QFETCH(int, rows);
        const QString all = cases::manageSql(cases::viewRangeClause(7, QDate(2026, 6, 15)));
        exec(QStringLiteral("DROP TRIGGER ") + dropped);
        exec(change);
        {
            PagedQueryModel m;
            QVERIFY(m.setQuery(all, g_db_connection()));
            QCOMPARE(m.rowCount(), rows);
        }
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QVERIFY(db_open());
        PagedQueryModel m;
        QVERIFY(m.setQuery(all, g_db_connection()));
        QCOMPARE(m.rowCount(), rows);
        exec(QStringLiteral("DELETE FROM zhu WHERE 标识号 <= 3"));
        m.refresh();
        QCOMPARE(m.rowCount(), rows - 3);
    }

    // A grid at the end of a result shows rows of the short last page and the page before it,
    // and asks for either first: both are read in one statement, and hold the rows they would
    // hold read apart.
    void endOfTheResultReadOnce_data()
    {
        QTest::addColumn<int>("firstAsked");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("rawOrder");
        QTest::newRow("page before last first") << 77 << " order by 性别" << "性别, rowid";
        QTest::newRow("last page first") << 78 << " order by 性别" << "性别, rowid";
        QTest::newRow("page before last first, by number") << 77 << " order by 标识号 desc" << "标识号 DESC, rowid DESC";
    }
    void endOfTheResultReadOnce()
    {
        QFETCH(int, firstAsked);
        QFETCH(QString, order);
        QFETCH(QString, rawOrder);
        constexpr int kPage = PagedQueryModel::kPageRows;
        QVector<qlonglong> expected;
        {
            QSqlQuery q(g_db_connection());
            QVERIFY(q.exec(QStringLiteral("SELECT rowid FROM zhu ORDER BY ") + rawOrder));
            while (q.next())
                expected << q.value(0).toLongLong();
        }
        PagedQueryModel m;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu") + order, g_db_connection()));
        QCOMPARE(m.rowCount(), 78 * kPage + 21);
        QCOMPARE(expected.size(), m.rowCount());
        QueryCount reads(g_db_connection(), "zhu");
        QVERIFY(reads.isValid());
        QVERIFY(!m.rowValues(firstAsked * kPage + 3).isEmpty());
        QVERIFY(!m.rowValues((firstAsked == 77 ? 78 : 77) * kPage + 3).isEmpty());
        QCOMPARE(reads.take(), 1);
        QCOMPARE(m.heldRowCount(), kPage + 21);
        // Each row where the raw order puts it (the seeded rows' 标识号 is their row number).
        for (int r = 77 * kPage; r < m.rowCount(); ++r)
            QCOMPARE(m.rowValues(r).value(0).toLongLong(), expected[r]);
        QCOMPARE(reads.take(), 0);
    }

    // A list refreshed after a change keeps the whole pages it holds from the top when the
    // change touched none of their rows and put no row among or before them; those it holds at
    // the end (the browser's), moved by the rows gained, when it put none among or after them;
    // else it reads them again. Either way it shows what a new query shows.
    void refreshKeepsOnlyUntouchedPages_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("writer");   // 0: the list's connection; 1: another; 2: another while the database is closed
        QTest::addColumn<bool>("fromEnd");
        QTest::addColumn<bool>("keeps");
        // Whether some rows are still held: a save after every row leaves the end's rows where
        // they were, and only the page it reaches is read again.
        QTest::addColumn<bool>("holds");
        struct Change {
            const char *name, *sql;
            int writer;
            bool keepsTop, keepsEnd;
        };
        const Change changes[] = {
            {"a save after every row", "INSERT INTO zhu (标识号, 报告日期, 姓名) VALUES (20000, '2026-06-15 10:00:00', '新')", 0, true, false},
            {"a save before every row", "INSERT INTO zhu (标识号, 报告日期, 姓名) VALUES (0, '2026-06-15 10:00:00', '新')", 0, false, true},
            {"a row near the top changed", "UPDATE zhu SET 姓名 = '改' WHERE 标识号 = 100", 0, false, true},
            {"a row in the middle changed", "UPDATE zhu SET 姓名 = '改' WHERE 标识号 = 5000", 0, true, true},
            {"a row in the middle moved near the top", "UPDATE zhu SET 标识号 = 50.5 WHERE 标识号 = 5000", 0, false, true},
            {"a row in the middle moved near the end", "UPDATE zhu SET 标识号 = 9900.5 WHERE 标识号 = 5000", 0, true, false},
            {"a row outside the range moved in near the top", "UPDATE zhu SET 报告日期 = '2026-01-01', 标识号 = 60.5 WHERE 标识号 = 1", 0, false, true},
            {"a row near the top left the range", "UPDATE zhu SET 报告日期 = '1990-01-01' WHERE 标识号 = 7", 0, false, true},
            {"a row in the middle renumbered, moved near the top", "UPDATE zhu SET rowid = 50000, 标识号 = 70.5 WHERE 标识号 = 6000", 0, false, true},
            {"a row near the top deleted", "DELETE FROM zhu WHERE 标识号 = 9", 0, false, true},
            {"a row near the end deleted", "DELETE FROM zhu WHERE 标识号 = 9990", 0, true, false},
            {"a row in the middle deleted", "DELETE FROM zhu WHERE 标识号 = 9000", 0, true, true},
            {"another program changes a row in the middle", "UPDATE zhu SET 姓名 = '改' WHERE 标识号 = 5000", 1, false, false},
            {"another program that logs nothing changes held rows while the database is closed",
             "DROP TRIGGER es_changed_zhu_rows_upd; UPDATE zhu SET 姓名 = '改' WHERE 标识号 IN (100, 9999)", 2, false, false},
            {"more changes than the log keeps", "UPDATE zhu SET 姓名 = '改' WHERE 标识号 BETWEEN 3000 AND 4000", 0, false, false},
        };
        for (const Change &c : changes)
            for (const bool fromEnd : {false, true})
                QTest::addRow("%s, %s", c.name, fromEnd ? "pages at the end" : "pages from the top")
                    << QString::fromUtf8(c.sql) << c.writer << fromEnd << (fromEnd ? c.keepsEnd : c.keepsTop)
                    << (fromEnd ? c.keepsEnd || &c == &changes[0] : c.keepsTop);
    }
    void refreshKeepsOnlyUntouchedPages()
    {
        QFETCH(QString, change);
        QFETCH(int, writer);
        QFETCH(bool, fromEnd);
        QFETCH(bool, keeps);
        QFETCH(bool, holds);
        // Every row but the first is in the range; two pages are held, at the top (2 … 257) or
        // at the end.
        exec(QStringLiteral("UPDATE zhu SET 报告日期 = '1997-12-31' WHERE 标识号 = 1"));
        const QString sql = QStringLiteral("select * from zhu where 报告日期 >= '1998-01-01' order by 标识号");
        constexpr int kHeld = 2 * PagedQueryModel::kPageRows;
        // The rows a grid shows: at the end, fewer than the pages hold, as the held rows move.
        const auto shownRows = [&](const PagedQueryModel &model, int count) {
            const int first = fromEnd ? model.rowCount() - count : 0;
            QVector<QVector<QVariant>> rows;
            for (int r = first; r < first + count; ++r)
                rows << model.rowValues(r);
            return rows;
        };
        const int shown = fromEnd ? PagedQueryModel::kPageRows : kHeld;
        PagedQueryModel m;
        QVERIFY(m.setQuery(sql, g_db_connection()));
        for (const QVector<QVariant> &row : shownRows(m, kHeld))
            QVERIFY(!row.isEmpty());
        if (writer == 2)
            db_close();
        if (writer > 0) {
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                other.setDatabaseName(appState().g_app_dir + QStringLiteral("kv.mdb"));
                QVERIFY(other.open());
                QSqlQuery q(other);
                for (const QString &statement : change.split(QStringLiteral("; ")))
                    QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
            }
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
            if (writer == 2)
                QVERIFY(db_open());
        } else {
            exec(change);
        }
        m.refresh();
        QCOMPARE(m.heldRowCount() > 0, holds);
        PagedQueryModel fresh;
        QVERIFY(fresh.setQuery(sql, g_db_connection()));
        QCOMPARE(m.rowCount(), fresh.rowCount());
        const QVector<QVector<QVariant>> expected = shownRows(fresh, shown);
        QueryCount reads(g_db_connection(), "zhu");
        QCOMPARE(shownRows(m, shown), expected);
        QCOMPARE(reads.take() == 0, keeps);
        for (int r : {0, kHeld, m.rowCount() - kHeld - 1, m.rowCount() - 1})
            QCOMPARE(m.rowValues(r), fresh.rowValues(r));
    }

    // A list sorted by the operator's choice of a column that no index orders tells, right
    // before it starts, what its first page waits for: the column's index made (once, a long
    // text's too), or, on a database opened read-only, every row sorted (each time). Its rows
    // come in the column's order either way.
    void sortWaitToldBeforeIt_data()
    {
        using R = PagedQueryModel::SortWaitReason;
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("reason");     // -1: nothing told
        QTest::addColumn<bool>("made");      // an index on the column made
        QTest::newRow("no index: made once") << "性别" << false << int(R::MakingIndex) << true;
        QTest::newRow("long text: made once") << "检查所见" << false << int(R::MakingIndex) << true;
        QTest::newRow("read-only: sorted each time") << "性别" << true << int(R::ReadOnly) << false;
        QTest::newRow("indexed: nothing told") << "标识号" << false << -1 << false;
    }
    void sortWaitToldBeforeIt()
    {
        QFETCH(QString, column);
        QFETCH(bool, readOnly);
        QFETCH(int, reason);
        QFETCH(bool, made);
        exec(QStringLiteral("UPDATE zhu SET 性别 = CASE 标识号 % 3 WHEN 0 THEN '男' WHEN 1 THEN '女' END, "
                            "检查所见 = '胃窦' || (标识号 * 7919 % 1000)"));
        const auto indexesOn = [&](const QSqlDatabase &db) {
            QSqlQuery q(db);
            return q.exec(QStringLiteral("SELECT count(*) FROM pragma_index_list('zhu') AS l JOIN pragma_index_info(l.name) AS i "
                                         "WHERE i.name = '%1' AND l.partial = 0").arg(column)) && q.next() ? q.value(0).toInt() : -1;
        };
        const int indexesBefore = indexesOn(g_db_connection());
        QVector<qlonglong> expected;
        {
            QSqlQuery q(g_db_connection());
            QVERIFY(q.exec(QStringLiteral("SELECT 标识号 FROM zhu ORDER BY %1, rowid").arg(column)));
            while (q.next())
                expected << q.value(0).toLongLong();
        }
        const QString name = QStringLiteral("read-only");
        {
            QString error;
            const QSqlDatabase db = readOnly ? db_open_named(name, appState().g_app_dir + QStringLiteral("kv.mdb"), &error, true)
                                             : g_db_connection();
            QVERIFY2(db.isOpen(), qPrintable(error));
            for (int run = 0; run < 2; ++run) {
                QList<PagedQueryModel::SortWait> told;
                int indexesWhenTold = -1;
                PagedQueryModel m;
                m.setMakeOrderIndex(true);
                m.setSortWaitHook([&](const PagedQueryModel::SortWait &w) {
                    told << w;
                    indexesWhenTold = indexesOn(db);
                });
                QVERIFY(m.setQuery(QStringLiteral("select * from zhu order by ") + column, db));
                const bool tellsNow = reason >= 0 && (run == 0 || reason != int(PagedQueryModel::SortWaitReason::MakingIndex));
                QCOMPARE(told.size(), tellsNow ? 1 : 0);
                if (tellsNow) {
                    QCOMPARE(told[0].column, column);
                    QCOMPARE(int(told[0].reason), reason);
                    QCOMPARE(told[0].tableRows, qint64(10005));
                    QCOMPARE(indexesWhenTold, indexesBefore);
                }
                QCOMPARE(indexesOn(db), indexesBefore + (made ? 1 : 0));
                QCOMPARE(m.rowCount(), expected.size());
                QueryCount reads(db, "zhu");
                for (int r : {0, 1, 5000, m.rowCount() - 2, m.rowCount() - 1})
                    QCOMPARE(m.rowValues(r).value(0).toLongLong(), expected[r]);
                // Once the column's index is there (made by this list or an earlier one) every page
                // is read along it, and none sorts rows; read-only, every page sorts.
                QVERIFY(reads.take() > 0);
                QCOMPARE(reads.takeSorts() > 0, readOnly);
            }
        }
        if (readOnly)
            QSqlDatabase::removeDatabase(name);
    }

    // A refresh tells its views the rows the list gained or lost, never a reset: a grid over it
    // then has as many rows as the list, none left over past its end and none missing.
    void refreshTellsViewsTheRowsGainedOrLost_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("rows");
        QTest::newRow("one removed") << "DELETE FROM zhu WHERE 标识号 = 9000" << 10004;
        QTest::newRow("five removed at the end") << "DELETE FROM zhu WHERE 标识号 > 10000" << 10000;
        QTest::newRow("one gained") << "INSERT INTO zhu (标识号, 报告日期, 姓名) VALUES (20000, '2026-06-15 10:00:00', '新')" << 10006;
        QTest::newRow("three gained")
            << "INSERT INTO zhu (标识号, 报告日期, 姓名) SELECT 标识号 + 20000, 报告日期, 姓名 FROM zhu WHERE 标识号 > 10002" << 10008;
        QTest::newRow("none gained or lost") << "UPDATE zhu SET 姓名 = '改' WHERE 标识号 = 5" << 10005;
    }
    void refreshTellsViewsTheRowsGainedOrLost()
    {
        QFETCH(QString, change);
        QFETCH(int, rows);
        PagedQueryModel m;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu order by 标识号"), g_db_connection()));
        QTableView view;
        view.setModel(&m);
        QCOMPARE(view.verticalHeader()->count(), 10005);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        exec(change);
        m.refresh();
        QCOMPARE(m.rowCount(), rows);
        QCOMPARE(view.verticalHeader()->count(), rows);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), rows < 10005 ? 1 : 0);
        QCOMPARE(inserted.count(), rows > 10005 ? 1 : 0);
    }

    // A search's text with "%2" in it stays the search's: every page reads the rows it matches.
    void searchTextIsNeverTakenForThePage()
    {
        for (const QString &order : {QStringLiteral(" order by 标识号"), QStringLiteral(" order by 性别"), QString()}) {
            PagedQueryModel m;
            m.setOrderScanBudgetForTest(0);
            QVERIFY(m.setQuery(QStringLiteral("select * from zhu where 姓名 like '%2%3'") + order, g_db_connection()));
            QCOMPARE(m.rowCount(), 271);   // 病人23, 病人123, 病人203 …
            for (int r : {0, m.rowCount() - 1}) {
                const QString name = m.rowValues(r).value(m.fieldIndex(QStringLiteral("姓名"))).toString();
                QVERIFY2(name.contains(QLatin1Char('2')) && name.endsWith(QLatin1Char('3')), qPrintable(name + order));
            }
        }
    }

    void refreshSeesNewRowsAndRefusedQueryIsEmpty()
    {
        PagedQueryModel m;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu where 标识号 > 10000"), g_db_connection()));
        QCOMPARE(m.rowCount(), 5);
        QCOMPARE(m.data(m.index(4, 0), Qt::DisplayRole).toString(), QStringLiteral("10005"));
        exec(QStringLiteral("INSERT INTO zhu (标识号, 姓名) VALUES (20000, '新')"));
        QCOMPARE(m.data(m.index(4, 0), Qt::DisplayRole).toString(), QStringLiteral("10005"));
        m.refresh();
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(m.data(m.index(5, 3), Qt::DisplayRole).toString(), QStringLiteral("新"));

        QVERIFY(!m.setQuery(QStringLiteral("select * from zhu where nosuchcolumn = 1"), g_db_connection()));
        QVERIFY(!m.lastError().isEmpty());
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 0);
    }

    // The column list of a table comes from the schema: names, types and order of
    // "select * from zhu", no row.
    void columnsFromTheSchema()
    {
        Recordset all;
        QVERIFY(all.open(QStringLiteral("select * from zhu"), g_db_connection()));
        QVERIFY(db_query_columns(QStringLiteral("zhu")));
        QCOMPARE(g_db_recordset->recordCount(), 0);
        QCOMPARE(g_db_recordset->fieldCount(), all.fieldCount());
        for (int i = 0; i < all.fieldCount(); ++i) {
            QCOMPARE(g_db_recordset->field(i).name, all.field(i).name);
            QCOMPARE(g_db_recordset->field(i).declaredType, all.field(i).declaredType);
            QCOMPARE(g_db_recordset->field(i).kind, all.field(i).kind);
        }
        QCOMPARE(DialogSeam::messages().size(), 0);
        QVERIFY(!db_query_columns(QStringLiteral("nosuchtable")));
        QCOMPARE(DialogSeam::messages().size(), 1);
    }
};

QTEST_MAIN(TestPagedQuery)
#include "tst_pagedquery.moc"
