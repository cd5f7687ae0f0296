// The record row of an examination and the numbering of its fields.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examrecord.h"
#include "model/numbering.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QSqlQuery>
#include <QtTest>

using records::NamedText;
using records::RecordInput;

namespace {

// A zhu with one column of each kind and a trigger that refuses the name "boom".
const char *kSchema =
    "CREATE TABLE zhu (标识号 INTEGER, 报告日期 DATETIME, 姓名 VARCHAR(10), 孕周 INTEGER,\n"
    "  预产期 DATETIME, 报告时间 DATETIME, 检查所见 MEMO, 费用 REAL, 打印 VARCHAR(10), 采集 VARCHAR(10));\n"
    "CREATE TRIGGER refuse BEFORE INSERT ON zhu WHEN NEW.姓名 = 'boom' BEGIN SELECT RAISE(ABORT, 'refused by test'); END;\n";

// Reads one column of the zhu row whose 标识号 is id as text, so every check compares strings: "NO
// ROW" when the query yields no row, "NULL" for a database null, otherwise the value's string
// form. Dates come back like "2015-03-04 00:00:00", which is the form the expectations below use.
QString stored(const QString &column, int id = 5)
{
    QSqlQuery q(g_db_connection());
    q.exec(QStringLiteral("select %1 from zhu where 标识号=%2").arg(column).arg(id));
    if (!q.next())
        return QStringLiteral("NO ROW");
    return q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
}

// Counts the rows stored for one 标识号. A query that yields no result gives -1, so a failed query is
// never mistaken for zero rows.
int rows(int id)
{
    QSqlQuery q(g_db_connection());
    q.exec(QStringLiteral("select count(*) from zhu where 标识号=%1").arg(id));
    return q.next() ? q.value(0).toInt() : -1;
}

// QVERIFY2 returns only from this helper. A failed statement is recorded with its SQL as the
// message, but the calling test keeps running after it.
void exec(const QString &sql)
{
    QSqlQuery q(g_db_connection());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// Builds the save input for examination 5 at the fixed moment 2015-03-04 10:20:30, with printed 否
// and captured 是. The system-value and date tests read these back: 报告日期 of a current save is this
// moment. reportTimeIsPrintTime, firstSave and opened keep their defaults unless a test sets them.
RecordInput input(const QVector<NamedText> &fields, const QVector<NamedText> &bodies = {})
{
    RecordInput in;
    in.examId = QStringLiteral("5");
    in.fields = fields;
    in.bodies = bodies;
    in.printed = QStringLiteral("否");
    in.captured = QStringLiteral("是");
    in.now = QDateTime(QDate(2015, 3, 4), QTime(10, 20, 30));
    return in;
}

// Advances the numbering of a column as a save does: the write worked out, then made.
void advance(const QString &column)
{
    // numberingAdvance only works out the write (section, key, value, file) and gives nothing for
    // a column that is not numbered. Nothing is written then, so plainNumberingAndDefault still
    // reads the missing key as "-1".
    if (const auto w = records::numberingAdvance(column))
        QVERIFY(ini_write(w->section, w->key, w->value, w->file));
}

} // namespace

// Each test works on its own station and its own database built from kSchema. The record functions
// reach that database through the connection that db_open sets up.
class TestExamRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void valueRules_data();
    void valueRules();
    void bodiesOverridePanel();
    void bodyNumbers_data();
    void bodyNumbers();
    void systemValuesAndOneRow();
    void failedInsertKeepsEarlierRow();
    void examIdMustBeANumber();
    void refusedTextsAndTakenNumbersAreSaid();
    void undatedFields_data();
    void undatedFields();
    void saveDateKept_data();
    void saveDateKept();
    void dateNumbering();
    void dateNumberingOfANameGbkCannotWrite_data();
    void dateNumberingOfANameGbkCannotWrite();
    void plainNumberingAndDefault();
    void numberingAtItsEdges_data();
    void numberingAtItsEdges();

private:
    // Created in init and dropped in cleanup. QtTest calls those around every test function and
    // every data row, so no row sees another row's database or numbering file.
    std::unique_ptr<StationFixture> m_station;
};

