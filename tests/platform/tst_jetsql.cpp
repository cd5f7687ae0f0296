// The Jet statements the station builds, translated and run on a real SQLite file.
#include "db_seed.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// Each test runs against a seeded station database that init opens in a fresh temporary folder.
class TestJetSql : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void translate_data();
    void translate();
    void statements_data();
    void statements();
    void selectIntoKeepsDeclaredTypes();
    void unknownColumnFails_data();
    void unknownColumnFails();
    void dates_data();
    void dates();
    void helpers();

private:
    // Held through a pointer so that every test gets a new folder, made in init and removed in
    // cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJetSql::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    // On failure, the error text from openSeededStation is shown with the check.
    QVERIFY2(openSeededStation(m_dir->path() + QLatin1Char('/'), &error), qPrintable(error));
}

void TestJetSql::cleanup()
{
    // The global recordset is replaced with an empty one before db_close, so it holds nothing from
    // this test's database.
    g_db_recordset = std::make_shared<Recordset>();
    db_close();
    // The folder is removed only after db_close, once the database file is closed.
    m_dir.reset();
}

void TestJetSql::translate_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sqlite");
    // Jet's "delete *" loses the star.
    QTest::newRow("delete star") << "delete * from zhu" << "delete from zhu";
    // Text inside quotes is left alone, while the Chinese name outside the quotes is put in
    // backquotes.
    QTest::newRow("literal text untouched")
        << "select * from zhu where 姓名 = '#1/2/2015# [x] delete * from *'"
        << "select * from zhu where `姓名` = '#1/2/2015# [x] delete * from *'";
    // "top n" is removed and "LIMIT n" is added at the end of the statement.
    QTest::newRow("top n") << "select top 5 * from zhu order by 标识号"
                           << "select * from zhu order by `标识号` LIMIT 5";
    QTest::newRow("brackets") << "select [送检 医生] from zhu" << "select `送检 医生` from zhu";
    // Blanks inside the # marks are trimmed, month and day get leading zeros, and the literal
    // becomes quoted text.
    QTest::newRow("padded date literal")
        << "报告时间  between  # 2015-3-1 01:01:01 #  and  # 2015-3-31 23:59:01#"
        << "`报告时间`  between  '2015-03-01 01:01:01'  and  '2015-03-31 23:59:01'";
    // A literal with a time but no date is not turned into text, and the statement stays as it
    // was.
    QTest::newRow("not a date stays refused") << "a between #  01:01:01 # and 1" << "a between #  01:01:01 # and 1";
    // The translation alone makes CREATE TABLE AS. selectIntoKeepsDeclaredTypes checks the column
    // types through db_query.
    QTest::newRow("select into without schema") << "select * into beifen from zhu "
                                                << "CREATE TABLE `beifen` AS select * from zhu ";
    QTest::newRow("like star") << "x like '李*'" << "x like '李%'";
    // A literal without a time stays a date alone where that bound falls at midnight. "a >=
    // '2015-03-01'" includes midnight, because the text '2015-03-01' sorts before '2015-03-01
    // 00:00:00'; a midnight upper bound for < becomes the date alone in the same way. For > and =,
    // the literal gets " 00:00:00", because with the date alone "a > '2015-03-04'" would also take
    // rows at 00:00:00.
    QTest::newRow("day bounds as the date alone")
        << "a >= #2015-3-1# and a < #2015-3-2 00:00:00# and #2015-3-3# > a and a > #2015-3-4# and a = #2015-3-5#"
        << "a >= '2015-03-01' and a < '2015-03-02' and '2015-03-03' > a and a > '2015-03-04 00:00:00' and a = '2015-03-05 00:00:00'";
    // With a quote left open, the whole statement is returned unchanged.
    QTest::newRow("unterminated quote passes through") << "a='O'Brien'" << "a='O'Brien'";
    // A doubled quote is one quote of the text, which goes on after it.
    QTest::newRow("doubled quote, more after it") << "a='O''Brien' or b=\"say \"\"hi\"\"\" and c='x'"
                                                  << "a='O''Brien' or b='say \"hi\"' and c='x'";
    // The doubled quote does not end the pattern, and * is still turned into %.
    QTest::newRow("doubled quote in a like pattern") << "x like 'O''Br*'" << "x like 'O''Br%'";
    QTest::newRow("unterminated after a doubled quote passes through") << "x = \"a\"\"" << "x = \"a\"\"";
    QTest::newRow("doubled quote ending the text") << "x = 'it''' and y = ''''" << "x = 'it''' and y = ''''";
    // A backquote inside a bracketed name is doubled: [a`b] becomes `a``b`, and [`] becomes ````.
    QTest::newRow("backquote in a bracketed name") << "select [a`b], [`] from zhu" << "select `a``b`, ```` from zhu";
}

