// The shared connection, the shared query and the in-memory recordset with its batch update.
#include "db_seed.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dbbackup.h"
#include "platform/dialogs.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The only text that queryFailureShowsMessageOnce expects the message dialog to show when db_query
// fails.
static const QString kDbMessage = QStringLiteral("数据库异常,建议退出软件重新进入！");

// Qt Test runs each private slot as one test and calls init before it and cleanup after it, once
// per data row for the tests that have a _data slot. So every test starts from a freshly seeded
// kv.mdb in a temporary folder of its own.
class TestDb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openMissingFileCreatesNothing();
    void queryFailureShowsMessageOnce();
    void secondQueryReplacesFirst();
    void navigation();
    void batchUpdateWritesEverything();
    void failedBatchChangesNothing();
    void valueRules();
    void wholeNumberRanges_data();
    void wholeNumberRanges();
    void modelOverManyRows();
    void backupWhileOpen();
    void numberIndexMadeOnOpen();
    void listSupportMadeOnOpen();

private:
    // Reads every row of a query through the shared connection as one string. The expected strings
    // show fields joined by commas and rows by '|'.
    QString plain(const QString &sql);
    // Closes the database and makes it again, older, from statements; false when one fails.
    bool replaceDatabase(const QStringList &statements);
    // Follows g_app_dir, so a test that points g_app_dir elsewhere also moves the file that this
    // returns.
    QString dbPath() const { return appState().g_app_dir + QStringLiteral("kv.mdb"); }
    // Owns the test's folder. cleanup resets it only after db_close, so the folder is never
    // deleted while the connection still holds the file.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDb::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    resetAppState();
    // A folder name that a file URI must escape.
    appState().g_app_dir = m_dir->path() + QStringLiteral("/检查 站#1?/");
    QVERIFY(QDir().mkpath(appState().g_app_dir));
    // The lambda returns g_app_dir as it is at each call, not as it is now. That is how
    // openMissingFileCreatesNothing reaches its empty folder without calling db_set_folder again.
    db_set_folder([] { return appState().g_app_dir; });
    // Dialogs are recorded instead of shown. The notices shown at start are then cleared, so tests
    // that expect no messages see only their own.
    DialogSeam::setScripted(true);
    showPlatformNotices();
    DialogSeam::reset();
    QString error;
    // The seed must exist before db_open. openMissingFileCreatesNothing shows that a missing file
    // is refused, not created.
    QVERIFY2(seedExamTable(dbPath(), &error), qPrintable(error));
    QVERIFY2(db_open(&error), qPrintable(error));
}

void TestDb::cleanup()
{
    // Drops the recordset that the test left behind before the connection closes, so no query
    // outlives its connection.
    g_db_recordset = std::make_shared<Recordset>();
    db_close();
    m_dir.reset();
}

QString TestDb::plain(const QString &sql)
{
    return queryRows(g_db_connection(), sql);
}