void TestExamRecord::init()
{
    // The schema has to be written to a file first, because the database is created from that
    // file. db_open comes last, so g_db_connection, which every helper here uses, opens the
    // database just made.
    m_station = std::make_unique<StationFixture>(false);
    QVERIFY(m_station->isValid());
    const QString schema = m_station->path(QStringLiteral("schema.sql"));
    QFile f(schema);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kSchema);
    f.close();
    QString error;
    QVERIFY2(createDatabaseFromSchema(schema, m_station->dbPath(), &error), qPrintable(error));
    QVERIFY(db_open(&error));
}

void TestExamRecord::cleanup()
{
    m_station.reset();
}

// Each row gives the stored text twice. The first is after a first insert of that one field. The
// second is after an update of a row preset with the values named on the updated column. Where a
// value cannot be taken, the insert stores NULL and the update keeps the old value.
void TestExamRecord::valueRules_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("updated");   // the row held 孕周 7, 预产期 2000-01-01, 姓名 old, 费用 1.5

    // Integer rules by example: "12abc" gives 12, " 1 2" gives 12 and "abc" gives 0. 2147483648
    // does not fit 32 bits, so it is NULL on insert and the 7 stays on update. 12.5 rounds to 12
    // and 13.5 to 14, half to even.
    QTest::newRow("int leading number") << "孕周" << "12abc" << "12" << "12";
    QTest::newRow("int blanks skipped") << "孕周" << " 1 2" << "12" << "12";
    QTest::newRow("int letters") << "孕周" << "abc" << "0" << "0";
    QTest::newRow("int empty") << "孕周" << "" << "0" << "0";
    QTest::newRow("int ten digits kept whole") << "孕周" << "2098765432" << "2098765432" << "2098765432";
    QTest::newRow("int negative ten digits") << "孕周" << "-2098765432" << "-2098765432" << "-2098765432";
    QTest::newRow("int beyond 32 bits") << "孕周" << "2147483648" << "NULL" << "7";
    QTest::newRow("int half to even down") << "孕周" << "12.5" << "12" << "12";
    QTest::newRow("int half to even up") << "孕周" << "13.5" << "14" << "14";
    QTest::newRow("date empty") << "预产期" << "" << "NULL" << "2000-01-01 00:00:00";
    QTest::newRow("date no date") << "预产期" << "next week" << "NULL" << "2000-01-01 00:00:00";
    QTest::newRow("date short") << "预产期" << "2015-3-4" << "2015-03-04 00:00:00" << "2015-03-04 00:00:00";
    // An empty text writes NULL even on update. That differs from dates and numbers, where an
    // unusable text leaves the old value.
    QTest::newRow("text empty") << "姓名" << "" << "NULL" << "NULL";
    QTest::newRow("text") << "姓名" << "张三" << "张三" << "张三";
    // 姓名 is VARCHAR(10), so eleven characters are not stored at all rather than cut.
    QTest::newRow("text longer than column") << "姓名" << "12345678901" << "NULL" << "old";
    QTest::newRow("other type") << "费用" << "3.5" << "NULL" << "1.5";
}

void TestExamRecord::valueRules()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, inserted);
    QFETCH(QString, updated);

    // A field named "other" matches no column of zhu. It comes first, so every row also checks
    // that such a field does not stop the save.
    const RecordInput in = input({{QStringLiteral("other"), QStringLiteral("x")}, {column, text}});
    QVERIFY(records::insertCurrentRecord(in).ok);
    QCOMPARE(stored(column), inserted);

    // The update half starts from one known row, so that a kept value can be told apart from a
    // written one.
    exec(QStringLiteral("delete from zhu"));
    exec(QStringLiteral("insert into zhu (标识号, 孕周, 预产期, 姓名, 费用) values (5, 7, '2000-01-01 00:00:00', 'old', 1.5)"));
    QVERIFY(records::updateOpenedRecord(in).ok);
    QCOMPARE(stored(column), updated);
    QCOMPARE(stored(QStringLiteral("报告日期")), QStringLiteral("NULL"));   // never touched by the update
}

