// The field query panel: the SELECT its checked rows make (kinds, joins, integer rules, whole
// days, values that cannot change the statement) run as rows on a seeded station database,
// and the panel's rows, pick lists, date ranges and search in the case browser.
#include "cases/fieldquery.h"
#include "cases/fieldquerypanel.h"
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/pagedquery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <memory>

using fieldquery::Join;
using fieldquery::Row;

namespace {
struct Seed {
    int id;
    const char *saved;     // 报告日期
    const char *name;
    const char *printed;
    const char *reported;  // 报告时间
};
// Five seeded rows whose times sit on the edges of March 2015, so the expected id lists below
// follow from them: for example, 打印='否' holds for ids 2, 3 and 5, and the March range holds for 1,
// 2 and 5, because id 3 is midnight on April 1 and id 4 is February 28.
const Seed kRows[] = {
    {1, "2015-03-01 00:30:00", "张三", "是", "2015-03-01 00:30:00"},      // first minutes of the first day
    {2, "2015-03-31 23:59:30", "李四", "否", "2015-03-31 23:59:30"},      // last minute of the last day
    {3, "2015-04-01 00:00:00", "O'Brien", "否", "2015-04-01 00:00:00"},   // the day after
    {4, "2015-02-28 23:59:59", "张三丰", "是", "2015-02-28 23:59:59"},     // the day before
    {5, "2015-03-08 00:00:00", "1 or 1=1", "否", "2015-03-08 00:00:00"},  // a date without a time
};

// Builds a checked Text row. The integer and date helpers start from it and change only the kind
// and the bounds, so every helper row comes out checked.
Row text(const char *column, const QString &value)
{
    Row r;
    r.column = QString::fromUtf8(column);
    r.kind = FieldKind::Text;
    r.checked = true;
    r.text = value;
    return r;
}
// Uses the id column, so a match here is read back directly as the expected id.
Row integer(const QString &value)
{
    Row r = text("标识号", value);
    r.kind = FieldKind::Integer;
    return r;
}
// Empty QDate defaults mean there is no kept range and only the typed text counts. When first and
// last are given, they take precedence over the typed text, as the "kept range wins over the text"
// case shows.
Row date(const QString &typed, const QDate &first = {}, const QDate &last = {})
{
    Row r = text("报告时间", typed);
    r.kind = FieldKind::Date;
    r.first = first;
    r.last = last;
    return r;
}
} // namespace

// These declarations let QTest::addColumn and QFETCH carry row vectors and joins as data columns.
Q_DECLARE_METATYPE(QVector<fieldquery::Row>)
Q_DECLARE_METATYPE(fieldquery::Join)

class TestFieldQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

    // Runs a statement sorted by id and returns the ids joined by commas, or an empty string when
    // nothing matches. When the open fails, the text starts with "<error>". That never equals an
    // expected list, so the compare fails and shows the database error.
    QString ids(const QString &jetSql)
    {
        Recordset rs;
        if (!rs.open(cases_sorted(jetSql), g_db_connection()))
            return QStringLiteral("<error> ") + rs.lastError();
        QStringList out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.text(QStringLiteral("标识号"));
        return out.join(QLatin1Char(','));
    }
    // Appends the ordering so that results compare as one fixed string. The statement passed in
    // must not already end in an order by clause.
    static QString cases_sorted(const QString &sql) { return sql + QStringLiteral(" order by [标识号]"); }

    // Mirrors the case browser's setup: 报告日期 and 标识号 get no row, 标识号 stays in the sort list
    // through sortAlso, and 报告日期 is kept out of it through sortNever. The caller owns the returned
    // panel, and s_showfields builds the rows before any rowOf lookup.
    FieldQueryPanel *makePanel(QComboBox *sort = nullptr)
    {
        FieldQueryPanel::Config c;
        c.table = QStringLiteral("zhu");
        c.excluded = {QStringLiteral("报告日期"), QStringLiteral("标识号")};
        c.sortCombo = sort;
        c.sortAlso = {QStringLiteral("标识号")};
        c.sortNever = {QStringLiteral("报告日期")};
        c.message = QStringLiteral("病例簿中查询数据库错误！");
        auto *p = new FieldQueryPanel(c);
        p->resize(220, 266);
        p->s_showfields();
        return p;
    }