void TestJetSql::translate()
{
    QFETCH(QString, jet);
    QFETCH(QString, sqlite);
    QCOMPARE(jetToSqlite(jet), sqlite);
}

// Rows of a recordset: values joined by ",", rows by "|"; with no column named, a header row
// of the field names first and every column.
static QString rowsOf(Recordset &rs, const QString &column)
{
    QStringList rows;
    if (column.isEmpty()) {
        QStringList names;
        for (const FieldInfo &f : rs.fields())
            names << f.name;
        rows << names.join(QLatin1Char(','));
    }
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList values;
        if (column.isEmpty()) {
            for (int i = 0; i < rs.fieldCount(); ++i)
                values << rs.value(i).toString();
        } else {
            values << rs.text(column);
        }
        rows << values.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

// Runs the check SQL directly on the connection. Its rows come back joined the same way as rowsOf,
// as the expected values show.
static QString rowsOfPlain(const QString &sql)
{
    return queryRows(g_db_connection(), sql);
}

void TestJetSql::statements_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("column");    // column to list; "" = header and all columns
    QTest::addColumn<QString>("check");     // plain SQL run afterwards instead, when not empty
    QTest::addColumn<QString>("expected");

    QTest::newRow("day range with padded literals")
        << "select * from zhu where 报告日期  between  # 2015-3-4 01:01:01 #  and  # 2015-3-4 23:59:01# "
        << "标识号" << "" << "2";
    QTest::newRow("statistics with Chinese names")
        << "select 性别 ,count(*) as 病人数 ,sum(年龄) as 年龄合计 FROM zhu WHERE 报告日期  BETWEEN "
           "#2015-3-1  01:01:01# AND #2015-3-31 23:59:01# GROUP BY 性别"
        << "" << "" << "性别,病人数,年龄合计|女,2,77|男,2,70";
    QTest::newRow("view range ordered by a Chinese column")
        << "select * from zhu  where 报告日期 > #2015-03-04 01:01:01#  order by 姓名" << "标识号" << ""
        << "4|2|3|5";
    QTest::newRow("fuzzy search") << "select * from zhu where 姓名 LIKE '%三%' " << "标识号" << "" << "1";
    QTest::newRow("star wildcard") << "select * from zhu where 姓名 like '李*'" << "标识号" << "" << "2";
    // The text '3' matches the numeric 标识号, so the comparison is not text against number.
    QTest::newRow("text against number column") << "select * from zhu where 标识号 = '3'" << "标识号" << "" << "3";
    // '35' is compared to 年龄 as a number.
    QTest::newRow("text against number, ordering") << "select * from zhu where 年龄 > '35'" << "标识号" << "" << "3|4";
    // The unpadded date text '2015-3-1' still finds the row of that day.
    QTest::newRow("text against date column") << "select * from zhu where 报告时间 = '2015-3-1'" << "标识号" << ""
                                               << "1";
    QTest::newRow("day equality") << "select * from zhu where 报告时间 = #2015/3/4# " << "标识号" << "" << "2|3";
    // #3/4/2015# is read month first, as 4 March 2015.
    QTest::newRow("month-first literal")
        << "select * from zhu where 报告日期 > #3/4/2015# and 报告日期 < #3/5/2015#" << "标识号" << "" << "2|3";
    QTest::newRow("slash literal with time") << "select * from zhu where 报告日期 < #2015/3/4 23:59:01# "
                                             << "标识号" << "" << "1|2";
    QTest::newRow("double-quoted text") << "select * from zhu where 姓名 = \"张三\"" << "标识号" << "" << "1";
    QTest::newRow("quoted apostrophe")
        << QStringLiteral("select * from zhu where 姓名=") + sqlQuote(QStringLiteral("O'Brien")) << "标识号" << "" << "4";
    // The alias keeps its backquote in the header, and the condition after the doubled quote is
    // still applied.
    QTest::newRow("quoted apostrophe, a condition after it")
        << "select 姓名 as [病人`姓名] from zhu where 姓名='O''Brien' and 标识号 > 3" << "" << "" << "病人`姓名|O'Brien";
    QTest::newRow("exact search with number") << "select * from zhu where 标识号= 2 order by 标识号" << "姓名" << ""
                                              << "李四";
    QTest::newRow("top") << "select top 2 * from zhu order by 标识号 desc" << "标识号" << "" << "5|4";
    QTest::newRow("bracketed names") << "select [姓名] from zhu where [标识号]=2" << "" << "" << "姓名|李四";
    QTest::newRow("date functions")
        << "select 标识号 from zhu where Year(报告日期)=2015 and Month(报告日期)=4 and Day(报告日期)=1" << "标识号"
        << "" << "5";
    // Val('12abc') gives 12, the same leading-number rule as ini_read_int.
    QTest::newRow("text functions") << "select Left(姓名,1) as x, Mid(姓名,2) as y, Len(姓名) as z, Val('12abc') as v "
                                       "from zhu where 标识号=1"
                                    << "" << "" << "x,y,z,v|张,三,2,12";
    // Statements that return no rows are checked through the plain SQL in check.
    QTest::newRow("delete star from") << "delete * from zhu where 标识号= 3" << "" << "select 标识号 from zhu"
                                      << "1|2|4|5";
    QTest::newRow("delete everything") << "delete * from zhu" << "" << "select count(*) from zhu" << "0";
    QTest::newRow("drop table") << "drop table beifen " << ""
                                << "select count(*) from sqlite_master where name='beifen'" << "0";
    QTest::newRow("select into")
        << "select * into beifen2 from zhu where 报告日期 > #2015-03-04 01:01:01# " << ""
        << "select 标识号, 姓名 from beifen2" << "2,李四|3,王五|4,O'Brien|5,赵六";
}

