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

#include <QSqlError>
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

// Statements of another program, on a connection of its own; the first that fails, with its
// reason ("" when all went through).
QString otherProgram(const QString &path, const QStringList &statements)
{
    QString error;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(path);
        if (!other.open())
            error = other.lastError().text();
        else
            zhushapes::run(other, statements, &error);
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return error;
}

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

    // Another program gives zhu a column named rowid while the station runs (or between two
    // starts): its own writes and the station's go through, each to its own row, and every list
    // and count shows the rows as they are, in the run and after the next start.
    void anotherProgramNamesAColumnRowid_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("olderLog");   // the change log as an earlier version of the station made it
        for (const bool running : {true, false})
            for (const char *column : {"rowid INTEGER", "rowid INTEGER DEFAULT 0", "_rowid_ TEXT", "rowid INTEGER AS (标识号 % 3)"})
                QTest::addRow("%s, %s", column, running ? "while running" : "between two starts") << QString::fromUtf8(column) << running << false;
        QTest::newRow("rowid INTEGER, while running, the change log made by an earlier version") << QStringLiteral("rowid INTEGER") << true << true;
    }
    void anotherProgramNamesAColumnRowid()
    {
        QFETCH(QString, column);
        QFETCH(bool, running);
        QFETCH(bool, olderLog);
        if (olderLog) {
            g_db_recordset = std::make_shared<Recordset>();
            db_close();
            const QString error = otherProgram(st->dbPath(), {QStringLiteral("DROP TABLE es_changed"),
                                                              QStringLiteral("CREATE TABLE es_changed (seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, r INTEGER NOT NULL)"),
                                                              QStringLiteral("INSERT INTO es_changed VALUES (500, '', 0)")});
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(db_open());
        }
        // Lists read before the column came, refreshed after it.
        PagedQueryModel m, byName;
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu order by 标识号"), g_db_connection()));
        QVERIFY(byName.setQuery(QStringLiteral("select * from zhu order by 姓名"), g_db_connection()));
        QCOMPARE(m.rowCount(), kRows);
        listed(byName);
        // Opened before the column came: written after it.
        Recordset held;
        QVERIFY(held.open(QStringLiteral("select * from zhu where 标识号 = 150"), g_db_connection()));
        if (!running) {
            g_db_recordset = std::make_shared<Recordset>();
            db_close();
        }
        // Added, changed, removed: 2001 and 2002 stay, 2003 goes.
        const QString error = otherProgram(st->dbPath(),
                                           {QStringLiteral("ALTER TABLE zhu ADD COLUMN %1").arg(column),
                                            QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 姓名, 打印) VALUES (2001, '2016-01-01 00:00:00', '外来', '否'), "
                                                           "(2002, '2016-01-02 00:00:00', '外来', '是'), (2003, '2016-01-03 00:00:00', '外来', '否')"),
                                            QStringLiteral("UPDATE zhu SET 姓名 = '外改' WHERE 标识号 IN (2002, 300)"),
                                            QStringLiteral("DELETE FROM zhu WHERE 标识号 IN (2003, 400)")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (!running)
            QVERIFY(db_open());
        const QStringList others = zhushapes::rowsBut(g_db_connection(), 150);

        // The station's saves: the row read before, and a new one.
        Recordset rs;
        Recordset &saved = running ? held : rs;
        if (!running)
            QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号 = 150"), g_db_connection()));
        QVERIFY(saved.setValue(QStringLiteral("姓名"), QStringLiteral("改过")));
        QVERIFY2(saved.updateBatch(), qPrintable(saved.lastError()));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), 150), others);
        Recordset added;
        QVERIFY(added.open(QStringLiteral("select * from zhu where 1 = 0"), g_db_connection()));
        added.addNew();
        added.setValue(QStringLiteral("标识号"), 3000);
        added.setValue(QStringLiteral("报告日期"), QStringLiteral("2016-02-01"));
        added.setValue(QStringLiteral("打印"), QStringLiteral("否"));
        QVERIFY2(added.updateBatch(), qPrintable(added.lastError()));
        exec(QStringLiteral("UPDATE zhu SET 姓名 = '站改' WHERE 标识号 = 500"));
        exec(QStringLiteral("DELETE FROM zhu WHERE 标识号 = 501"));

        // Every list and count as the rows are: in the run, and after the next start.
        const auto listsAsTheRowsAre = [&](const QString &when) {
            QList<int> want;
            QStringList names;
            QSqlQuery q(g_db_connection());
            q.exec(QStringLiteral("SELECT 标识号, 姓名 FROM zhu ORDER BY 标识号"));
            while (q.next()) {
                want << q.value(0).toInt();
                names << q.value(1).toString();
            }
            QCOMPARE(want.size(), kRows + 1);
            for (const QString &sql : {QStringLiteral("select * from zhu order by 标识号"), QStringLiteral("select * from zhu where 打印 = '否' order by 标识号"),
                                       QStringLiteral("select * from zhu where 报告日期 >= '2015-06-01' order by 标识号")}) {
                PagedQueryModel fresh;
                QVERIFY2(fresh.setQuery(sql, g_db_connection()), qPrintable(when));
                QSqlQuery truth(g_db_connection());
                QVERIFY(truth.exec(QString(sql).replace(QStringLiteral("select *"), QStringLiteral("select count(*)")).remove(QStringLiteral(" order by 标识号")))
                        && truth.next());
                QVERIFY2(fresh.rowCount() == truth.value(0).toInt(), qPrintable(QStringLiteral("%1: %2 counts %3 of %4").arg(when, sql).arg(fresh.rowCount()).arg(truth.value(0).toInt())));
            }
            QVERIFY2(listed(m) == want, qPrintable(when));
            QStringList shown;
            for (int r = 0; r < m.rowCount(); ++r)
                shown << m.rowValues(r).value(m.fieldIndex(QStringLiteral("姓名"))).toString();
            QVERIFY2(shown == names, qPrintable(when));
            // Equal names by their rows' order (numbered against the table's).
            QList<int> byNames;
            q.exec(QStringLiteral("SELECT 标识号 FROM zhu ORDER BY 姓名, %1").arg(db_row_id_name(QStringLiteral("zhu"), g_db_connection())));
            while (q.next())
                byNames << q.value(0).toInt();
            {
                const QList<int> got = listed(byName);
                QStringList diff;
                for (int i = 0; i < qMax(got.size(), byNames.size()); ++i)
                    if (got.value(i, -1) != byNames.value(i, -1))
                        diff << QStringLiteral("%1:%2/%3").arg(i).arg(got.value(i, -1)).arg(byNames.value(i, -1));
                QVERIFY2(diff.isEmpty(), qPrintable(when + diff.mid(0, 10).join(QLatin1Char(' '))));
            }
        };
        if (running) {
            m.refresh();
            byName.refresh();
            listsAsTheRowsAre(QStringLiteral("in the run"));
            if (QTest::currentTestFailed())
                return;
        }
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        QVERIFY(db_open());
        QVERIFY(m.setQuery(QStringLiteral("select * from zhu order by 标识号"), g_db_connection()));
        QVERIFY(byName.setQuery(QStringLiteral("select * from zhu order by 姓名"), g_db_connection()));
        listsAsTheRowsAre(QStringLiteral("after the next start"));
        if (QTest::currentTestFailed())
            return;
        // The figures kept again follow the station's next changes.
        exec(QStringLiteral("UPDATE zhu SET 姓名 = '再改' WHERE 标识号 = 600"));
        m.refresh();
        byName.refresh();
        QCOMPARE(m.readWayForTest().section(QLatin1Char('/'), 0, 0), QStringLiteral("kept"));
        listsAsTheRowsAre(QStringLiteral("after a change of the station's"));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), -1).filter(QStringLiteral("'改过'")).size(), 1);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // A table whose rows no name reaches is read all the same, however it is queried; a value
    // given to one of its rows is refused and said.
    void rowsNoNameReachesAreRead_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        for (const char *shape : {"without rowid", "all three names taken"}) {
            QTest::addRow("%s, every row", shape) << shape << "select * from zhu order by 标识号" << QVariantList();
            QTest::addRow("%s, some columns by a value", shape) << shape << "select 姓名, 标识号 from zhu where 标识号 > ? order by 标识号"
                                                                << QVariantList{590};
            QTest::addRow("%s, one row", shape) << shape << "select * from zhu where 标识号 = 150" << QVariantList();
        }
    }
    void rowsNoNameReachesAreRead()
    {
        QFETCH(QString, shape);
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        QString error;
        QVERIFY2(zhushapes::reshape(g_db_connection(), shape, &error), qPrintable(error));
        db_close();
        DialogSeam::reset();
        QVERIFY(db_open());
        QStringList want;
        {
            QSqlQuery q(g_db_connection());
            q.prepare(jetToSqlite(sql));
            for (const QVariant &b : binds)
                q.addBindValue(b);
            QVERIFY(q.exec());
            while (q.next())
                want << q.value(QStringLiteral("标识号")).toString() + QLatin1Char('/') + q.value(QStringLiteral("姓名")).toString();
        }
        QVERIFY(!want.isEmpty());
        Recordset rs;
        QVERIFY2(rs.open(sql, g_db_connection(), binds), qPrintable(rs.lastError()));
        QStringList read;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            read << rs.text(QStringLiteral("标识号")) + QLatin1Char('/') + rs.text(QStringLiteral("姓名"));
        QCOMPARE(read, want);
        const QStringList all = zhushapes::rowsBut(g_db_connection(), -1);
        rs.moveFirst();
        QVERIFY(!rs.setValue(QStringLiteral("姓名"), QStringLiteral("改过")));
        QVERIFY(!rs.updateBatch());
        QVERIFY(rs.lastError().startsWith(QStringLiteral("表 zhu 的行没有本程序能找到的行号")));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), -1), all);
    }
};

QTEST_MAIN(TestRowNumbers)
#include "tst_rownumbers.moc"