// Bodies are applied after the panel fields of the same name. Among bodies for one column the
// later one wins, so the 2500-character body replaces both "first body" and the panel text.
void TestExamRecord::bodiesOverridePanel()
{
    const QString column = QStringLiteral("检查所见");
    const QString longText(2500, QLatin1Char('b'));
    RecordInput in = input({{column, QStringLiteral("from panel")}, {QStringLiteral("姓名"), QStringLiteral("甲")}},
                           {{column, QStringLiteral("first body")}, {column, longText},
                            {QStringLiteral("姓名"), QStringLiteral("乙")}});
    QVERIFY(records::insertCurrentRecord(in).ok);
    // The MEMO column keeps the first 2000 characters of the longer body.
    QCOMPARE(stored(column), QString(2000, QLatin1Char('b')));
    QCOMPARE(stored(QStringLiteral("姓名")), QStringLiteral("乙"));

    // A body the column cannot take leaves the panel's value.
    in.bodies = {{QStringLiteral("姓名"), QStringLiteral("much too long for it")}};
    QVERIFY(records::updateOpenedRecord(in).ok);
    QCOMPARE(stored(QStringLiteral("姓名")), QStringLiteral("甲"));
}

// A body's number goes into a number column when the column holds it; an infinite or
// undefined one never does and is said, while words are left out silently as before.
void TestExamRecord::bodyNumbers_data()
{
    // Each refused row expects one notice: the column's name followed by the out-of-range remark.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QStringList>("refused");   // the row held 孕周 7 and 费用 1.5 before the update
    QTest::newRow("real") << "费用" << "2.5" << "2.5" << QStringList();
    QTest::newRow("real words") << "费用" << "正常" << "NULL" << QStringList();
    // Every infinite or undefined spelling, with blanks and case varied, is tried once on the REAL
    // column and once on the INTEGER column.
    for (const char *text : {"inf", "-inf", " INF ", "nan"}) {
        QTest::addRow("real %s", text) << "费用" << text << "NULL" << QStringList{QStringLiteral("费用（数值超出范围）")};
        QTest::addRow("integer %s", text) << "孕周" << text << "NULL" << QStringList{QStringLiteral("孕周（数值超出范围）")};
    }
}

void TestExamRecord::bodyNumbers()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, inserted);
    QFETCH(QStringList, refused);
    // Only a body is given and no panel field, so whatever is stored comes from the body.
    const RecordInput in = input({}, {{column, text}});
    auto out = records::insertCurrentRecord(in);
    QVERIFY(out.ok);
    QCOMPARE(stored(column), inserted);
    QCOMPARE(out.refused, refused);

    exec(QStringLiteral("delete from zhu"));
    exec(QStringLiteral("insert into zhu (标识号, 孕周, 费用) values (5, 7, 1.5)"));
    out = records::updateOpenedRecord(in);
    QVERIFY(out.ok);
    // When nothing usable came from the body, the update keeps the preset value. "real words"
    // inserts NULL but expects 1.5 after the update, and "integer inf" expects 7.
    const QString before = column == QStringLiteral("孕周") ? QStringLiteral("7") : QStringLiteral("1.5");
    QCOMPARE(stored(column), inserted == QLatin1String("NULL") ? before : inserted);
    QCOMPARE(out.refused, refused);
}