void TestJetSql::statements()
{
    QFETCH(QString, jet);
    QFETCH(QString, column);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    Recordset rs;
    // On failure, the error is shown together with the translated SQL.
    QVERIFY2(rs.open(jet, g_db_connection()), qPrintable(rs.lastError() + QStringLiteral(" / ") + jetToSqlite(jet)));
    QCOMPARE(check.isEmpty() ? rowsOf(rs, column) : rowsOfPlain(check), expected);
}

void TestJetSql::selectIntoKeepsDeclaredTypes()
{
    QVERIFY(db_query(QStringLiteral("select * into yuyue from zhu ")));
    QCOMPARE(rowsOfPlain(QStringLiteral("select name || ' ' || type from pragma_table_info('yuyue')")),
             rowsOfPlain(QStringLiteral("select name || ' ' || type from pragma_table_info('zhu')")));
    // All five seeded rows are copied.
    QCOMPARE(rowsOfPlain(QStringLiteral("select count(*) from yuyue")), QStringLiteral("5"));
    // A second export into an existing table is refused, as the drop-and-make export expects.
    QVERIFY(!db_query(QStringLiteral("select * into yuyue from zhu ")));
}

// A misspelt or unknown column fails the statement: it never runs as a constant text that
// matches no row, or every row.
void TestJetSql::unknownColumnFails_data()
{
    QTest::addColumn<QString>("jet");
    QTest::newRow("bracketed condition") << "select * from zhu where [姓明] = '张三'";
    QTest::newRow("bare condition") << "select * from zhu where 姓明 <> '张三'";
    QTest::newRow("order") << "select * from zhu order by [性另]";
    QTest::newRow("select list") << "select [姓明] from zhu";
    QTest::newRow("delete") << "delete * from zhu where 姓明 <> '张三'";
}