bool TestDb::replaceDatabase(const QStringList &statements)
{
    db_close();
    // The file must go first, or the "old" connection would add its statements to the seeded
    // tables. A file that cannot be removed fails the whole call.
    if (!QFile::remove(dbPath()))
        return false;
    bool ok = true;
    {
        // A connection named apart from the station's own. The scope ends it before
        // removeDatabase, which needs every copy of the handle gone.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(dbPath());
        ok = old.open();
        for (const QString &sql : statements)
            ok = ok && QSqlQuery(old).exec(sql);
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return ok;
}

void TestDb::openMissingFileCreatesNothing()
{
    QTemporaryDir empty;
    // Points the database layer at an empty folder, through the lambda set in init.
    appState().g_app_dir = empty.path() + QLatin1Char('/');
    QString error;
    QVERIFY(!db_open(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(empty.path() + QStringLiteral("/kv.mdb")));
    QVERIFY(!g_db_connection().isOpen());

    // A file that is no SQLite database is refused too.
    QFile junk(empty.path() + QStringLiteral("/kv.mdb"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' carry no SQLite header. Opening must fail on the content, not on a missing
    // file.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    QVERIFY(!db_open(&error));
}

void TestDb::queryFailureShowsMessageOnce()
{
    const QString sql = QStringLiteral("select * from nosuchtable");
    QVERIFY(!db_query(sql));
    QCOMPARE(DialogSeam::messages(), QStringList{kDbMessage});
    QCOMPARE(DialogSeam::asked().first().icon, int(MB_INFORMATION));
    // A failed query still leaves a recordset, closed and with no fields, so later calls through
    // g_db_recordset need no null check.
    QVERIFY(g_db_recordset);
    QVERIFY(!g_db_recordset->isOpen());
    QCOMPARE(g_db_recordset->fieldCount(), 0);
}

void TestDb::secondQueryReplacesFirst()
{
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号=1")));
    std::weak_ptr<Recordset> first = g_db_recordset;
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号=2")));
    // The weak pointer expires only if nothing else kept the first recordset alive once db_query
    // replaced it.
    QVERIFY(first.expired());
    QCOMPARE(g_db_recordset->recordCount(), 1);
    QCOMPARE(g_db_recordset->text(QStringLiteral("姓名")), QStringLiteral("李四"));
    QVERIFY(DialogSeam::messages().isEmpty());
}

void TestDb::navigation()
{
    QVERIFY(db_query(QStringLiteral("select * from zhu order by 标识号")));
    Recordset &rs = *g_db_recordset;
    QCOMPARE(rs.recordCount(), 5);
    QCOMPARE(rs.fieldCount(), 9);   // the row identity stays hidden
    QCOMPARE(rs.field(0).name, QStringLiteral("标识号"));
    QCOMPARE(rs.field(1).kind, FieldKind::Date);
    QCOMPARE(rs.fieldIndex(QStringLiteral("姓名")), 3);
    // Positions count from 1, and 0 stands for past the end.
    QCOMPARE(rs.absolutePosition(), 1);
    rs.moveLast();
    QCOMPARE(rs.value(QStringLiteral("标识号")).toInt(), 5);
    rs.moveNext();
    QVERIFY(rs.eof());
    QCOMPARE(rs.absolutePosition(), 0);
    // Row 3 is deleted here. The next move lands on row 4, which now sits at position 3 because
    // the deleted row no longer counts (5 rows less 1).
    rs.setAbsolutePosition(3);
    QCOMPARE(rs.value(0).toInt(), 3);
    rs.deleteCurrent();
    QCOMPARE(rs.recordCount(), 4);
    rs.moveNext();   // past the deleted row
    QCOMPARE(rs.value(0).toInt(), 4);
    QCOMPARE(rs.absolutePosition(), 3);

    // A query with no rows is at eof and bof at once, and reading a field from it gives an invalid
    // QVariant, not an error.
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号 = 99")));
    QVERIFY(g_db_recordset->eof() && g_db_recordset->bof());
    QVERIFY(!g_db_recordset->value(QStringLiteral("姓名")).isValid());
}

void TestDb::batchUpdateWritesEverything()
{
    QVERIFY(db_query(QStringLiteral("select * from zhu order by 标识号")));
    Recordset &rs = *g_db_recordset;
    // Edits, deletions and additions stay in memory until updateBatch writes them all. Until then
    // the table is unchanged.
    QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("张三丰")));
    rs.moveNext();
    QVERIFY(rs.setValue(QStringLiteral("打印"), QStringLiteral("否")));
    QVERIFY(rs.setValue(QStringLiteral("检查所见"), QVariant()));
    rs.moveLast();
    rs.deleteCurrent();
    rs.addNew();
    QVERIFY(rs.setValue(QStringLiteral("标识号"), 6));
    QVERIFY(rs.setValue(QStringLiteral("报告日期"), QDateTime(QDate(2015, 5, 6), QTime(7, 8, 9))));
    QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("新")));
    QVERIFY(rs.updateBatch());
    QCOMPARE(plain(QStringLiteral("select 标识号, 姓名, 打印, 报告日期 from zhu order by 标识号")),
             QStringLiteral("1,张三丰,否,2015-03-01 08:00:00|2,李四,否,2015-03-04 10:11:12|"
                            "3,王五,否,2015-03-04 23:59:30|4,O'Brien,是,2015-03-05 00:30:00|"
                            "6,新,,2015-05-06 07:08:09"));
    // 5 seeded rows, less row 5 deleted, plus row 6 added, gives 5.
    QCOMPARE(rs.recordCount(), 5);

    // The new row now has its identity: a later change updates it in place.
    rs.moveLast();
    QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("新二")));
    QVERIFY(rs.updateBatch());
    QCOMPARE(plain(QStringLiteral("select 姓名 from zhu where 标识号=6")), QStringLiteral("新二"));
    QCOMPARE(plain(QStringLiteral("select count(*) from zhu")), QStringLiteral("5"));
}