void TestExamRecord::systemValuesAndOneRow()
{
    // Other rows exist first, so the checks below also show that the save touches only row 5.
    for (int id : {1, 2, 3})
        exec(QStringLiteral("insert into zhu (标识号) values (%1)").arg(id));
    RecordInput in = input({{QStringLiteral("报告日期"), QStringLiteral("1999-1-1")},
                            {QStringLiteral("报告时间"), QStringLiteral("2001-2-3")}});
    // With this set, 报告时间 takes the date of the save moment at midnight, and the typed 2001-2-3 is
    // passed over. 报告日期 takes the full save moment whatever was typed.
    in.reportTimeIsPrintTime = true;
    auto out = records::insertCurrentRecord(in);
    QVERIFY(out.ok);
    QVERIFY(out.inserted);
    QCOMPARE(stored(QStringLiteral("报告日期")), QStringLiteral("2015-03-04 10:20:30"));
    QCOMPARE(stored(QStringLiteral("报告时间")), QStringLiteral("2015-03-04 00:00:00"));
    QCOMPARE(stored(QStringLiteral("打印")), QStringLiteral("否"));
    QCOMPARE(stored(QStringLiteral("采集")), QStringLiteral("是"));
    // The result lists the table's columns, including 孕周, which this input never named.
    QVERIFY(out.columns.contains(QStringLiteral("孕周")));

    in.reportTimeIsPrintTime = false;
    in.printed = QStringLiteral("是");
    // A second insert for the same examination replaces its row rather than adding one: rows(5)
    // stays 1. Without the print-time rule, the typed "2001-2-3" is stored in the column's full
    // date form.
    out = records::insertCurrentRecord(in);
    QVERIFY(out.ok);
    QVERIFY(out.inserted);
    QCOMPARE(rows(5), 1);
    QCOMPARE(stored(QStringLiteral("报告时间")), QStringLiteral("2001-02-03 00:00:00"));
    QCOMPARE(stored(QStringLiteral("打印")), QStringLiteral("是"));
}

void TestExamRecord::failedInsertKeepsEarlierRow()
{
    QVERIFY(records::insertCurrentRecord(input({{QStringLiteral("姓名"), QStringLiteral("甲")}})).ok);
    // The trigger aborts an insert whose 姓名 is "boom", and the database's message must come
    // through in out.error.
    const auto out = records::insertCurrentRecord(input({{QStringLiteral("姓名"), QStringLiteral("boom")}}));
    QVERIFY(!out.ok);
    QVERIFY2(out.error.contains(QStringLiteral("refused by test")), qPrintable(out.error));
    // The earlier row survives the failed replace, still one row with 甲.
    QCOMPARE(rows(5), 1);
    QCOMPARE(stored(QStringLiteral("姓名")), QStringLiteral("甲"));
}

void TestExamRecord::examIdMustBeANumber()
{
    exec(QStringLiteral("insert into zhu (标识号, 姓名) values (1, 'keep')"));
    RecordInput in = input({{QStringLiteral("姓名"), QStringLiteral("甲")}});
    // A non-numeric examination id is refused by both insert and update, and row 1 must still hold
    // 'keep' afterwards.
    in.examId = QStringLiteral("1 or 1=1");
    auto out = records::insertCurrentRecord(in);
    QVERIFY(!out.ok);
    QVERIFY(!out.error.isEmpty());
    out = records::updateOpenedRecord(in);
    QVERIFY(!out.ok);
    QCOMPARE(stored(QStringLiteral("姓名"), 1), QStringLiteral("keep"));
}

// A text longer than its column is named, not dropped in silence; a number too large for
// the column says so; a first save never replaces the row of another examination.
void TestExamRecord::refusedTextsAndTakenNumbersAreSaid()
{
    auto out = records::insertCurrentRecord(input({{QStringLiteral("姓名"), QStringLiteral("12345678901")}}));
    QVERIFY(out.ok);
    // The notice names the column and its 10-character limit, taken from VARCHAR(10).
    QCOMPARE(out.refused, QStringList{QStringLiteral("姓名（最多 10 个字）")});
    out = records::updateOpenedRecord(input({{QStringLiteral("姓名"), QStringLiteral("甲")}},
                                            {{QStringLiteral("姓名"), QStringLiteral("much too long for it")}}));
    QVERIFY(out.ok);
    QCOMPARE(out.refused, QStringList{QStringLiteral("姓名（最多 10 个字）")});
    QCOMPARE(stored(QStringLiteral("姓名")), QStringLiteral("甲"));

    RecordInput in = input({{QStringLiteral("姓名"), QStringLiteral("乙")}});
    // Eleven digits are a number, just too large. The error must say it is out of range (超出) and
    // not that it is no number (不是数字).
    in.examId = QStringLiteral("99999999999");
    out = records::insertCurrentRecord(in);
    QVERIFY(!out.ok);
    QVERIFY2(out.error.contains(QStringLiteral("超出")) && !out.error.contains(QStringLiteral("不是数字")),
             qPrintable(out.error));

    in.examId = QStringLiteral("5");
    // On a first save, an existing row 5 counts as taken by another examination. The insert is
    // refused with numberTaken set, and the stored 甲 stays.
    in.firstSave = true;
    out = records::insertCurrentRecord(in);
    QVERIFY(!out.ok);
    QVERIFY(out.numberTaken);
    QCOMPARE(rows(5), 1);
    QCOMPARE(stored(QStringLiteral("姓名")), QStringLiteral("甲"));
}