void TestJetSql::unknownColumnFails()
{
    QFETCH(QString, jet);
    Recordset rs;
    QVERIFY(!rs.open(jet, g_db_connection()));
    // The error is SQLite's "no such column".
    QVERIFY2(rs.lastError().contains(QStringLiteral("no such column")), qPrintable(rs.lastError()));
    // The table still has five rows, so a failed delete removed nothing.
    QCOMPARE(rowsOfPlain(QStringLiteral("select count(*) from zhu")), QStringLiteral("5"));
    if (jet.startsWith(QLatin1String("select"))) {
        PagedQueryModel paged;
        // Select statements must also be refused by the paged model.
        QVERIFY(!paged.setQuery(jet, g_db_connection()));
    }
}

void TestJetSql::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // A date with no time is stored at midnight.
    QTest::newRow("short") << "2015-3-4" << "2015-03-04 00:00:00";
    QTest::newRow("full") << "2015-03-04 01:01:01" << "2015-03-04 01:01:01";
    QTest::newRow("slashes") << "2015/3/4 23:59:01" << "2015-03-04 23:59:01";
    QTest::newRow("month first") << "3/4/2015" << "2015-03-04 00:00:00";
    QTest::newRow("chinese") << "2015年3月4日" << "2015-03-04 00:00:00";
    // PM moves 2:05 to 14:05.
    QTest::newRow("afternoon") << "2015-3-4 2:05 PM" << "2015-03-04 14:05:00";
    // A day that does not exist gives an invalid date, shown here as empty text.
    QTest::newRow("no such day") << "2015-2-30" << "";
    // The years a row keeps: 100 on.
    QTest::newRow("year 0026") << "0026-12-05" << "";
    // Years below 100 are refused, whether written with three digits or four.
    QTest::newRow("year 099") << "099-12-31" << "";
    QTest::newRow("year 0100") << "0100-01-01" << "0100-01-01 00:00:00";
    QTest::newRow("no date") << "abc" << "";
    QTest::newRow("empty") << "" << "";
}

void TestJetSql::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const QDateTime dt = jetParseDate(text);
    // An empty expected value stands for an invalid parse result.
    QCOMPARE(dt.isValid() ? jetDateText(dt) : QString(), stored);
}

void TestJetSql::helpers()
{
    // The text is wrapped in single quotes, and each apostrophe inside it is doubled.
    QCOMPARE(sqlQuote(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // sqlNumber trims the blanks and keeps a signed decimal.
    QCOMPARE(sqlNumber(QStringLiteral(" -12.5 ")), QStringLiteral("-12.5"));
    QCOMPARE(sqlNumber(QStringLiteral("12abc")), QString());
    // Anything after the number makes the whole text refused, so only a bare number passes.
    QCOMPARE(sqlNumber(QStringLiteral("1 or 1=1")), QString());
    // A length after the type name does not change its kind.
    QCOMPARE(fieldKindOf(QStringLiteral("varchar(50)")), FieldKind::Text);
    QCOMPARE(fieldKindOf(QStringLiteral("MEMO")), FieldKind::Text);
    QCOMPARE(fieldKindOf(QStringLiteral("DATETIME")), FieldKind::Date);
    QCOMPARE(fieldKindOf(QStringLiteral("INTEGER")), FieldKind::Integer);
    // Only the exact names shown map to Integer; SMALLINT falls under Other.
    QCOMPARE(fieldKindOf(QStringLiteral("SMALLINT")), FieldKind::Other);
    QCOMPARE(fieldKindOf(QString()), FieldKind::Other);
}

QTEST_GUILESS_MAIN(TestJetSql)
#include "tst_jetsql.moc"