void TestDb::failedBatchChangesNothing()
{
    const QString before = plain(QStringLiteral("select * from zhu order by rowid"));
    QVERIFY(db_query(QStringLiteral("select * from zhu order by 标识号")));
    Recordset &rs = *g_db_recordset;
    QVERIFY(rs.setValue(QStringLiteral("姓名"), QStringLiteral("改")));
    rs.moveNext();
    QVERIFY(rs.setValue(QStringLiteral("标识号"), 1));   // clashes with the unique number of row 1
    rs.addNew();
    QVERIFY(rs.setValue(QStringLiteral("标识号"), 9));
    // The clash on row 2 fails the batch. The comparison below shows that the edit of row 1 and
    // the new row 9 were not written either.
    QVERIFY(!rs.updateBatch());
    QVERIFY(!rs.lastError().isEmpty());
    QCOMPARE(plain(QStringLiteral("select * from zhu order by rowid")), before);

    // The changes are still pending: mend the clash and write again.
    rs.setAbsolutePosition(2);
    QVERIFY(rs.setValue(QStringLiteral("标识号"), 7));
    QVERIFY(rs.updateBatch());
    QCOMPARE(plain(QStringLiteral("select 标识号, 姓名 from zhu where 标识号 in (1,7,9) order by 标识号")),
             QStringLiteral("1,改|7,李四|9,"));
}

void TestDb::valueRules()
{
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号=2")));
    Recordset &rs = *g_db_recordset;
    QCOMPARE(rs.value(QStringLiteral("报告日期")).toDateTime(), QDateTime(QDate(2015, 3, 4), QTime(10, 11, 12)));
    // text gives 报告时间 as a date alone, while the stored value written below carries a time of
    // 00:00:00.
    QCOMPARE(rs.text(QStringLiteral("报告时间")), QStringLiteral("2015-03-04"));
    QVERIFY(!rs.value(QStringLiteral("检查所见")).isValid());
    QCOMPARE(rs.text(QStringLiteral("检查所见")), QString());

    QVERIFY(rs.setValue(QStringLiteral("报告时间"), QDate(2015, 3, 8)));
    QVERIFY(rs.setValue(QStringLiteral("预产期"), 1) == false);                       // no such column
    // Each refused setValue returns false and keeps the value it had. The row written below shows
    // the old 报告日期 and 性别 unchanged.
    QVERIFY(!rs.setValue(QStringLiteral("报告日期"), QStringLiteral("not a date")));  // refused, kept
    QVERIFY(!rs.setValue(QStringLiteral("性别"), QStringLiteral("12345")));           // longer than VARCHAR(4)
    QVERIFY(!rs.setValue(QStringLiteral("年龄"), QStringLiteral("2147483648")));      // beyond 32 bits
    QVERIFY(!rs.setValue(QStringLiteral("年龄"), QStringLiteral("12abc")));
    QVERIFY(!rs.setValue(QStringLiteral("费用"), QStringLiteral("abc")));               // REAL takes numbers only
    QVERIFY(rs.setValue(QStringLiteral("费用"), QStringLiteral("3.25")));
    // A fraction is accepted into the whole-number 年龄. It is read and written as 12.
    QVERIFY(rs.setValue(QStringLiteral("年龄"), QStringLiteral("12.5")));
    QCOMPARE(rs.value(QStringLiteral("年龄")).toInt(), 12);
    QVERIFY(rs.updateBatch());
    QCOMPARE(plain(QStringLiteral("select 报告日期, 报告时间, 性别, 年龄, 费用 from zhu where 标识号=2")),
             QStringLiteral("2015-03-04 10:11:12,2015-03-08 00:00:00,女,12,3.25"));

    // An aggregate has no row behind it to write to.
    QVERIFY(db_query(QStringLiteral("select count(*) as n from zhu")));
    // The column is aliased n and found by "N", so the name lookup ignores case.
    QCOMPARE(g_db_recordset->value(QStringLiteral("N")).toInt(), 5);
    QCOMPARE(g_db_recordset->field(0).kind, FieldKind::Other);
    QVERIFY(!g_db_recordset->setValue(QStringLiteral("n"), 1));
}