// The date fields a save names as not stored: the first box of a caption gives its column the
// value, so only that box is judged; a year below 100 is no date the row keeps.
void TestExamRecord::undatedFields_data()
{
    // The fields are flattened into caption, text, caption, text, and so on. The pairing loop in
    // undatedFields drops a trailing caption that has no text.
    QTest::addColumn<QStringList>("fields");   // caption, text, caption, text …
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("reportTime");   // as the row holds it after the update; was 2001-02-03
    const QString r = QStringLiteral("报告时间"), e = QStringLiteral("预产期");
    const QString kept = QStringLiteral("2001-02-03 00:00:00");
    QTest::newRow("a date") << QStringList{r, "2026-12-05"} << QStringList() << "2026-12-05 00:00:00";
    QTest::newRow("two boxes, the first a date")
        << QStringList{r, "2026-12-05", r, "MARKA1"} << QStringList() << "2026-12-05 00:00:00";
    QTest::newRow("two boxes, the first no date")
        << QStringList{r, "MARKA1", r, "2026-12-05"}
        << QStringList{QStringLiteral("报告时间（“MARKA1”不是日期，仍为 2001/2/3）")} << kept;
    QTest::newRow("two captions, neither a date")
        << QStringList{r, "MARKA1", e, "MARKB2"}
        << QStringList{QStringLiteral("报告时间（“MARKA1”不是日期，仍为 2001/2/3）"),
                       QStringLiteral("预产期（“MARKB2”不是日期，仍为 2000/1/1）")}
        << kept;
    // A three-digit year such as 026 is not a date here. A two-digit year, as in the next row,
    // reads as 2026.
    QTest::newRow("year 026") << QStringList{r, "026-12-05"}
                              << QStringList{QStringLiteral("报告时间（“026-12-05”不是日期，仍为 2001/2/3）")} << kept;
    QTest::newRow("two-digit year") << QStringList{r, "26-12-05"} << QStringList() << "2026-12-05 00:00:00";
}

void TestExamRecord::undatedFields()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, said);
    QFETCH(QString, reportTime);
    exec(QStringLiteral("insert into zhu (标识号, 预产期, 报告时间) values (5, '2000-01-01 00:00:00', '2001-02-03 00:00:00')"));
    QVector<NamedText> named;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        named.append({fields[i], fields[i + 1]});
    RecordInput in = input(named);
    // With opened set, the kept value in each notice is the one the stored row holds, written
    // without leading zeros, like 2001/2/3.
    in.opened = true;
    QStringList notices;
    // The notices are worked out before the update runs, from the row as it stands.
    for (const records::KeptDate &k : records::undatedFields(in))
        notices << k.notice();
    QCOMPARE(notices, said);
    const auto out = records::updateOpenedRecord(in);
    QVERIFY(out.ok);
    // A field that is not a date leaves its column as it was and is not counted among the refused.
    QCOMPARE(out.refused, QStringList());
    QCOMPARE(stored(QStringLiteral("报告时间")), reportTime);
}