private Q_SLOTS:
    // The fixture must be valid before db_open. The values are bound rather than spliced into the
    // statement, so O'Brien and "1 or 1=1" are stored as they are. All later test functions share
    // these five rows.
    void initTestCase()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QSqlQuery q(g_db_connection());
        for (const Seed &r : kRows) {
            q.prepare(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名, 打印, 报告时间) values (?, ?, ?, ?, ?)"));
            q.addBindValue(r.id);
            q.addBindValue(QString::fromUtf8(r.saved));
            q.addBindValue(QString::fromUtf8(r.name));
            q.addBindValue(QString::fromUtf8(r.printed));
            q.addBindValue(QString::fromUtf8(r.reported));
            QVERIFY(q.exec());
        }
    }
    // Clears the recorded dialogs before each test, so messages() only ever shows what the current
    // test raised.
    void init() { DialogSeam::reset(); }
    // Closes the connection before the fixture that holds the database goes away.
    void cleanupTestCase()
    {
        db_close();
        st.reset();
    }

    // found holds the ids in ascending order, "" for no match, or "fails" when buildSql must
    // refuse. For example, integer 2.5 rounds to even 2 and 3.5 rounds to 4.
    void searches_data()
    {
        QTest::addColumn<QVector<Row>>("rows");
        QTest::addColumn<Join>("join");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QString>("found");   // ids, or "fails"
        const QDate d1(2015, 3, 1), d31(2015, 3, 31);

        // With only the unchecked idle row present, no condition is written and all five rows
        // return.
        QTest::newRow("no row checked: the whole table") << QVector<Row>{} << Join::Or << false << "1,2,3,4,5";
        QTest::newRow("text") << QVector<Row>{text("打印", "否")} << Join::Or << false << "2,3,5";
        // An empty value is still a condition and matches no row; the row is not dropped, which
        // would widen the search.
        QTest::newRow("text, empty value") << QVector<Row>{text("打印", "")} << Join::Or << false << "";
        QTest::newRow("fuzzy") << QVector<Row>{text("姓名", "张三")} << Join::Or << true << "1,4";
        QTest::newRow("a quote is a character") << QVector<Row>{text("姓名", "O'Brien")} << Join::Or << false << "3";
        // The quote stays inside the value, so no name matches and the result is empty rather than
        // every row.
        QTest::newRow("quotes cannot open the statement")
            << QVector<Row>{text("姓名", "x' or '1'='1")} << Join::Or << false << "";
        QTest::newRow("1 or 1=1 is a name") << QVector<Row>{text("姓名", "1 or 1=1")} << Join::Or << false << "5";
        QTest::newRow("fuzzy quote") << QVector<Row>{text("姓名", "'")} << Join::Or << true << "3";
        QTest::newRow("and") << QVector<Row>{text("打印", "是"), text("姓名", "张三")} << Join::And << false << "1";
        QTest::newRow("or") << QVector<Row>{text("打印", "是"), text("姓名", "李四")} << Join::Or << false << "1,2,4";
        // The upper bound is the day after the last, taken exclusively: id 2 at 23:59:30 on March
        // 31 is in, and id 3 at 00:00 on April 1 is out.
        QTest::newRow("whole days of a range") << QVector<Row>{date("", d1, d31)} << Join::Or << false << "1,2,5";
        // The typed April 1 would match id 3 alone, but the kept March 1 range yields id 1.
        QTest::newRow("kept range wins over the text")
            << QVector<Row>{date("2015-4-1", d1, d1)} << Join::Or << false << "1";
        QTest::newRow("one typed day") << QVector<Row>{date("2015-3-8")} << Join::Or << false << "5";
        // The date range is bracketed as one term, so OR with 李四 gives ids 1 and 2 rather than
        // mixing with the range's inner AND.
        QTest::newRow("range or text, bracketed")
            << QVector<Row>{date("", d1, d1), text("姓名", "李四")} << Join::Or << false << "1,2";
        QTest::newRow("date that is no date fails") << QVector<Row>{date("abc")} << Join::Or << false << "fails";
        // An empty date in an AND search fails instead of being skipped, which would leave 打印='否'
        // alone.
        QTest::newRow("empty date fails, never the whole table")
            << QVector<Row>{text("打印", "否"), date("")} << Join::And << false << "fails";
        QTest::newRow("integer") << QVector<Row>{integer("3")} << Join::Or << false << "3";
        QTest::newRow("integer halves to even: 2.5") << QVector<Row>{integer("2.5")} << Join::Or << false << "2";
        QTest::newRow("integer halves to even: 3.5") << QVector<Row>{integer("3.5")} << Join::Or << false << "4";
        // Only the leading number is read, so this searches id 1.
        QTest::newRow("integer leading number") << QVector<Row>{integer("1 or 1=1")} << Join::Or << false << "1";
        // The value does not fit in 32 bits, so the build refuses instead of wrapping around.
        QTest::newRow("integer beyond 32 bits fails")
            << QVector<Row>{integer("99999999999")} << Join::Or << false << "fails";
    }
    void searches()
    {
        QFETCH(QVector<Row>, rows);
        QFETCH(Join, join);
        QFETCH(bool, fuzzy);
        QFETCH(QString, found);
        // An unchecked row adds nothing, whatever it holds.
        Row idle = text("姓名", "nobody");
        // The idle row goes first, so the join must also skip an unchecked row placed ahead of
        // every checked one.
        idle.checked = false;
        rows.prepend(idle);
        const fieldquery::Result r = fieldquery::buildSql({QStringLiteral("zhu"), rows, join, fuzzy});
        if (found == QLatin1String("fails")) {
            QVERIFY(!r.ok);
            QVERIFY(!r.failedColumn.isEmpty());
            return;
        }
        QVERIFY(r.ok);
        QCOMPARE(ids(r.sql), found);
        // The statement pages like every window query.
        PagedQueryModel m;
        QVERIFY2(m.setQuery(cases_sorted(r.sql), g_db_connection()), qPrintable(m.lastError()));
        // Splitting an empty string gives one element, so the empty case is counted as zero rows.
        QCOMPARE(m.rowCount(), found.isEmpty() ? 0 : int(found.split(QLatin1Char(',')).size()));
    }

    void statementText()
    {
        const auto r = fieldquery::buildSql(
            {QStringLiteral("zhu"), {text("打印", "否"), date("", QDate(2015, 3, 1), QDate(2015, 3, 31))}, Join::And, false});
        // Dates become #yyyy-MM-dd# literals, and the end bound is the next day with a strict
        // less-than.
        QCOMPARE(r.sql, QStringLiteral("select * from [zhu] where [打印]='否' and ([报告时间] >= #2015-03-01# "
                                       "and [报告时间] < #2015-04-01#)"));
        QCOMPARE(fieldquery::buildSql({QStringLiteral("zhu"), {text("姓名", "a")}, Join::Or, true}).sql,
                 QStringLiteral("select * from [zhu] where [姓名] LIKE '%a%'"));
        // Traced: 5 stays, % becomes \%, _ becomes \_, * becomes %, and ? becomes _, all inside
        // the outer % pair, with backslash declared as the escape.
        QCOMPARE(fieldquery::buildSql({QStringLiteral("zhu"), {text("姓名", "5%_*?")}, Join::Or, true}).sql,
                 QStringLiteral("select * from [zhu] where [姓名] LIKE '%5\\%\\_%_%' ESCAPE '\\'"));
        // A name that cannot be bracketed is never written.
        QVERIFY(!fieldquery::buildSql({QStringLiteral("zhu"), {text("a]b", "x")}, Join::Or, false}).ok);
        // A ] in the table name is refused just as it is in a column name.
        QVERIFY(!fieldquery::buildSql({QStringLiteral("zhu]; drop table zhu"), {}, Join::Or, false}).ok);
    }

    // -999 marks "no value". The data shows rounding half to even (12.5→12, 13.5→14, -3.5→-4),
    // leading blanks skipped, trailing text ignored, no digits giving 0, and anything past
    // 2147483647 giving none.
    void integerValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");   // -999 for none
        QTest::newRow("12.5") << "12.5" << 12;
        QTest::newRow("13.5") << "13.5" << 14;
        QTest::newRow("7kg") << "7kg" << 7;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks first") << "  42" << 42;
        QTest::newRow("negative half") << "-3.5" << -4;
        QTest::newRow("32-bit top") << "2147483647" << 2147483647;
        QTest::newRow("past 32 bits") << "2147483648" << -999;
        QTest::newRow("99999999999") << "99999999999" << -999;
    }
    void integerValues()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        // v acts as an optional: value_or yields -999 only when it is empty, and no real expected
        // value uses -999.
        const auto v = fieldquery::integerValue(text);
        if (value == -999)
            QVERIFY(!v);
        else
            QCOMPARE(v.value_or(-999), value);
    }

    // The excluded columns have no row, and the row count is the table's columns minus those two.
    // The sort list has 标识号 before 检查号 and no 报告日期, starts with nothing selected, and OR is the
    // default join.
    void panelRowsAndSortList()
    {
        QComboBox sort;
        std::unique_ptr<FieldQueryPanel> p(makePanel(&sort));
        QCOMPARE(p->rowOf(QStringLiteral("报告日期")), -1);
        QCOMPARE(p->rowOf(QStringLiteral("标识号")), -1);
        QCOMPARE(p->c_field.first()->text(), QStringLiteral("检查号"));
        QCOMPARE(p->c_field.size(), db_table_columns(QStringLiteral("zhu"), g_db_connection()).size() - 2);
        // Sort entries in column order: 标识号 without a row, never 报告日期.
        QCOMPARE(sort.itemText(0), QStringLiteral("标识号"));
        QCOMPARE(sort.itemText(1), QStringLiteral("检查号"));
        QCOMPARE(sort.findText(QStringLiteral("报告日期")), -1);
        QCOMPARE(sort.currentIndex(), -1);
        // Also checks that the year list ends at the current year and that successive rows sit 24
        // pixels apart.
        QVERIFY(p->op_or->isChecked());
        // The year lists run up to this year.
        QCOMPARE(p->Combo1->itemText(p->Combo1->count() - 1), QString::number(QDate::currentDate().year()));
        // Rows laid out one under the other.
        QCOMPARE(p->c_field[1]->y() - p->c_field[0]->y(), 24);
    }

    // Pick lists come from GBK files named after the column, with entries on CRLF-separated lines
    // under set_info/bg_info/field_list. i runs 0–9, so 性别 gets 9 entries and 姓名 gets those 9 plus
    // 项9, making 10. The list height is 100 for 9 entries and 200 for 10.
    void pickListsAndDateFrame()
    {
        const QString folder = st->path(QStringLiteral("set_info/bg_info/field_list/"));
        QDir().mkpath(folder);
        QStringList nine, ten;
        for (int i = 0; i < 10; ++i)
            (i < 9 ? nine : ten) << QStringLiteral("项%1").arg(i);
        QVERIFY(writeGbkFile(folder + QStringLiteral("性别.flt"), nine.join(QStringLiteral("\r\n"))));
        QVERIFY(writeGbkFile(folder + QStringLiteral("姓名.flt"), (nine + ten).join(QStringLiteral("\r\n"))));

        std::unique_ptr<FieldQueryPanel> p(makePanel());
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        // Focuses a row's box and waits until the focus is really there. The pick list and the
        // date frame react to focus, and the later checks catch a wait that times out.
        const auto focus = [&](const QString &column) {
            QLineEdit *box = p->t_field[p->rowOf(column)];
            p->activateWindow();
            box->setFocus();
            (void)QTest::qWaitFor([box] { return box->hasFocus(); });
            return box;
        };
        focus(QStringLiteral("性别"));
        QVERIFY(!p->ls_list->isHidden());
        QCOMPARE(p->ls_list->count(), 9);
        QCOMPARE(p->ls_list->height(), 100);
        focus(QStringLiteral("姓名"));
        QCOMPARE(p->ls_list->count(), 10);
        QCOMPARE(p->ls_list->height(), 200);
        // A double click takes the entry into the box.
        p->ls_list->setCurrentRow(3);
        // The signal is emitted directly instead of simulating a mouse double click. Entry 3 is
        // 项3, which must land in the 姓名 box and close the list.
        Q_EMIT p->ls_list->itemDoubleClicked(p->ls_list->item(3));
        QCOMPARE(p->t_field[p->rowOf(QStringLiteral("姓名"))]->text(), QStringLiteral("项3"));
        QVERIFY(p->ls_list->isHidden());
        // No phrase file: no list.
        focus(QStringLiteral("住院号"));
        // 住院号 has no .flt file, so the list stays hidden.
        QVERIFY(p->ls_list->isHidden());

        // A date row opens the date frame on today; "OK" keeps the range in the box.
        QLineEdit *day = focus(QStringLiteral("报告时间"));
        // Focusing the date row shows the frame and hides the pick list, and the day combo opens
        // on today.
        QVERIFY(!p->fmrq->isHidden());
        QVERIFY(p->ls_list->isHidden());
        QCOMPARE(p->Combo3->currentText(), QString::number(QDate::currentDate().day()));
        // The year combos are edited as text, while month and day are picked. Command2 is OK,
        // which writes "从 first 到 last" into the box and keeps the end date in the tooltip.
        p->Combo1->setEditText(QStringLiteral("2015"));
        p->Combo2->setCurrentText(QStringLiteral("3"));
        p->Combo3->setCurrentText(QStringLiteral("1"));
        p->Combo4->setEditText(QStringLiteral("2015"));
        p->Combo5->setCurrentText(QStringLiteral("3"));
        p->Combo6->setCurrentText(QStringLiteral("31"));
        p->Command2->click();
        QVERIFY(p->fmrq->isHidden());
        QCOMPARE(day->text(), QStringLiteral("从 2015-3-1 到 2015-3-31"));
        QCOMPARE(day->toolTip(), QStringLiteral("2015-3-31"));

        // A day that does not exist is refused and the frame stays.
        focus(QStringLiteral("住院号"));
        focus(QStringLiteral("报告时间"));
        QVERIFY(!p->fmrq->isHidden());
        p->Combo1->setEditText(QStringLiteral("abc"));
        p->Command2->click();
        QCOMPARE(DialogSeam::messages().value(0), QStringLiteral("请正确选择日期！"));
        QVERIFY(!p->fmrq->isHidden());
        QCOMPARE(day->text(), QStringLiteral("从 2015-3-1 到 2015-3-31"));
    }

    // In a contained text Jet's * and ? are the wildcards; SQLite's % and _ and the escape
    // character are plain characters, which matched every row before.
    void fuzzyWildcards_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("percent") << "%" << "101";
        QTest::newRow("underscore") << "_" << "102";
        QTest::newRow("escape character") << "\\" << "103";
        QTest::newRow("star") << "a*b" << "102,103,104";
        QTest::newRow("question mark") << "a?b" << "102,103,104";
        QTest::newRow("plain") << "50%" << "101";
    }
    void fuzzyWildcards()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QSqlQuery q(g_db_connection());
        // Rows 101–104 are added for this case alone. The delete runs before QCOMPARE, so a failed
        // compare still leaves only the five seeded rows. Only 50% holds a literal %, and a_b, a\b
        // and axb each match a*b and a?b.
        QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号, 姓名) values (101, '50%'), (102, 'a_b'), "
                                      "(103, 'a\\b'), (104, 'axb')")));
        const fieldquery::Result r = fieldquery::buildSql({QStringLiteral("zhu"), {text("姓名", typed)}, Join::Or, true});
        const QString got = ids(r.sql);
        QVERIFY(q.exec(QStringLiteral("delete from zhu where 标识号 > 100")));
        QCOMPARE(got, found);
    }

    // A value the search cannot take is said as the operator's, not as a database error.
    void valuesTooLargeAreSaid()
    {
        // No columns are excluded here, so 标识号 has a row to type into.
        FieldQueryPanel::Config c;
        c.table = QStringLiteral("zhu");
        c.message = QStringLiteral("病例簿中查询数据库错误！");
        std::unique_ptr<FieldQueryPanel> p(new FieldQueryPanel(c));
        p->s_showfields();
        QSignalSpy spy(p.get(), &FieldQueryPanel::searchRequested);
        const int number = p->rowOf(QStringLiteral("标识号"));
        p->c_field[number]->setChecked(true);
        p->t_field[number]->setText(QStringLiteral("99999999999"));
        p->exbt_find->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("“标识号”中的数字太大，无法查询！")});
        // Unchecking the id row ensures the second click is refused only for the long name.
        p->c_field[number]->setChecked(false);

        DialogSeam::reset();
        const int name = p->rowOf(QStringLiteral("姓名"));
        p->c_field[name]->setChecked(true);
        p->t_field[name]->setText(QString(256 * 1024, QLatin1Char('x')));
        p->ck_mohu->setChecked(true);
        p->exbt_find->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("“姓名”中的查询内容太长！")});
        // Neither refusal emits searchRequested.
        QCOMPARE(spy.count(), 0);
    }

    void findAndClear()
    {
        std::unique_ptr<FieldQueryPanel> p(makePanel());
        QSignalSpy spy(p.get(), &FieldQueryPanel::searchRequested);
        // setDateRange keeps March 1–31 without typing. Combined with AND and 打印='否' (ids 2, 3,
        // 5), it leaves 2 and 5. The signal's first argument is the SQL.
        const int when = p->rowOf(QStringLiteral("报告时间"));
        const int printed = p->rowOf(QStringLiteral("打印"));
        p->setDateRange(when, QDate(2015, 3, 1), QDate(2015, 3, 31));
        p->c_field[when]->setChecked(true);
        p->c_field[printed]->setChecked(true);
        p->t_field[printed]->setText(QStringLiteral("否"));
        p->op_and->setChecked(true);
        p->exbt_find->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ids(spy.at(0).at(0).toString()), QStringLiteral("2,5"));

        // 清空 forgets the kept range too: the date row checked again with an empty box is
        // refused, not searched with the old range or widened to the whole table.
        p->exbt_clear->click();
        QVERIFY(!p->c_field[printed]->isChecked());
        QVERIFY(p->t_field[printed]->text().isEmpty());
        QVERIFY(p->t_field[when]->toolTip().isEmpty());
        p->c_field[when]->setChecked(true);
        p->exbt_find->click();
        // The count stays at 1 because the empty date row refuses, and the refusal shows the
        // configured message.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("病例簿中查询数据库错误！")});
    }

    // Uses the browser's own panel and sort combo. Fuzzy 张三 matches ids 1 (张三) and 4 (张三丰), so two
    // people are shown. manage_sql holds the statement without its ordering.
    void caseBrowserSearch()
    {
        w_manage *m = w_manage::instance();
        QVERIFY(m->queryPanel);
        FieldQueryPanel *p = m->queryPanel;
        const int name = p->rowOf(QStringLiteral("姓名"));
        QVERIFY(name >= 0);
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
        p->c_field[name]->setChecked(true);
        p->t_field[name]->setText(QStringLiteral("张三"));
        p->ck_mohu->setChecked(true);
        p->exbt_find->click();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
        QCOMPARE(m->manage_sql, QStringLiteral("select * from [zhu] where [姓名] LIKE '%张三%'"));
        // The re-sort runs the search again.
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("姓名")));
        QCOMPARE(m->query()->rowCount(), 2);
        m->exbt_showall->click();
        // Show-all returns to all five seeded rows.
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 5 人"));
        m->close();
    }
};

// QTEST_MAIN supplies main and the application object, and the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_MAIN(TestFieldQuery)
#include "tst_fieldquery.moc"
