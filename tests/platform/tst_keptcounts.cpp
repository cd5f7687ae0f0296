// The counts the database keeps for the lists (every row, 未打印, 未采图, the rows of each day)
// equal count(*) whatever another program does to zhu: a REPLACE on an interface program's
// unique index or on the row number, a unique index made later, a trigger of the station's
// dropped. In the run that sees it, after the next opening, and for the station's own changes
// after that.
#include "testpaths.h"
#include "common/querycount.h"
#include "common/stationfixture.h"
#include "db_seed.h"
#include "model/appstate.h"
#include "cases/quicksearch.h"
#include "model/casequery.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestKeptCounts : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dbPath() const { return m_dir->path() + QStringLiteral("/kv.mdb"); }

    static void exec(const QSqlDatabase &db, const QString &statements)
    {
        for (const QString &s : statements.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(s), qPrintable(q.lastError().text() + QStringLiteral(" in ") + s));
        }
    }

    // Every list the operator counts, by the station and by count(*).
    static void listsCountTheirRows(const QString &when)
    {
        const QStringList lists = {
            cases::manageSql(),
            cases::manageSql(QStringLiteral(" where [报告日期] >= #2026-01-20# ")),
            cases::manageSql(QStringLiteral(" where [报告日期] >= #2026-01-20 12:00:00# ")),
            cases::manageSql(QStringLiteral(" where [报告日期] >= #2026-01-20 00:00:00# ")),
            cases::quickOrdered(cases::quickFilterSql(cases::QuickFilter::Unprinted)),
            cases::quickOrdered(cases::quickFilterSql(cases::QuickFilter::Uncaptured)),
            cases::quickOrdered(cases::quickFilterSql(cases::QuickFilter::All)),
        };
        for (const QString &sql : lists) {
            PagedQueryModel m;
            QVERIFY2(m.setQuery(sql, g_db_connection()), qPrintable(sql));
            const QString truth = queryRows(g_db_connection(), QStringLiteral("SELECT count(*) FROM (%1)").arg(jetToSqlite(sql)));
            QVERIFY2(QString::number(m.rowCount()) == truth,
                     qPrintable(QStringLiteral("%1: %2 counts %3 for %4").arg(when, sql).arg(m.rowCount()).arg(truth)));
        }
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        useStationFolder(m_dir->path() + QLatin1Char('/'));
        QString error;
        QVERIFY2(createDatabaseFromSchema(QStringLiteral(ES_STATION_DIR "/kv.sql"), dbPath(), &error), qPrintable(error));
        QVERIFY2(db_open(&error), qPrintable(error));
        // 2000 examinations three hours apart from 1 January 2026, some not printed or without
        // stills; and the interface program's own unique index on the number.
        exec(g_db_connection(),
             QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                            "INSERT INTO zhu (标识号, 报告日期, 姓名, 打印, 采集) SELECT i, datetime('2026-01-01 08:00:00', '+' || (3 * i) || ' hours'), "
                            "'病人' || i, CASE WHEN i % 3 = 0 THEN '否' ELSE '是' END, CASE WHEN i % 5 = 0 THEN '否' ELSE '是' END FROM n;"
                            "CREATE UNIQUE INDEX interface_exam ON zhu (标识号)"));
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QVERIFY2(db_open(&error), qPrintable(error));
    }
    void cleanup()
    {
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        m_dir.reset();
    }

    void countsStayTrue_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("recounted");   // the next opening counts afresh
        QTest::newRow("nothing") << "SELECT 1" << false;
        QTest::newRow("insert or replace on a unique index")
            << "INSERT OR REPLACE INTO zhu (标识号, 报告日期, 姓名, 打印, 采集) VALUES (15, '2026-03-01 09:00:00', '新', '是', '是')" << true;
        QTest::newRow("replace") << "REPLACE INTO zhu (标识号, 报告日期, 姓名, 打印, 采集) VALUES (1995, '2025-12-01 09:00:00', '新', '否', '否')" << true;
        QTest::newRow("update or replace on a unique index") << "UPDATE OR REPLACE zhu SET 标识号 = 1980 WHERE 标识号 = 30" << true;
        QTest::newRow("insert or replace on the row number")
            << "INSERT OR REPLACE INTO zhu (rowid, 标识号, 报告日期, 打印, 采集) VALUES (1990, 5000, '2026-05-01 09:00:00', '是', '是')" << true;
        QTest::newRow("update or replace of the row number") << "UPDATE OR REPLACE zhu SET rowid = 1985 WHERE rowid = 45" << true;
        QTest::newRow("unique index made later, then replace")
            << "CREATE UNIQUE INDEX later_name ON zhu (姓名); "
               "INSERT OR REPLACE INTO zhu (标识号, 报告日期, 姓名, 打印, 采集) VALUES (6000, '2026-01-02 09:00:00', '病人1960', '是', '否')" << true;
        QTest::newRow("insert or ignore meets a row")
            << "INSERT OR IGNORE INTO zhu (标识号, 报告日期, 打印) VALUES (60, '2026-06-01 09:00:00', '否')" << true;
        // A column that takes the name the station's triggers read the row number by: every write
        // goes through, and what the triggers cannot follow is counted afresh.
        for (const char *column : {"rowid INTEGER", "rowid INTEGER DEFAULT 0"})
            QTest::addRow("%s column added, rows added, changed and removed", column)
                << QStringLiteral("ALTER TABLE zhu ADD COLUMN %1; "
                                  "INSERT INTO zhu (标识号, 报告日期, 姓名, 打印, 采集) VALUES (8000, '2026-02-01 09:00:00', '外', '否', '否'); "
                                  "UPDATE zhu SET 打印 = '否', 采集 = '否', 报告日期 = '2026-03-01 10:00:00' WHERE 标识号 = 8; "
                                  "DELETE FROM zhu WHERE 标识号 IN (9, 10)").arg(QString::fromLatin1(column))
                << true;
        QTest::newRow("rowid column added, replace on the row number, the column dropped")
            << "ALTER TABLE zhu ADD COLUMN rowid INTEGER; "
               "INSERT OR REPLACE INTO zhu (_rowid_, 标识号, 报告日期, 打印, 采集) VALUES (1990, 5000, '2026-05-01 09:00:00', '是', '是'); "
               "ALTER TABLE zhu DROP COLUMN rowid" << true;
        QTest::newRow("row count's delete trigger gone, rows deleted")
            << "DROP TRIGGER es_rowcount_zhu_del; DELETE FROM zhu WHERE 标识号 > 1995" << true;
        QTest::newRow("row count's insert trigger gone, rows added")
            << "DROP TRIGGER es_rowcount_zhu_ins; INSERT INTO zhu (标识号, 报告日期, 打印, 采集) "
               "SELECT 标识号 + 3000, 报告日期, 打印, 采集 FROM zhu WHERE 标识号 > 1995" << true;
        QTest::newRow("day count's update trigger gone, days moved")
            << "DROP TRIGGER es_daycount_zhu_报告日期_upd; UPDATE zhu SET 报告日期 = '2025-06-01 10:00:00' WHERE 标识号 > 1990" << true;
    }
    void countsStayTrue()
    {
        QFETCH(QString, change);
        QFETCH(bool, recounted);
        listsCountTheirRows(QStringLiteral("before"));
        {
            // Another program, on a connection of its own, as such programs write.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(dbPath());
            QVERIFY(other.open());
            exec(other, change);
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        listsCountTheirRows(QStringLiteral("in the run"));
        OpeningReads reads("zhu");
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QVERIFY(db_open());
        QCOMPARE(!reads.take().isEmpty(), recounted);
        listsCountTheirRows(QStringLiteral("opened again"));
        // Counted afresh once: the opening after that trusts the kept figures and reads no row.
        reads.take();
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QVERIFY(db_open());
        const QList<QByteArray> read = reads.take();
        QVERIFY2(read.isEmpty(), read.join("\n").constData());
        listsCountTheirRows(QStringLiteral("opened a third time"));
        // Counted afresh and kept again: the station's own changes keep them true.
        exec(g_db_connection(), QStringLiteral("DELETE FROM zhu WHERE 标识号 IN (3, 5, 1000); "
                                               "UPDATE zhu SET 打印 = '否', 报告日期 = '2026-01-25 13:00:00' WHERE 标识号 = 7; "
                                               "INSERT INTO zhu (标识号, 报告日期, 打印, 采集) VALUES (7000, '2026-01-20 18:00:00', '否', '否')"));
        listsCountTheirRows(QStringLiteral("after the station's changes"));
        QVERIFY(DialogSeam::messages().isEmpty());
    }
};

QTEST_MAIN(TestKeptCounts)
#include "tst_keptcounts.moc"