// 报告日期 no date, or blanks: an opened examination keeps the date its row holds, the current
// one takes the time of the save, and that is the date said.
void TestExamRecord::saveDateKept_data()
{
    // An opened examination quotes its stored 2001-02-04 09:08:07 as 2001/2/4 9:08:07. A current
    // one quotes the save moment from input(). Blanks get the cannot-be-empty wording instead of
    // the not-a-date one.
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    const QString d = QStringLiteral("报告日期");
    QTest::newRow("opened, a word") << true << "MARKA1" << d + QStringLiteral("（“MARKA1”不是日期，仍为 2001/2/4 9:08:07）");
    QTest::newRow("opened, blanks") << true << "  " << d + QStringLiteral("（不能为空，仍为 2001/2/4 9:08:07）");
    QTest::newRow("current, a word") << false << "MARKA1" << d + QStringLiteral("（“MARKA1”不是日期，仍为 2015/3/4 10:20:30）");
    QTest::newRow("current, blanks") << false << " " << d + QStringLiteral("（不能为空，仍为 2015/3/4 10:20:30）");
}

void TestExamRecord::saveDateKept()
{
    QFETCH(bool, opened);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    exec(QStringLiteral("insert into zhu (标识号, 报告日期) values (5, '2001-02-04 09:08:07')"));
    RecordInput in = input({{QStringLiteral("报告日期"), typed}});
    in.opened = opened;
    QStringList notices;
    for (const records::KeptDate &k : records::undatedFields(in))
        notices << k.notice();
    QCOMPARE(notices, QStringList{said});
}

void TestExamRecord::dateNumbering()
{
    const QString file = records::numberingFile();
    const QString sec = QStringLiteral("递增字段");
    const QString c = QStringLiteral("检查号");
    // A column whose value starts with 日期递增 is numbered per day. Its day is kept under the column
    // name plus "d", and its running count under the name plus "i".
    QVERIFY(ini_write(sec, c, QStringLiteral("日期递增"), file));
    const QDate day1(2015, 3, 4), day2(2015, 3, 5);

    // The first show on a new day writes the day as 2015/3/4 and the count 1. The number is
    // yyyyMMdd followed by the count padded to three digits.
    QCOMPARE(records::showNumber(c, day1), QStringLiteral("20150304001"));
    QCOMPARE(ini_read(sec, c + QStringLiteral("d"), file), QStringLiteral("2015/3/4"));
    QCOMPARE(ini_read(sec, c + QStringLiteral("i"), file), QStringLiteral("1"));
    advance(c);                                   // first save
    QCOMPARE(ini_read(sec, c + QStringLiteral("i"), file), QStringLiteral("2"));
    QCOMPARE(records::showNumber(c, day1), QStringLiteral("20150304002"));
    // Showing does not use a number up. Only advance moves the count, so an unsaved number is
    // offered again.
    QCOMPARE(records::showNumber(c, day1), QStringLiteral("20150304002"));   // the one before was discarded
    advance(c);
    // A different day restarts the count at 1 and rewrites the stored day.
    QCOMPARE(records::showNumber(c, day2), QStringLiteral("20150305001"));   // a new day starts at 1
    QCOMPARE(ini_read(sec, c + QStringLiteral("i"), file), QStringLiteral("1"));
    // The day's counter gone from the file after its first number was shown (another program,
    // a hand edit): the save of that number still moves the next examination on to 2.
    QVERIFY(ini_delete(sec, c + QStringLiteral("i"), file));
    // With the count key gone, advance still writes 2. The number already shown for that day
    // counts as 1.
    advance(c);
    QCOMPARE(ini_read(sec, c + QStringLiteral("i"), file), QStringLiteral("2"));
    QCOMPARE(records::showNumber(c, day2), QStringLiteral("20150305002"));

    QVERIFY(ini_write(sec, c + QStringLiteral("i"), QStringLiteral("1024"), file));
    // The padding is a minimum width: a count of 1024 is appended whole.
    QCOMPARE(records::showNumber(c, day2), QStringLiteral("201503051024"));
    // A day kept in another form counts as another day.
    QVERIFY(ini_write(sec, c + QStringLiteral("d"), QStringLiteral("03/05/2015"), file));
    // The stored day is compared as text, so 03/05/2015 does not match 2015/3/5, and the count
    // restarts at 1.
    QCOMPARE(records::showNumber(c, day2), QStringLiteral("20150305001"));
    // A value that only begins with the marker is date numbering too.
    QVERIFY(ini_write(sec, c, QStringLiteral("日期递增x"), file));
    QCOMPARE(records::showNumber(c, day2), QStringLiteral("20150305001"));
}

