// The row a save writes on every shape of zhu another program may leave: the save of a new
// examination, a re-save of the current one and the save of the opened one write their own
// row and leave every other row as it was, byte for byte; a clash, or a zhu whose rows the
// station cannot reach, is refused and said in Chinese, at the start too.
#include "common/stationfixture.h"
#include "common/zhushapes.h"
#include "model/examrecord.h"
#include "platform/db.h"
#include "platform/dialogs.h"

#include <QSqlQuery>
#include <QtTest>

using records::NamedText;
using records::RecordInput;

namespace {

void exec(const QString &sql)
{
    QSqlQuery q(g_db_connection());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

// The rows of number id, each as "姓名/检查所见".
QStringList rowsOf(int id)
{
    QSqlQuery q(g_db_connection());
    q.exec(QStringLiteral("SELECT 姓名, 检查所见 FROM zhu WHERE 标识号 = %1").arg(id));
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
    return out;
}

RecordInput input(int id, const QString &name, const QString &findings)
{
    RecordInput in;
    in.examId = QString::number(id);
    in.fields = {{QStringLiteral("姓名"), name}};
    in.bodies = {{QStringLiteral("检查所见"), findings}};
    in.printed = QStringLiteral("否");
    in.captured = QStringLiteral("否");
    in.now = QDateTime(QDate(2015, 3, 6), QTime(9, 0));
    return in;
}

const QString kNoRowId = QStringLiteral("表 zhu 的行没有本程序能找到的行号（它是 WITHOUT ROWID 表，或它的列占用了 rowid、_rowid_ 和 oid "
                                        "这三个名字），本程序不写入它的任何一行");

} // namespace

class TestRowAddress : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // Four examinations; the first with no findings, as a save of an empty body leaves it.
        for (int id = 1; id <= 4; ++id)
            exec(QStringLiteral("INSERT INTO zhu (标识号, 报告日期, 姓名, 检查所见, 打印, 采集) VALUES (%1, '2015-03-0%1 10:00:00', "
                                "'病人%1', %2, '否', '是')")
                     .arg(id)
                     .arg(id == 1 ? QStringLiteral("''") : QStringLiteral("'所见%1'").arg(id)));
    }
    void cleanup()
    {
        db_close();
        st.reset();
    }

    void savesReachTheirOwnRowOnly_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("save");   // new, re-save, opened
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("findings");   // null: none for a new one, 新所见 for the others
        for (const QString &shape : zhushapes::names()) {
            QTest::addRow("%s, new", qPrintable(shape)) << shape << "new" << 9 << QString();
            QTest::addRow("%s, re-save", qPrintable(shape)) << shape << "re-save" << 4 << QString();
            QTest::addRow("%s, re-save of the first", qPrintable(shape)) << shape << "re-save" << 1 << QString();
            QTest::addRow("%s, opened", qPrintable(shape)) << shape << "opened" << 1 << QString();
            QTest::addRow("%s, opened last", qPrintable(shape)) << shape << "opened" << 4 << QString();
            // The findings another examination holds.
            QTest::addRow("%s, re-save meeting another", qPrintable(shape)) << shape << "re-save" << 4 << QStringLiteral("所见2");
            QTest::addRow("%s, opened meeting another", qPrintable(shape)) << shape << "opened" << 4 << QStringLiteral("所见3");
        }
    }
    void savesReachTheirOwnRowOnly()
    {
        QFETCH(QString, shape);
        QFETCH(QString, save);
        QFETCH(int, id);
        QFETCH(QString, findings);
        QString error;
        QVERIFY2(zhushapes::reshape(g_db_connection(), shape, &error), qPrintable(error));
        // The start meets the shape as a run would.
        db_close();
        DialogSeam::reset();
        QVERIFY(db_open());
        const bool addressable = zhushapes::addressable(shape);
        QCOMPARE(DialogSeam::messages(),
                 addressable ? QStringList()
                             : QStringList{QStringLiteral("数据库文件 kv.mdb 中，%1：检查和病人信息都无法保存到数据库，病例簿中也不能删除病历。"
                                                          "请让管理员改回表 zhu 的结构，然后重新启动本程序。").arg(kNoRowId)});
        const QStringList others = zhushapes::rowsBut(g_db_connection(), id);
        const QStringList before = rowsOf(id);
        QCOMPARE(others.size(), id == 9 ? 4 : 3);

        // A new examination with no findings meets the first one's on the unique column.
        if (findings.isNull())
            findings = save == QLatin1String("new") ? QString() : QStringLiteral("新所见");
        RecordInput in = input(id, QStringLiteral("新名字"), findings);
        in.firstSave = save == QLatin1String("new");
        in.opened = save == QLatin1String("opened");
        const records::SaveOutcome out = in.opened ? records::updateOpenedRecord(in) : records::insertCurrentRecord(in);
        const bool clash = shape == QLatin1String("unique replace") && (save == QLatin1String("new") || findings.startsWith(QStringLiteral("所见")));

        QCOMPARE(zhushapes::rowsBut(g_db_connection(), id), others);
        if (!addressable || clash) {
            QVERIFY(!out.ok);
            QCOMPARE(out.error, addressable ? QStringLiteral("与表中已有的内容或表的约束冲突（UNIQUE constraint failed: zhu.检查所见）") : kNoRowId);
            QCOMPARE(rowsOf(id), before);
            return;
        }
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(rowsOf(id), QStringList{QStringLiteral("新名字/") + in.bodies[0].text});
    }

    // An empty name (a field written as Null) on a column another program declared NOT NULL:
    // stored as SQLite stores it for any program (the column's own REPLACE gives its default,
    // else refused), and never at the cost of another row that the default meets on a unique key.
    void emptyFieldOnANotNullColumn_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("stored");   // quote(姓名) of the saved row; empty: refused
        QTest::addColumn<QString>("error");
        const QString notNull = QStringLiteral("与表中已有的内容或表的约束冲突（NOT NULL constraint failed: zhu.姓名）");
        for (const char *save : {"new", "re-save", "opened"}) {
            QTest::addRow("%s, replace with its default", save) << "NOT NULL ON CONFLICT REPLACE DEFAULT ''" << "''" << QString();
            QTest::addRow("%s, replace with a default text", save) << "NOT NULL ON CONFLICT REPLACE DEFAULT '未填'" << "'未填'" << QString();
            QTest::addRow("%s, the default meets another row on a unique replace", save)
                << "NOT NULL ON CONFLICT REPLACE DEFAULT '病人3' UNIQUE ON CONFLICT REPLACE" << QString()
                << QStringLiteral("与表中已有的内容或表的约束冲突（UNIQUE constraint failed: zhu.姓名）");
            QTest::addRow("%s, replace without a default", save) << "NOT NULL ON CONFLICT REPLACE" << QString() << notNull;
            QTest::addRow("%s, abort with a default", save) << "NOT NULL DEFAULT ''" << QString() << notNull;
        }
    }
    void emptyFieldOnANotNullColumn()
    {
        QFETCH(QString, declared);
        QFETCH(QString, stored);
        QFETCH(QString, error);
        const QString save = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(','), 0, 0);
        QString why;
        QVERIFY2(zhushapes::remake(g_db_connection(), [&](QString &sql) { sql.replace(QStringLiteral("姓名 VARCHAR(50)"), QStringLiteral("姓名 VARCHAR(50) ") + declared); },
                                   &why),
                 qPrintable(why));
        db_close();
        QVERIFY(db_open());
        const int id = save == QLatin1String("new") ? 9 : 2;
        const QStringList others = zhushapes::rowsBut(g_db_connection(), id);
        const QStringList before = zhushapes::rowsBut(g_db_connection(), -1);
        RecordInput in = input(id, QString(), QStringLiteral("新所见"));
        in.firstSave = save == QLatin1String("new");
        in.opened = save == QLatin1String("opened");
        const records::SaveOutcome out = in.opened ? records::updateOpenedRecord(in) : records::insertCurrentRecord(in);
        if (stored.isEmpty()) {
            QVERIFY(!out.ok);
            QCOMPARE(out.error, error);
            QCOMPARE(zhushapes::rowsBut(g_db_connection(), -1), before);
            return;
        }
        QVERIFY2(out.ok, qPrintable(out.error));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), id), others);
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("SELECT quote(姓名), 检查所见 FROM zhu WHERE 标识号 = %1").arg(id)));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        QCOMPARE(rows, QStringList{stored + QStringLiteral("/新所见")});
    }

    // A save's own row is reached by its number even where another program's trigger keeps the
    // statement from writing it: nothing is taken as saved that was not.
    void aSaveNoRowTookIsRefused()
    {
        exec(QStringLiteral("CREATE TRIGGER other_ignores BEFORE INSERT ON zhu WHEN NEW.姓名 = '拦下' BEGIN SELECT RAISE(IGNORE); END"));
        exec(QStringLiteral("CREATE TRIGGER other_keeps BEFORE UPDATE ON zhu WHEN NEW.姓名 = '拦下' BEGIN SELECT RAISE(IGNORE); END"));
        const QStringList all = zhushapes::rowsBut(g_db_connection(), -1);
        for (const bool opened : {false, true}) {
            RecordInput in = input(opened ? 2 : 9, QStringLiteral("拦下"), QStringLiteral("x"));
            in.firstSave = !opened;
            in.opened = opened;
            const records::SaveOutcome out = opened ? records::updateOpenedRecord(in) : records::insertCurrentRecord(in);
            QVERIFY(!out.ok);
            QCOMPARE(out.error, QStringLiteral("表 zhu 中要写的一行已经不在了，或被另一个程序的触发器拦下：什么都没有写入"));
            QCOMPARE(zhushapes::rowsBut(g_db_connection(), -1), all);
        }
    }

    // Another program's trigger that takes back the whole transaction (RAISE(ROLLBACK)) once the
    // default a column's own REPLACE gives an empty name is written: the save is refused in the
    // trigger's words, not as the Null the column refused first, and every row stays as it was.
    void aTriggersRollbackOfTheDefaultIsSaid()
    {
        QString why;
        QVERIFY2(zhushapes::remake(g_db_connection(),
                                   [](QString &sql) {
                                       sql.replace(QStringLiteral("姓名 VARCHAR(50)"),
                                                   QStringLiteral("姓名 VARCHAR(50) NOT NULL ON CONFLICT REPLACE DEFAULT '未填'"));
                                   },
                                   &why),
                 qPrintable(why));
        db_close();
        QVERIFY(db_open());
        for (const char *event : {"INSERT", "UPDATE"})
            exec(QStringLiteral("CREATE TRIGGER other_rolls_back_%1 AFTER %1 ON zhu WHEN NEW.姓名 = '未填' "
                                "BEGIN SELECT RAISE(ROLLBACK, '姓名未填的检查不收'); END")
                     .arg(QLatin1String(event)));
        const QStringList all = zhushapes::rowsBut(g_db_connection(), -1);
        for (const bool opened : {false, true}) {
            RecordInput in = input(opened ? 2 : 9, QString(), QStringLiteral("新所见"));
            in.firstSave = !opened;
            in.opened = opened;
            const records::SaveOutcome out = opened ? records::updateOpenedRecord(in) : records::insertCurrentRecord(in);
            QVERIFY(!out.ok);
            QCOMPARE(out.error, QStringLiteral("与表中已有的内容或表的约束冲突（姓名未填的检查不收）"));
            QCOMPARE(zhushapes::rowsBut(g_db_connection(), -1), all);
        }
    }
};

QTEST_MAIN(TestRowAddress)
#include "tst_rowaddress.moc"