// Every whole-number column takes a number within its own range and refuses one beyond it,
// as text or as a number, leaving the value it had; a number column of another kind refuses
// an infinite or undefined number.
void TestDb::wholeNumberRanges_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("stored");   // invalid: refused
    // An invalid QVariant in the stored column marks a value that setValue must refuse.
    const QVariant refused;
    QTest::newRow("BIGINT 1e300") << "BIGINT" << QVariant(QStringLiteral("1e300")) << refused;
    QTest::newRow("BIGINT 2^63") << "BIGINT" << QVariant(QStringLiteral("9223372036854775808")) << refused;
    QTest::newRow("BIGINT -2^63") << "BIGINT" << QVariant(QStringLiteral("-9223372036854775808"))
                                  << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("BIGINT 2^53") << "BIGINT" << QVariant(QStringLiteral("9007199254740992"))
                                 << QVariant(9007199254740992LL);
    QTest::newRow("SMALLINT 32767") << "SMALLINT" << QVariant(QStringLiteral("32767")) << QVariant(32767LL);
    QTest::newRow("SMALLINT 32768") << "SMALLINT" << QVariant(QStringLiteral("32768")) << refused;
    QTest::newRow("SMALLINT -32768") << "SMALLINT" << QVariant(QStringLiteral("-32768")) << QVariant(-32768LL);
    QTest::newRow("SMALLINT -32769 as a number") << "SMALLINT" << QVariant(-32769) << refused;
    QTest::newRow("TINYINT 255") << "TINYINT" << QVariant(QStringLiteral("255")) << QVariant(255LL);
    QTest::newRow("TINYINT 256") << "TINYINT" << QVariant(QStringLiteral("256")) << refused;
    QTest::newRow("TINYINT -1") << "TINYINT" << QVariant(QStringLiteral("-1")) << refused;
    // Together with the next row this shows that fractions are rounded to the nearest whole number
    // before the range check. 255.4 becomes 255 and fits, while 255.6 becomes 256, beyond BYTE's
    // 255.
    QTest::newRow("BYTE 255.4") << "BYTE" << QVariant(QStringLiteral("255.4")) << QVariant(255LL);
    QTest::newRow("BYTE 255.6") << "BYTE" << QVariant(QStringLiteral("255.6")) << refused;
    QTest::newRow("BIT -1, Jet's True") << "BIT" << QVariant(QStringLiteral("-1")) << QVariant(-1LL);
    QTest::newRow("BIT 2") << "BIT" << QVariant(QStringLiteral("2")) << refused;
    QTest::newRow("YESNO 1") << "YESNO" << QVariant(QStringLiteral("1")) << QVariant(1LL);
    QTest::newRow("YESNO -2") << "YESNO" << QVariant(QStringLiteral("-2")) << refused;
    QTest::newRow("BOOLEAN 0") << "BOOLEAN" << QVariant(QStringLiteral("0")) << QVariant(0LL);
    QTest::newRow("BOOLEAN 1e300") << "BOOLEAN" << QVariant(QStringLiteral("1e300")) << refused;
    QTest::newRow("INTEGER 2147483647") << "INTEGER" << QVariant(QStringLiteral("2147483647"))
                                        << QVariant(2147483647LL);
    QTest::newRow("INTEGER 1e300") << "INTEGER" << QVariant(QStringLiteral("1e300")) << refused;
    // No column holds an infinite or undefined number, given as a number or as text.
    QTest::newRow("REAL 2.5 as a number") << "REAL" << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("REAL inf as a number") << "REAL" << QVariant(qInf()) << refused;
    QTest::newRow("DOUBLE -inf as a number") << "DOUBLE" << QVariant(-qInf()) << refused;
    QTest::newRow("FLOAT nan as a number") << "FLOAT" << QVariant(qQNaN()) << refused;
    QTest::newRow("REAL inf as a float") << "REAL" << QVariant(std::numeric_limits<float>::infinity()) << refused;
    QTest::newRow("REAL inf as text") << "REAL" << QVariant(QStringLiteral("inf")) << refused;
}