// A column whose name GBK cannot write (its key damaged in the file, or a character beyond
// GBK) keeps its day and running number from one start to the next instead of starting the
// day over at every start.
void TestExamRecord::dateNumberingOfANameGbkCannotWrite_data()
{
    QTest::addColumn<QByteArray>("keyBytes");   // the column's key as the file holds it
    QTest::addColumn<QString>("column");        // the column's name
    const QByteArray damaged("\x81\x7F\xBA\xC5");   // a lead byte without its second byte, then 号
    QTest::newRow("damaged key") << damaged << fromGbk(damaged);
    QTest::newRow("name beyond GBK") << QByteArray("?\xBA\xC5") << QString::fromUtf8("\xF0\x9F\x98\x80号");
}

void TestExamRecord::dateNumberingOfANameGbkCannotWrite()
{
    QFETCH(QByteArray, keyBytes);
    QFETCH(QString, column);
    const QString file = records::numberingFile();
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is written in GBK with CRLF line ends, directly and not through ini_write, so
        // the column's key has exactly these bytes.
        QVERIFY(f.write(toGbk(QStringLiteral("[递增字段]\r\n")) + keyBytes + toGbk(QStringLiteral("=日期递增\r\n"))) > 0);
    }
    const QDate day(2015, 3, 4);
    QCOMPARE(records::showNumber(column, day), QStringLiteral("20150304001"));
    advance(column);
    // The counts persist between shows. Each advance raises the next number by one until the day
    // changes.
    QCOMPARE(records::showNumber(column, day), QStringLiteral("20150304002"));   // the next start
    advance(column);
    QCOMPARE(records::showNumber(column, day), QStringLiteral("20150304003"));
    QCOMPARE(records::showNumber(column, day.addDays(1)), QStringLiteral("20150305001"));
    // The column's own key keeps its bytes.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Numbering writes leave the column's own key line as it was in the file.
    QVERIFY(f.readAll().contains(keyBytes + toGbk(QStringLiteral("=日期递增"))));
}

void TestExamRecord::plainNumberingAndDefault()
{
    const QString file = records::numberingFile();
    const QString sec = QStringLiteral("递增字段");
    const QString c = QStringLiteral("住院号");
    const QDate today(2015, 3, 4);
    // A column with no numbering setting shows a null number.
    QVERIFY(records::showNumber(c, today).isNull());
    advance(c);                                   // not numbered: nothing written
    QCOMPARE(ini_read(sec, c, file), QStringLiteral("-1"));

    QVERIFY(ini_write(sec, c, QStringLiteral("1000"), file));
    QVERIFY(ini_write(sec, c + QStringLiteral("q"), QStringLiteral("CT"), file));
    // A plain count is shown after the text stored under the name plus "q", so 1000 with CT gives
    // CT1000.
    QCOMPARE(records::showNumber(c, today), QStringLiteral("CT1000"));
    advance(c);
    QCOMPARE(ini_read(sec, c, file), QStringLiteral("1001"));
    QVERIFY(ini_write(sec, c, QStringLiteral("0012"), file));
    advance(c);
    // Counts are read as numbers: 0012 advances to 13, without its leading zeros.
    QCOMPARE(ini_read(sec, c, file), QStringLiteral("13"));
    QVERIFY(ini_write(sec, c + QStringLiteral("q"), QStringLiteral("-1"), file));
    // A prefix of "-1", or an empty one, adds nothing before the count.
    QCOMPARE(records::showNumber(c, today), QStringLiteral("13"));
    QVERIFY(ini_write(sec, c + QStringLiteral("q"), QString(), file));
    QCOMPARE(records::showNumber(c, today), QStringLiteral("13"));

    QVERIFY(records::defaultValue(c).isNull());
    // Defaults are read from section 默认字段 of the default file, under the column name followed by a
    // full-width colon.
    QVERIFY(ini_write(QStringLiteral("默认字段"), c + QStringLiteral("："), QStringLiteral("门诊"), records::defaultFile()));
    QCOMPARE(records::defaultValue(c), QStringLiteral("门诊"));
}

