// View ranges, day ranges, sort and count run on a seeded station database, and the search for
// an examination's folder.
#include "common/layoutfile.h"
#include "common/stationfixture.h"
#include "model/casequery.h"
#include "model/reportlayout.h"
#include "platform/db.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
const QDate kToday(2015, 3, 17);   // a Tuesday

struct Seed {
    int id;
    const char *date;   // null: no 报告日期
    const char *name;
};
// Rows around every boundary the ranges have.
const Seed kRows[] = {
    {1, "1998-01-01 01:01:01", "边界"},          // the first day of 全部
    {2, "1998-01-01 01:01:02", "最早"},
    {3, "2015-01-01 01:01:02", "年初"},
    {4, "2015-02-28 23:59:59", "上月末"},
    {5, "2015-03-01 00:30:00", "月初凌晨"},      // first minutes of the 1st: in 本月
    {6, "2015-03-01 08:00:00", "月初"},
    {7, "2015-03-10 12:00:00", "七天前"},
    {8, "2015-03-14 12:00:00", "三天前"},
    {9, "2015-03-16 00:59:59", "昨天凌晨"},
    {10, "2015-03-16 23:59:30", "昨天深夜"},
    {11, "2015-03-17 00:30:00", "今天凌晨"},     // just after midnight: in 今天
    {12, "2015-03-17 09:15:00", "今天"},
    {13, "2015-03-18 10:00:00", "明天"},         // no upper bound: listed
    {14, nullptr, "无日期"},
};

QStringList ids(Recordset &rs)
{
    QStringList out;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        out << rs.text(QStringLiteral("标识号"));
    return out;
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[label]\r\nCount=0\r\n");
}
} // namespace

class TestCaseQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

    QStringList run(const QString &jetSql)
    {
        Recordset rs;
        if (!rs.open(jetSql, g_db_connection()))
            return {QStringLiteral("<error> ") + rs.lastError()};
        return ids(rs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QSqlQuery q(g_db_connection());
        for (const Seed &r : kRows) {
            q.prepare(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名) values (?, ?, ?)"));
            q.addBindValue(r.id);
            q.addBindValue(r.date ? QVariant(QString::fromLatin1(r.date)) : QVariant());
            q.addBindValue(QString::fromUtf8(r.name));
            QVERIFY(q.exec());
        }
    }
    void cleanupTestCase()
    {
        db_close();
        st.reset();
    }

    void viewRangeText()
    {
        // The stored text of the window query, blanks included.
        QCOMPARE(cases::manageSql(cases::viewRangeClause(5, kToday)),
                 QStringLiteral("select * from zhu  where [报告日期] >= #2015-03-01# "));
        QCOMPARE(cases::viewRangeClause(-1, kToday), QString());
        QCOMPARE(cases::viewRangeClause(8, kToday), QString());
        QCOMPARE(cases::viewRangeItems().size(), 8);
    }

    void viewRanges_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("rows");
        QTest::newRow("今天") << 0 << kToday << "11,12,13";
        QTest::newRow("最近两天: 1 day back") << 1 << QDate(2015, 3, 16) << "9,10,11,12,13";
        QTest::newRow("最近三天: 3 days back") << 2 << QDate(2015, 3, 14) << "8,9,10,11,12,13";
        QTest::newRow("最近一周") << 3 << QDate(2015, 3, 10) << "7,8,9,10,11,12,13";
        QTest::newRow("本月") << 5 << QDate(2015, 3, 1) << "5,6,7,8,9,10,11,12,13";
        QTest::newRow("本年") << 6 << QDate(2015, 1, 1) << "3,4,5,6,7,8,9,10,11,12,13";
        QTest::newRow("全部") << 7 << QDate(1998, 1, 1) << "1,2,3,4,5,6,7,8,9,10,11,12,13";
    }
    void viewRanges()
    {
        QFETCH(int, index);
        QFETCH(QDate, start);
        QFETCH(QString, rows);
        QCOMPARE(cases::viewRangeStart(index, kToday), start);
        const QString sql = cases::sortedSql(cases::manageSql(cases::viewRangeClause(index, kToday)),
                                             QStringLiteral("标识号"));
        QCOMPARE(run(sql).join(QLatin1Char(',')), rows);
    }

    void dayRangeCrossingMidnight()
    {
        // Whole days: from midnight of the first day to before midnight after the last.
        const QString where = QStringLiteral(" where ")
            + cases::dayRangeClause(QStringLiteral("报告日期"), QDate(2015, 3, 16), QDate(2015, 3, 16));
        QCOMPARE(where, QStringLiteral(" where ([报告日期] >= #2015-03-16# and [报告日期] < #2015-03-17#)"));
        QCOMPARE(run(cases::sortedSql(cases::manageSql(where), QStringLiteral("标识号"))), (QStringList{"9", "10"}));
        // 00:30 of the first day and 23:59:59 of the last are in.
        const QString days = QStringLiteral(" where ")
            + cases::dayRangeClause(QStringLiteral("报告日期"), QDate(2015, 3, 1), QDate(2015, 3, 16));
        QCOMPARE(run(cases::sortedSql(cases::manageSql(days), QStringLiteral("标识号"))).join(QLatin1Char(',')),
                 QStringLiteral("5,6,7,8,9,10"));
        QCOMPARE(cases::dayRangeClause(QStringLiteral("a]b"), kToday, kToday), QString());
    }

    // A date is stored with a time or as the date alone (rows from another desk or an older
    // station): both forms count on the first and the last day, in the Jet text and the bound
    // form alike.
    void wholeDaysBothStoredForms_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("rows");
        QTest::newRow("first to last day") << QDate(2026, 12, 13) << QDate(2026, 12, 15) << "3,4,5,6,7";
        QTest::newRow("one day") << QDate(2026, 12, 13) << QDate(2026, 12, 13) << "3,4,5";
        QTest::newRow("the day before") << QDate(2026, 12, 12) << QDate(2026, 12, 12) << "1,2";
        QTest::newRow("the day after") << QDate(2026, 12, 16) << QDate(2026, 12, 16) << "8,9";
        QTest::newRow("from the first day on") << QDate(2026, 12, 13) << QDate() << "3,4,5,6,7,8,9";
    }
    void wholeDaysBothStoredForms()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, rows);
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("create table if not exists daytest (标识号 INTEGER, 报告日期 DATETIME)")));
        QVERIFY(q.exec(QStringLiteral("delete from daytest")));
        const char *stored[] = {"2026-12-12",          "2026-12-12 23:59:59", "2026-12-13",
                                "2026-12-13 00:00:00", "2026-12-13 08:00:00", "2026-12-15",
                                "2026-12-15 23:59:59", "2026-12-16",          "2026-12-16 00:00:00"};
        for (int i = 0; i < 9; ++i)
            QVERIFY(q.exec(QStringLiteral("insert into daytest values (%1, '%2')").arg(i + 1).arg(QLatin1String(stored[i]))));
        const QString column = QStringLiteral("报告日期");
        const QString select = QStringLiteral("select * from daytest where ");
        const QString order = QStringLiteral(" order by [标识号]");
        QCOMPARE(run(select + cases::dayRangeClause(column, first, last) + order).join(QLatin1Char(',')), rows);
        if (!last.isValid())
            return;
        const cases::BoundClause bound = cases::wholeDays(column, first, last);
        Recordset rs;
        QVERIFY2(rs.open(select + bound.sql + order, g_db_connection(), bound.binds), qPrintable(rs.lastError()));
        QCOMPARE(ids(rs).join(QLatin1Char(',')), rows);
    }

    void sortAndCount()
    {
        const QString all = cases::manageSql();
        Recordset rs;
        QVERIFY(rs.open(cases::sortedSql(all, QStringLiteral("报告日期")), g_db_connection()));
        QCOMPARE(rs.recordCount(), 14);
        QCOMPARE(cases::countCaption(rs.recordCount()), QStringLiteral("共有 14 人"));
        // Ascending: no date first, then oldest.
        QCOMPARE(ids(rs).mid(0, 3), (QStringList{"14", "1", "2"}));
        QCOMPARE(cases::sortedSql(all, QString()), all);
        // A name that is no column name is never put into the text.
        QCOMPARE(cases::sortedSql(all, QStringLiteral("x] ; drop table zhu")), all);
        QCOMPARE(cases::countCaption(0), QStringLiteral("共有 0 人"));
        QCOMPARE(run(cases::examSearchSql(QStringLiteral("0012"))), QStringList{"12"});
        QCOMPARE(cases::examSearchSql(QStringLiteral("1 or 1=1")), QString());
    }

    void examFolder()
    {
        const QString root = st->dir();
        const QDate april(2015, 4, 2);
        // Nothing on disk: the folder the row names.
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("30"), root), root + QStringLiteral("2015-4/30/"));
        // Saved in March, saved again in April: the March folder.
        touch(root + QStringLiteral("2015-3/30/内镜报告_report.ini"));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("30"), root), root + QStringLiteral("2015-3/30/"));
        // An empty folder of the row's month does not hide the saved one.
        QVERIFY(QDir().mkpath(root + QStringLiteral("2015-4/30/image")));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("30"), root), root + QStringLiteral("2015-3/30/"));
        // A later month is not searched.
        touch(root + QStringLiteral("2015-5/31/内镜报告_report.ini"));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("31"), root), root + QStringLiteral("2015-4/31/"));
        // Made under the number with leading zeros.
        touch(root + QStringLiteral("2015-4/0032/标准图文报告_report.ini"));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("32"), root), root + QStringLiteral("2015-4/0032/"));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("0032"), root), root + QStringLiteral("2015-4/0032/"));
        // Its own folder first when both hold a report.
        touch(root + QStringLiteral("2015-4/30/内镜报告_report.ini"));
        QCOMPARE(cases::findExamFolder(april, QStringLiteral("30"), root), root + QStringLiteral("2015-4/30/"));
        QCOMPARE(cases::canonicalExamId(QStringLiteral(" 007 ")), QStringLiteral("7"));
        QCOMPARE(cases::canonicalExamId(QStringLiteral("7a")), QString());
    }

    // A number given again after a reset counter: a folder of an earlier month whose saved
    // report names another patient is passed over; one that names none, or the row's, is the
    // examination's.
    void examFolderOfAnotherPatient_data()
    {
        QTest::addColumn<QString>("reportName");   // 姓名 in the saved report
        QTest::addColumn<QString>("rowName");      // 姓名 of the row
        QTest::addColumn<bool>("found");           // the earlier month's folder is given
        QTest::newRow("another patient") << "甲" << "乙" << false;
        QTest::newRow("the same patient") << "甲" << "甲" << true;
        QTest::newRow("the same, blanks around") << " 甲 " << "甲" << true;
        QTest::newRow("report names nobody") << "" << "乙" << true;
        QTest::newRow("report names blanks") << "  " << "乙" << true;
        QTest::newRow("row names nobody") << "甲" << "" << true;
    }
    void examFolderOfAnotherPatient()
    {
        QFETCH(QString, reportName);
        QFETCH(QString, rowName);
        QFETCH(bool, found);
        const QString root = st->dir() + QStringLiteral("patients/");
        const QString earlier = root + QStringLiteral("2015-1/40/");
        QVERIFY(QDir(root).removeRecursively() || !QFileInfo::exists(root));
        QVERIFY(QDir().mkpath(earlier));
        ReportLayout layout;
        LayoutElement other;
        other.name = QStringLiteral("检查所见");
        other.fieldValue = QStringLiteral("乙");
        layout.field.append(other);
        LayoutElement name;
        name.name = QStringLiteral("姓名");
        name.fieldValue = reportName;
        layout.field.append(name);
        QVERIFY(writeReportLayout(earlier + QStringLiteral("内镜报告_report.ini"), layout));
        QCOMPARE(cases::findExamFolder(QDate(2015, 4, 2), QStringLiteral("40"), root, rowName),
                 found ? earlier : root + QStringLiteral("2015-4/40/"));
    }
};

QTEST_GUILESS_MAIN(TestCaseQuery)
#include "tst_casequery.moc"