void TestDb::wholeNumberRanges()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QVariant, stored);
    QSqlQuery q(g_db_connection());
    // The table is made anew for each data row. init reseeds the database before every row, so no
    // earlier kinds table is in the way.
    QVERIFY(q.exec(QStringLiteral("create table kinds (id integer primary key, n %1)").arg(type)));
    QVERIFY(q.exec(QStringLiteral("insert into kinds (id, n) values (1, 0)")));
    QVERIFY(db_query(QStringLiteral("select * from kinds")));
    Recordset &rs = *g_db_recordset;

    // The table starts with n = 0. updateBatch must succeed even when the refusal left nothing
    // pending, and then 0 is still stored.
    QCOMPARE(rs.setValue(QStringLiteral("n"), value), stored.isValid());
    QVERIFY(rs.updateBatch());
    QCOMPARE(plain(QStringLiteral("select n from kinds")), stored.isValid() ? stored.toString() : QStringLiteral("0"));
}

void TestDb::modelOverManyRows()
{
    {
        QSqlDatabase db = g_db_connection();
        // 100000 inserts run in one transaction through a prepared statement. Committed one by
        // one, they would each be written to disk separately.
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 姓名, 性别, 年龄) VALUES (?, ?, ?, '男', 30)")));
        for (int i = 100; i < 100100; ++i) {
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("2016-01-02 03:04:05"));
            q.addBindValue(QStringLiteral("病人%1").arg(i));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号 >= 100 order by 标识号")));
    std::unique_ptr<QAbstractTableModel> model(g_db_recordset->createModel());
    QCOMPARE(model->rowCount(), 100000);
    QCOMPARE(model->columnCount(), 9);
    QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("姓名"));
    // Numbers 100 to 100099 are stored in order, so row 99999 holds 病人100099.
    QCOMPARE(model->data(model->index(99999, 3), Qt::DisplayRole).toString(), QStringLiteral("病人100099"));
    QCOMPARE(model->data(model->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("2016-01-02 03:04:05"));

    // The model follows deletions and outlives its recordset.
    g_db_recordset->moveFirst();
    g_db_recordset->deleteCurrent();
    QCOMPARE(model->rowCount(), 99999);
    QVERIFY(db_query(QStringLiteral("select * from zhu where 标识号 = 1")));
    // The row numbered 100 was deleted, so index 0 of the model now shows 101. The model still
    // answers even though db_query has since replaced g_db_recordset.
    QCOMPARE(model->data(model->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("101"));
}

void TestDb::backupWhileOpen()
{
    const QString dest = appState().g_app_dir + QStringLiteral("copy.mdb");
    // A recordset stays open on the source while the backup is made.
    QVERIFY(db_query(QStringLiteral("select * from zhu")));
    QString error;
    QVERIFY2(db_backup_file(dbPath(), dest, &error), qPrintable(error));

    const QString all = QStringLiteral("select * from zhu order by 标识号");
    const QString original = plain(all);
    QSqlDatabase copy = db_open_named(QStringLiteral("copy"), dest, &error);
    QVERIFY2(copy.isOpen(), qPrintable(error));
    Recordset rs;
    QVERIFY(rs.open(QStringLiteral("select * from zhu"), copy));
    QCOMPARE(rs.recordCount(), 5);
    QCOMPARE(queryRows(copy, all), original);
    // The handle must be released before db_close_named removes the named connection.
    copy = QSqlDatabase();
    db_close_named(QStringLiteral("copy"));

    // A failed copy leaves the earlier one whole and no stray file behind.
    const QByteArray earlier = [&] { QFile f(dest); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY(!db_backup_file(appState().g_app_dir + QStringLiteral("missing.mdb"), dest, &error));
    QFile f(dest);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), earlier);
    // Only kv.mdb and copy.mdb may remain. Listing hidden files too catches any dot-named
    // temporary file that the failed copy left.
    QCOMPARE(QDir(appState().g_app_dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An older database without an index on 标识号 gets one when the station opens it; one that
// has an index there (the seed's UNIQUE) is left as it is.
void TestDb::numberIndexMadeOnOpen()
{
    // Counts the indexes on zhu whose first column (seqno 0) is 标识号.
    const QString indexes = QStringLiteral("select count(*) from pragma_index_list('zhu') AS l "
                                           "JOIN pragma_index_info(l.name) AS i WHERE i.name='标识号' AND i.seqno=0");
    QCOMPARE(plain(indexes).trimmed(), QStringLiteral("1"));
    // The replacement table has no index at all, so the 1 expected below can only come from
    // db_open.
    QVERIFY(replaceDatabase({QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 姓名 TEXT)")}));
    QString error;
    QVERIFY2(db_open(&error), qPrintable(error));
    QCOMPARE(plain(QStringLiteral("select count(*) from pragma_index_info('zhu_exam_id') where name='标识号'")).trimmed(),
             QStringLiteral("1"));
}

// An older database gets the indexes the lists read through (报告日期 with 标识号, 姓名 alone,
// replacing the one on 报告日期 alone) and the kept row count of zhu, which every insert and
// delete keeps true, also when made again at the next opening; indexes it has are not doubled.
void TestDb::listSupportMadeOnOpen()
{
    QVERIFY(replaceDatabase({QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 报告日期 DATETIME, 姓名 TEXT)"),
                             QStringLiteral("CREATE INDEX old_name ON zhu (姓名, 标识号)"),
                             QStringLiteral("CREATE INDEX zhu_report_date ON zhu (报告日期)"),
                             QStringLiteral("INSERT INTO zhu VALUES (1, '2020-01-01', 'a'), (2, NULL, 'b')")}));
    // Lists the first column of every index on zhu, one entry per index.
    const QString leading = QStringLiteral("select group_concat(i.name) from pragma_index_list('zhu') AS l "
                                           "JOIN pragma_index_info(l.name) AS i ON i.seqno=0 ORDER BY i.name");
    const QString kept = QStringLiteral("select n from es_rowcount where tbl='zhu'");
    for (int opening = 0; opening < 2; ++opening) {
        QString error;
        QVERIFY2(db_open(&error), qPrintable(error));
        // The names are sorted because group_concat does not promise an order.
        QStringList first = plain(leading).split(QLatin1Char(','));
        first.sort();
        // old_name leads with 姓名 but does not keep equal names by row: zhu_name is made.
        QCOMPARE(first, QStringList({QStringLiteral("姓名"), QStringLiteral("姓名"), QStringLiteral("报告日期"),
                                     QStringLiteral("标识号")}));
        QCOMPARE(plain(QStringLiteral("select group_concat(name) from pragma_index_info('zhu_report_date_id')")),
                 QStringLiteral("报告日期,标识号"));
        // The first opening finds 2 rows. The statements below then add 2, delete 2 and add 1, so
        // the second opening finds 3.
        QCOMPARE(plain(kept), QString::number(2 + opening));
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("INSERT INTO zhu VALUES (3, NULL, 'c'), (4, NULL, 'd')")));
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("DELETE FROM zhu WHERE 标识号 IN (1, 3)")));
        // The kept count must match a real count after both the insert and the delete.
        QCOMPARE(plain(kept), plain(QStringLiteral("select count(*) from zhu")));
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("INSERT INTO zhu VALUES (5, NULL, 'e')")));
        // Closing lets the next pass run db_open again on the database that the first pass
        // changed.
        db_close();
    }
}

// Generates the main function that runs every test of TestDb.
QTEST_MAIN(TestDb)
#include "tst_db.moc"