// Counts stay whole numbers at every size numbering takes (no "1e+15" that then repeats for
// every examination); a count it cannot use is said and gives no number, and is not advanced.
void TestExamRecord::numberingAtItsEdges_data()
{
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");      // null: no number, said
    QTest::addColumn<QString>("advanced");
    const QString none;
    // Counts from -999999999999999999 to 999999999999999999 are shown and advanced as whole
    // numbers. The older exponent text "1e+15" reads as 1000000000000000. Anything outside that
    // range, or a fraction, gives no number and stays stored as it was.
    QTest::newRow("15 digits") << false << "999999999999999" << "999999999999999" << "1000000000000000";
    QTest::newRow("exponent text of an older station") << false << "1e+15" << "1000000000000000" << "1000000000000001";
    QTest::newRow("largest") << false << "999999999999999999" << "999999999999999999" << "1000000000000000000";
    QTest::newRow("past the largest") << false << "1000000000000000000" << none << "1000000000000000000";
    QTest::newRow("most negative") << false << "-999999999999999999" << "-999999999999999999" << "-999999999999999998";
    QTest::newRow("past the most negative") << false << "-1000000000000000000" << none << "-1000000000000000000";
    QTest::newRow("past 64 bits negative") << false << "-99999999999999999999" << none << "-99999999999999999999";
    QTest::newRow("fraction") << false << "12.5" << none << "12.5";
    // For date numbering the count follows the yyyyMMdd day as it is, longer than three digits or
    // negative.
    QTest::newRow("day count of 13 digits") << true << "1000000000000" << "201503041000000000000" << "1000000000001";
    QTest::newRow("day count 1e30") << true << "1e30" << none << "1e30";
    QTest::newRow("day count most negative") << true << "-999999999999999999" << "20150304-999999999999999999"
                                             << "-999999999999999998";
    QTest::newRow("day count past the most negative") << true << "-1000000000000000000" << none << "-1000000000000000000";
}

void TestExamRecord::numberingAtItsEdges()
{
    QFETCH(bool, date);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, advanced);
    const QString file = records::numberingFile();
    const QString sec = QStringLiteral("递增字段");
    const QString c = QStringLiteral("检查号");
    const QDate day(2015, 3, 4);
    // Date numbering keeps its count under the name plus "i", plain numbering under the column
    // name itself.
    const QString key = date ? c + QStringLiteral("i") : c;
    if (date) {
        QVERIFY(ini_write(sec, c, QStringLiteral("日期递增"), file));
        // The stored day must match dayText for the day shown. Otherwise the count would restart
        // at 1 and the stored value would never be read.
        QVERIFY(ini_write(sec, c + QStringLiteral("d"), records::dayText(day), file));
    }
    QVERIFY(ini_write(sec, key, stored, file));
    // The message list is emptied here so the count below holds only what this one show said.
    DialogSeam::reset();
    QCOMPARE(records::showNumber(c, day), shown);
    // A count that cannot be used gives exactly one message. A usable one gives none.
    QCOMPARE(DialogSeam::messages().size(), shown.isNull() ? 1 : 0);
    advance(c);
    // An unusable count is left in the file as its original text, and a usable one is one higher.
    QCOMPARE(ini_read(sec, key, file), advanced);
}

QTEST_MAIN(TestExamRecord)
#include "tst_examrecord.moc"
