// The case browser's actions on stored examinations: deletion with its guards and snapshot,
// the export table and the export program, the Excel workbook read back from its sheet XML,
// a saved report printed to PDF with no window shown, the batch print and the buttons that
// wait for windows of later work.
#include "cases/caseactions.h"
#include "cases/casehooks.h"
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "common/zhushapes.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "printing/w_prints.h"
#include "model/reportlayout.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
const QString kNoRight = QStringLiteral(
    "很抱歉，您没有权限执行本操作，如需要执行本操作，请使用[管理员]登录，到“用户设置”里开放相应权限即可！");
const QString kAsk = QStringLiteral("该操作将会删除选中病人的信息，请仔细审核确认无误！您确实要继续吗？");

void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A saved report of one page: a caption, a record field with its value and a body.
void saveReport(const QString &folder, const QString &templ, const QByteArray &marker)
{
    writeText(folder + templ + QStringLiteral("_report.ini"),
              "[label]\r\nCount=1\r\nNAME1=REPORT-" + marker + "\r\nLEFT1=100\r\nTOP1=20\r\n"
              "[field]\r\nCount=1\r\nNAME1=ID\r\nLEFT1=60\r\nTOP1=80\r\nWIDTH1=300\r\nfieldvalue1=FIELD-" + marker + "\r\n"
              "[text]\r\nCount=1\r\nLEFT1=60\r\nTOP1=200\r\nWIDTH1=600\r\nHEIGHT1=300\r\n"
              "[ico]\r\nvisible=False\r\n[hint]\r\nvisible=False\r\n");
    writeText(folder + templ + QStringLiteral("diagnose0.rtf"), "{\\rtf1\\ansi BODY-" + marker + "\\par}");
}

QByteArray unzip(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    if (!p.waitForFinished(30000))
        return {};
    return p.readAllStandardOutput();
}

bool anyWindowShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}
} // namespace

class TestCaseActions : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QTemporaryDir out;

    void insert(int id, const QString &date, const QString &name)
    {
        QSqlQuery q(g_db_connection());
        q.prepare(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名, 打印, 费用) values (?, ?, ?, '否', ?)"));
        q.addBindValue(id);
        q.addBindValue(date);
        q.addBindValue(name);
        q.addBindValue(id * 10.5);
        QVERIFY(q.exec());
    }
    int count(const QString &where, const QSqlDatabase &db = g_db_connection())
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select count(*) from zhu where ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // Statements another program runs on kv.mdb through a connection of its own.
    bool asAnotherProgram(const QStringList &statements)
    {
        bool ok = false;
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("another program"));
            other.setDatabaseName(st->path(QStringLiteral("kv.mdb")));
            QString error;
            ok = other.open() && zhushapes::run(other, statements, &error);
            if (!ok)
                qWarning().noquote() << error << other.lastError().text();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("another program"));
        return ok;
    }
    QString examFolder(int id) { return st->path(QStringLiteral("2015-3/%1/").arg(id)); }
    w_manage *browser()
    {
        w_manage *m = w_manage::instance();
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
        m->exbt_showall->click();
        return m;
    }
    // The 姓名 of the rows the browser's list shows, in its order.
    static QStringList shownNames(w_manage *m)
    {
        PagedQueryModel *model = m->query();
        const int col = model->fieldIndex(QStringLiteral("姓名"));
        QStringList names;
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->rowValues(r).value(col).toString();
        return names;
    }
    // What save/ holds (a copy left there of a deletion that never was, among others).
    QStringList saved() const
    {
        return QDir(st->path(QStringLiteral("save"))).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The row the browser highlights: its 标识号 and the 姓名 the grid shows; "none" without one.
    static QString highlighted(w_manage *m)
    {
        const QModelIndex cur = m->dgd_currday->currentIndex();
        if (!cur.isValid())
            return QStringLiteral("none");
        PagedQueryModel *model = m->query();
        const auto shown = [&](const QString &column) {
            return model->data(model->index(cur.row(), model->fieldIndex(column)), Qt::DisplayRole).toString();
        };
        return shown(QStringLiteral("标识号")) + QLatin1Char(' ') + shown(QStringLiteral("姓名"));
    }
    bool select(w_manage *m, int id)
    {
        PagedQueryModel *model = m->query();
        const int col = model->fieldIndex(QStringLiteral("标识号"));
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->rowValues(r).value(col).toInt() == id) {
                m->dgd_currday->setCurrentIndex(model->index(r, 0));
                return true;
            }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        // The station's printer writes PDFs: one file of its own per printout under print/.
        qputenv("ES_PRINT_PDF", QFile::encodeName(out.filePath(QStringLiteral("first.pdf"))));
        QCOMPARE(reportPrinter()->outputFormat(), QPrinter::PdfFormat);
        qunsetenv("ES_PRINT_PDF");
        registerFontSubstitutions();
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        DialogSeam::reset();
        QVERIFY(ini_write(QStringLiteral("tm"), QStringLiteral("value"), QStringLiteral("-1"), st->setIni()));
        for (int id = 1; id <= 3; ++id)
            insert(id, QStringLiteral("2015-03-0%1 10:00:00").arg(id), QStringLiteral("病人%1").arg(id));
        AppState &s = appState();
        placeNumber(currentDocument(), QStringLiteral("900"));
        openedDocument().id().clear();
        reportInFront().setOpened(false);
        s.g_right_delete = true;
        s.g_report_time_is_print_time = false;
    }
    void cleanup()
    {
        if (w_manage *m = w_manage::loaded())
            delete m;
        cases::caseHooks() = cases::CaseHooks();
        db_close();
        resetAppState();
        st.reset();
    }

    void deletionGuards_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("curId");
        QTest::addColumn<QString>("openId");
        QTest::addColumn<bool>("openedShown");
        QTest::addColumn<QString>("message");   // "" : asked and deleted
        QTest::newRow("no right") << false << "900" << "" << false << kNoRight;
        QTest::newRow("current examination while the current report is shown")
            << true << "2" << "" << false << "不能删除当前正在输入的报告!";
        QTest::newRow("current examination while the opened report is shown") << true << "2" << "5" << true << "";
        QTest::newRow("opened examination while it is shown")
            << true << "900" << "0002" << true << "不能删除,因为该条记录的报告正在修改中...";
        QTest::newRow("opened examination while the current report is shown") << true << "900" << "2" << false << "";
    }
    void deletionGuards()
    {
        QFETCH(bool, right);
        QFETCH(QString, curId);
        QFETCH(QString, openId);
        QFETCH(bool, openedShown);
        QFETCH(QString, message);
        AppState &s = appState();
        s.g_right_delete = right;
        placeNumber(currentDocument(), curId);
        placeNumber(openedDocument(), openId);
        reportInFront().setOpened(openedShown);
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        m->exbt_del->click();
        if (message.isEmpty()) {
            QCOMPARE(DialogSeam::messages(), QStringList{kAsk});
            QCOMPARE(count(QStringLiteral("标识号=2")), 0);
            QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
        } else {
            QCOMPARE(DialogSeam::messages(), QStringList{message});
            QCOMPARE(count(QStringLiteral("标识号=2")), 1);
        }
    }

    void deletionSnapshot()
    {
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        DialogSeam::queueAnswer(ID_NO);
        m->exbt_del->click();
        QCOMPARE(count(QStringLiteral("标识号=2")), 1);
        QVERIFY(!QFileInfo::exists(st->path(QStringLiteral("save"))) || QDir(st->path(QStringLiteral("save"))).isEmpty());

        for (int i = 0; i < 2; ++i)
            insert(2, QStringLiteral("2015-03-02 10:00:00"), QStringLiteral("病人2"));
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QString base = day + QStringLiteral("删除“标识号”为 2 的记录");
        for (const QString &suffix : {QString(), QStringLiteral("2"), QStringLiteral("23")}) {
            m->exbt_showall->click();
            QVERIFY(select(m, 2));
            const int before = count(QStringLiteral("标识号=2"));
            m->exbt_del->click();
            // One row deleted, the rest kept; the snapshot holds the database before it.
            QCOMPARE(count(QStringLiteral("标识号=2")), before - 1);
            const QString snap = st->path(QStringLiteral("save/") + base + suffix + QStringLiteral(".mdb"));
            QVERIFY2(QFileInfo::exists(snap), qPrintable(snap));
            QSqlDatabase copy = db_open_named(QStringLiteral("snapshot"), snap);
            QCOMPARE(count(QStringLiteral("标识号=2"), copy), before);
            copy = QSqlDatabase();
            db_close_named(QStringLiteral("snapshot"));
        }
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
    }

    void snapshotNames()
    {
        QVector<FieldInfo> f(2);
        f[0] = {QStringLiteral("报告日期"), QStringLiteral("DATETIME"), FieldKind::Date};
        f[1] = {QStringLiteral("姓名"), QStringLiteral("VARCHAR(50)"), FieldKind::Text};
        const QString dir = st->path(QStringLiteral("names/"));
        // The first column that is not a date; a value that would leave the folder is made safe.
        QCOMPARE(caseactions::snapshotName(QDate(2015, 3, 4), f, {QVariant(), QStringLiteral("../a/b")}, dir),
                 QStringLiteral("2015-03-04删除“姓名”为 __/a_b 的记录.mdb").replace(QLatin1Char('/'), QLatin1Char('_')));
        QCOMPARE(caseactions::snapshotName(QDate(2015, 3, 4), f, {QVariant(), QVariant()}, dir),
                 QStringLiteral("2015-03-04删除“姓名”为  的记录.mdb"));
        const QString longName = caseactions::snapshotName(QDate(2015, 3, 4), f, {QVariant(), QString(400, QChar(0x5F20))}, dir);
        QVERIFY(QFile::encodeName(longName).size() < 255);
    }

    // On every shape of zhu another program may leave, the browser lists every row and its delete
    // removes the selected examination's row alone, or is refused and said in Chinese with
    // every row kept.
    void deleteReachesItsRowOnly_data()
    {
        QTest::addColumn<QString>("shape");
        for (const QString &shape : zhushapes::names())
            QTest::newRow(qPrintable(shape)) << shape;
    }
    void deleteReachesItsRowOnly()
    {
        QFETCH(QString, shape);
        QString error;
        QVERIFY2(zhushapes::reshape(g_db_connection(), shape, &error), qPrintable(error));
        db_close();
        QVERIFY(db_open());
        DialogSeam::reset();
        const QStringList others = zhushapes::rowsBut(g_db_connection(), 2);
        QCOMPARE(others.size(), 2);
        w_manage *m = browser();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
        QVERIFY(select(m, 2));
        QCOMPARE(m->selectedExam.id, QStringLiteral("2"));
        m->exbt_del->click();
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), 2), others);
        if (zhushapes::addressable(shape)) {
            QCOMPARE(DialogSeam::messages(), QStringList{kAsk});
            QCOMPARE(count(QStringLiteral("标识号=2")), 0);
            QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
        } else {
            QCOMPARE(DialogSeam::messages(), (QStringList{kAsk, QStringLiteral("病历没有删除：") + db_no_row_id_text(QStringLiteral("zhu"))}));
            QCOMPARE(count(QStringLiteral("标识号=2")), 1);
            QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
            QCOMPARE(saved(), QStringList());
        }
    }

    // Two rows alike in every value are two examinations: one goes, the other stays.
    void deleteOfOneOfTwoRowsAlike()
    {
        insert(2, QStringLiteral("2015-03-02 10:00:00"), QStringLiteral("病人2"));
        QString error;
        QVERIFY2(zhushapes::reshape(g_db_connection(), QStringLiteral("rowid column with a default"), &error), qPrintable(error));
        const QVector<FieldInfo> fields = db_table_columns(QStringLiteral("zhu"), g_db_connection());
        QVector<QVariant> values;
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM zhu WHERE 标识号 = 2 LIMIT 1")) && q.next());
        for (int i = 0; i < fields.size(); ++i)
            values << q.value(i);
        q.finish();
        QVERIFY2(caseactions::deleteRow(g_db_connection(), QStringLiteral("zhu"), fields, values, &error), qPrintable(error));
        QCOMPARE(count(QStringLiteral("标识号=2")), 1);
        QCOMPARE(count(QStringLiteral("1")), 3);
    }

    // What the database refuses in a delete is said in its own reason, whether it refuses the
    // statement before it runs (another program's trigger naming a table that is not there) or
    // while it runs (a trigger that refuses it); every row stays as it was.
    void deleteRefusalSaysTheDatabasesReason_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused before it runs")
            << "CREATE TRIGGER t AFTER DELETE ON zhu BEGIN DELETE FROM nosuchtable; END"
            << "数据库拒绝了删除（no such table: main.nosuchtable）";
        QTest::newRow("refused while it runs")
            << "CREATE TRIGGER t BEFORE DELETE ON zhu BEGIN SELECT RAISE(ABORT, '不许删除'); END"
            << "数据库拒绝了删除（与表中已有的内容或表的约束冲突（不许删除））";
    }
    void deleteRefusalSaysTheDatabasesReason()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, reason);
        QVERIFY(asAnotherProgram({trigger}));
        const QStringList rows = zhushapes::rowsBut(g_db_connection(), 0);
        QCOMPARE(rows.size(), 3);
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        m->exbt_del->click();
        QCOMPARE(DialogSeam::messages(), (QStringList{kAsk, QStringLiteral("病历没有删除：") + reason}));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), 0), rows);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
        QCOMPARE(shownNames(m), (QStringList{QStringLiteral("病人1"), QStringLiteral("病人2"), QStringLiteral("病人3")}));
        // The list read again stays on the operator's examination, not the last one.
        QCOMPARE(highlighted(m), QStringLiteral("2 病人2"));
        QCOMPARE(m->selectedExam.id, QStringLiteral("2"));
        // Nothing was deleted: no copy in save/ tells of a deletion.
        QCOMPARE(saved(), QStringList());
    }

    // The row the browser shows, removed or changed by another program meanwhile: the delete
    // says it is no longer there and removes nothing, the changed row least of all; the list
    // then shows what zhu holds, and save/ keeps no copy of a deletion that never was.
    void deleteOfARowGoneMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("highlighted");   // after the list is read again
        QTest::newRow("removed") << "DELETE FROM zhu WHERE 标识号 = 2" << QStringList{QStringLiteral("病人1"), QStringLiteral("病人3")}
                                 << "共有 2 人" << "none";
        QTest::newRow("changed") << "UPDATE zhu SET 姓名 = '改过的名字' WHERE 标识号 = 2"
                                 << QStringList{QStringLiteral("病人1"), QStringLiteral("改过的名字"), QStringLiteral("病人3")}
                                 << "共有 3 人" << "2 改过的名字";
    }
    void deleteOfARowGoneMeanwhile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, shown);
        QFETCH(QString, caption);
        QFETCH(QString, highlighted);
        writeText(examFolder(2) + QStringLiteral("avi/0.avi"), "clip");
        QString played;
        cases::caseHooks().playClip = [&played](const QString &f, QWidget *) { played = f; };
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        QCOMPARE(m->File1->count(), 1);
        Q_EMIT m->File1->itemClicked(m->File1->item(0));
        QVERIFY(asAnotherProgram({meanwhile}));
        const QStringList rows = zhushapes::rowsBut(g_db_connection(), 0);
        m->exbt_del->click();
        QCOMPARE(DialogSeam::messages(),
                 (QStringList{kAsk, QStringLiteral("病历没有删除：它已经不在表 zhu 中了（可能已被另一个程序删除或改动）")}));
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), 0), rows);
        QCOMPARE(shownNames(m), shown);
        QCOMPARE(m->lb_ren->text(), caption);
        QCOMPARE(saved(), QStringList());
        // No other patient's row takes the place of one gone: a second 删除 at once asks
        // nothing and deletes nothing, and no report or still of another row is listed.
        QCOMPARE(TestCaseActions::highlighted(m), highlighted);
        if (highlighted != QLatin1String("none"))
            return;
        QCOMPARE(m->ls_rpt->count(), 0);
        DialogSeam::reset();
        m->exbt_del->click();
        m->exbt_play->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("请选择要播放的文件！")});
        QCOMPARE(played, QString());
        QCOMPARE(zhushapes::rowsBut(g_db_connection(), 0), rows);
        QCOMPARE(saved(), QStringList());
    }

    // The list read again as a save reads it, with rows gained or lost before the operator's:
    // the examination highlighted stays highlighted where it now lies.
    void listReadAgainKeepsTheRowWhereverItMoved_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a row came before it")
            << "INSERT INTO zhu (标识号, 报告日期, 姓名, 打印) VALUES (0, '2015-03-01 09:00:00', '病人0', '否')"
            << QStringList{QStringLiteral("病人0"), QStringLiteral("病人1"), QStringLiteral("病人2"), QStringLiteral("病人3")};
        QTest::newRow("a row before it went") << "DELETE FROM zhu WHERE 标识号 = 1"
                                              << QStringList{QStringLiteral("病人2"), QStringLiteral("病人3")};
    }
    void listReadAgainKeepsTheRowWhereverItMoved()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, shown);
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        QVERIFY(asAnotherProgram({meanwhile}));
        m->ref_data();
        QCOMPARE(shownNames(m), shown);
        QCOMPARE(highlighted(m), QStringLiteral("2 病人2"));
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // The list cannot be read again (another program holds kv.mdb locked): that is said, and the
    // grid keeps its rows, its count and the operator's row.
    void listThatCannotBeReadAgain()
    {
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        const QString lockName = QStringLiteral("locking program");
        {
            QSqlDatabase lockDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), lockName);
            lockDb.setDatabaseName(st->dbPath());
            QSqlQuery lock(lockDb);
            QVERIFY(lockDb.open() && lock.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"))
                    && lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))
                    && lock.exec(QStringLiteral("UPDATE zhu SET 姓名 = 姓名 WHERE 标识号 = 1")));
        }
        DialogSeam::reset();
        m->ref_data();
        const QStringList said = DialogSeam::messages();
        {
            QSqlDatabase lockDb = QSqlDatabase::database(lockName);
            QSqlQuery(lockDb).exec(QStringLiteral("ROLLBACK"));
            lockDb.close();
        }
        QSqlDatabase::removeDatabase(lockName);
        QCOMPARE(said, QStringList{QStringLiteral("病例簿中查询数据库错误！\n列表没有能重新读取：数据库文件 kv.mdb 正被另一个程序使用"
                                                  "（database is locked）。列表中仍是上次读取的病历。")});
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
        QCOMPARE(shownNames(m), (QStringList{QStringLiteral("病人1"), QStringLiteral("病人2"), QStringLiteral("病人3")}));
        QCOMPARE(highlighted(m), QStringLiteral("2 病人2"));
    }

    void failedSnapshotKeepsTheRow()
    {
        // save/ cannot be made: the copy fails, is said, and nothing is deleted.
        writeText(st->path(QStringLiteral("save")), "not a folder");
        w_manage *m = browser();
        QVERIFY(select(m, 3));
        m->exbt_del->click();
        QCOMPARE(DialogSeam::messages().size(), 2);
        QVERIFY(DialogSeam::messages().at(1).startsWith(QStringLiteral("系统自动备份没有完成！")));
        QCOMPARE(count(QStringLiteral("标识号=3")), 1);
    }

    void exportTable()
    {
        w_manage *m = browser();
        m->manage_sql = QStringLiteral("select * from zhu where 标识号 >= 2");
        m->exbt_out->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("检索不到备份程序")});
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("select 标识号 from beifen order by 标识号")));
        QStringList ids;
        while (q.next())
            ids << q.value(0).toString();
        QCOMPARE(ids, (QStringList{"2", "3"}));
        // zhu's columns with their declared types.
        const auto zhu = db_table_columns(QStringLiteral("zhu"), g_db_connection());
        const auto beifen = db_table_columns(QStringLiteral("beifen"), g_db_connection());
        QCOMPARE(beifen.size(), zhu.size());
        for (int i = 0; i < zhu.size(); ++i)
            QCOMPARE(beifen[i].declaredType, zhu[i].declaredType);

        // Made anew at every export; the program named in the settings is started.
        const QString marker = st->path(QStringLiteral("exported"));
        writeText(st->path(QStringLiteral("tools/export.sh")), "#!/bin/sh\ntouch exported\n");
        QFile::setPermissions(st->path(QStringLiteral("tools/export.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(ini_write(QStringLiteral("saveout"), QStringLiteral("value"), QStringLiteral("tools/export.sh"), st->setIni()));
        DialogSeam::reset();
        m->manage_sql = QStringLiteral("select * from zhu where 标识号 = 1");
        m->exbt_out->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(q.exec(QStringLiteral("select count(*) from beifen")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QTRY_VERIFY(QFileInfo::exists(marker));

        // A query that cannot make the table leaves the last one as it was.
        m->manage_sql = QStringLiteral("select * from zhu where nosuchcolumn = 1");
        DialogSeam::reset();
        m->save_out();
        QCOMPARE(DialogSeam::messages().value(0), QStringLiteral("病例簿中查询数据库错误！"));
        QVERIFY(q.exec(QStringLiteral("select count(*) from beifen")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void excel()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        w_manage *m = browser();
        const QString file = out.filePath(QStringLiteral("cases.xlsx"));
        DialogSeam::queueText(file);
        m->ExBtn1->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("Excel数据导出成功!")});
        const QString sheet = QString::fromUtf8(unzip(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY2(!sheet.isEmpty(), "no first worksheet");
        // Row 1 the column names, then the rows in the grid's order.
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"A1\" t=\"inlineStr\"><is><t>标识号</t></is></c>")));
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"D4\" t=\"inlineStr\"><is><t>病人3</t></is></c>")));
        // Numbers as numbers, dates as date cells (a serial day number with a date style).
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"A2\"><v>1</v></c>")));
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"W3\"><v>21</v></c>")));
        QRegularExpression dateCell(QStringLiteral("<c r=\"B2\" s=\"\\d+\"><v>42064\\.41666"));
        QVERIFY2(sheet.contains(dateCell), qPrintable(sheet.left(2000)));
        // Null leaves the cell empty.
        QVERIFY(!sheet.contains(QStringLiteral("r=\"C2\"")));

        // A cancelled dialog exports nothing; an empty query says so and writes nothing.
        DialogSeam::reset();
        m->ExBtn1->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("Excel数据未完成导出!")});
        DialogSeam::reset();
        m->manage_sql = QStringLiteral("select * from zhu where 标识号 = 99");
        m->ref_data();
        const QString none = out.filePath(QStringLiteral("none.xlsx"));
        DialogSeam::queueText(none);
        m->ExBtn1->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("没有可导出的病历，未生成Excel文件！")});
        QVERIFY(!QFileInfo::exists(none));
    }

    // A date goes out as a date cell from the first day Excel shows on; an earlier one (the
    // database's zero date among them) as the text the database holds.
    void excelDates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cell");   // what follows <c r="B2"
        const QString dateCell = QStringLiteral(" s=\"\\d+\"><v>");
        auto text = [](const QString &t) {
            return QStringLiteral(" t=\"inlineStr\"><is><t>") + t + QStringLiteral("</t></is></c>");
        };
        QTest::newRow("date and time") << "2015-03-01 10:00:00" << dateCell + "42064\\.41666";
        QTest::newRow("first day") << "1900-01-01 00:00:00" << dateCell + "1</v>";
        QTest::newRow("after the false leap day") << "1900-03-01 00:00:00" << dateCell + "61</v>";
        QTest::newRow("zero date") << "1899-12-30 00:00:00" << text("1899-12-30 00:00:00");
        QTest::newRow("zero date's time") << "1899-12-30 10:15:00" << text("1899-12-30 10:15:00");
        QTest::newRow("the day before") << "1899-12-31 00:00:00" << text("1899-12-31 00:00:00");
        QTest::newRow("year 1") << "0001-01-01 00:00:00" << text("0001-01-01 00:00:00");
    }
    void excelDates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, cell);
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        QSqlQuery q(g_db_connection());
        q.prepare(QStringLiteral("update zhu set 报告日期 = ? where 标识号 = 1"));
        q.addBindValue(stored);
        QVERIFY(q.exec());
        const QString file = out.filePath(QStringLiteral("dates.xlsx"));
        QString error;
        QCOMPARE(caseactions::writeExcel(file, g_db_connection(), QStringLiteral("select 标识号, 报告日期 from zhu where 标识号 = 1"),
                                         &error),
                 caseactions::ExcelResult::Written);
        const QString sheet = QString::fromUtf8(unzip(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B2\"") + cell)), qPrintable(sheet.right(400)));
    }

    // A number goes out as a number cell; an infinite one (a REAL column can hold it when another
    // program wrote it) as its text, never as a number Excel cannot read.
    void excelNumbers_data()
    {
        QTest::addColumn<QString>("stored");   // an SQL literal
        QTest::addColumn<QString>("cell");     // what follows <c r="B2"
        QTest::newRow("finite") << "2.5" << "><v>2\\.5</v>";
        QTest::newRow("infinite") << "9e999" << " t=\"inlineStr\"><is><t>inf</t>";
        QTest::newRow("minus infinite") << "-9e999" << " t=\"inlineStr\"><is><t>-inf</t>";
    }
    void excelNumbers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, cell);
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("update zhu set 费用 = %1 where 标识号 = 1").arg(stored)));
        const QString file = out.filePath(QStringLiteral("numbers.xlsx"));
        QString error;
        QCOMPARE(caseactions::writeExcel(file, g_db_connection(), QStringLiteral("select 标识号, 费用 from zhu where 标识号 = 1"),
                                         &error),
                 caseactions::ExcelResult::Written);
        const QString sheet = QString::fromUtf8(unzip(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<c r=\"B2\"") + cell)), qPrintable(sheet.right(400)));
    }

    void savedReportPrintsWithNoWindow()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        saveReport(examFolder(1), QStringLiteral("常规"), "A1");
        // A printout of the report window chose B5 earlier in the run: a saved report is printed
        // on the printer's own paper all the same.
        const QSizeF own = reportPrinter()->pageLayout().fullRect(QPageLayout::Point).size();
        reportPrinter()->setPageSize(QPageSize(QPageSize::JisB5));
        const PrintOutcome done = w_prints::printSavedReport(examFolder(1), QStringLiteral("常规"), QStringLiteral("1"));
        QVERIFY2(done.ok, qPrintable(done.error));
        QVERIFY(!anyWindowShown());
        const auto sizes = pdftools::pageSizes(done.pdfFile);
        QCOMPARE(sizes.size(), 1);
        QVERIFY2(qAbs(sizes[0].width() - own.width()) < 1 && qAbs(sizes[0].height() - own.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(sizes[0].width()).arg(sizes[0].height())));
        QStringList words;
        for (const auto &w : pdftools::words(done.pdfFile))
            words << w.text;
        QVERIFY2(words.contains(QStringLiteral("REPORT-A1")), qPrintable(words.join(' ')));
        QVERIFY(words.contains(QStringLiteral("FIELD-A1")));
        QVERIFY(words.contains(QStringLiteral("BODY-A1")));

        // The next report starts from the design: nothing of the first one is printed.
        writeText(examFolder(2) + QStringLiteral("空_report.ini"), "[ico]\r\nvisible=False\r\n[hint]\r\nvisible=False\r\n");
        const PrintOutcome second = w_prints::printSavedReport(examFolder(2), QStringLiteral("空"), QStringLiteral("2"));
        QVERIFY2(second.ok, qPrintable(second.error));
        for (const auto &w : pdftools::words(second.pdfFile))
            QVERIFY2(!w.text.contains(QStringLiteral("A1")), qPrintable(w.text));

        // A first body longer than its box goes on on a second page, nothing of it cut.
        QByteArray lines;
        for (int i = 0; i < 40; ++i)
            lines += "LINE" + QByteArray::number(i) + "\\par ";
        saveReport(examFolder(2), QStringLiteral("长"), "L2");
        writeText(examFolder(2) + QStringLiteral("长diagnose0.rtf"), "{\\rtf1\\ansi " + lines + "}");
        const PrintOutcome two = w_prints::printSavedReport(examFolder(2), QStringLiteral("长"), QStringLiteral("2"));
        QVERIFY2(two.ok, qPrintable(two.error));
        QCOMPARE(pdftools::pageSizes(two.pdfFile).size(), 2);
        QStringList printedLines;
        for (const auto &w : pdftools::words(two.pdfFile))
            if (w.text.startsWith(QStringLiteral("LINE")))
                printedLines << w.text;
        QCOMPARE(printedLines.size(), 40);
        QCOMPARE(printedLines.last(), QStringLiteral("LINE39"));

        // No layout file: nothing printed, a failure for the caller.
        QVERIFY(!w_prints::printSavedReport(examFolder(3), QStringLiteral("常规"), QStringLiteral("3")).ok);
    }

    void singlePrint()
    {
        saveReport(examFolder(2), QStringLiteral("常规"), "S2");
        w_manage *m = browser();
        QVERIFY(select(m, 2));
        QCOMPARE(m->ls_rpt->count(), 1);
        m->exbt_p->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().at(0).startsWith(QStringLiteral("报告已打印为PDF文件：")));
        QVERIFY(!anyWindowShown());
        // Printing does not mark the row.
        QCOMPARE(count(QStringLiteral("标识号=2 and 打印='否'")), 1);

        DialogSeam::reset();
        QVERIFY(select(m, 3));
        QCOMPARE(m->ls_rpt->count(), 0);
        m->exbt_p->click();
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("请在列表中选择要打印的病人！\r\n若该病人有多个报告请点击要打印的报告！")});
    }

    void batchPrint()
    {
        saveReport(examFolder(1), QStringLiteral("常规"), "B1");
        saveReport(examFolder(3), QStringLiteral("常规"), "B3");
        appState().g_report_time_is_print_time = true;
        w_manage *m = browser();
        // The query as the field query panel writes it.
        m->manage_sql = QStringLiteral("select * from [zhu] where [标识号] >= 1");
        m->ref_data();
        m->exbt_pp->click();
        QCOMPARE(DialogSeam::messages().value(0), QStringLiteral("将要批量打印的记录数共有 3 例,如果确定无误，请继续！"));
        const QString summary = DialogSeam::messages().value(1);
        QVERIFY2(summary.startsWith(QStringLiteral("批量打印完成：已打印 2 例，1 例没有打印：")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("2 病人2：没有保存的报告")));
        QCOMPARE(QDir(st->path(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);
        // Only the rows that printed are marked, with today as their report time.
        QCOMPARE(count(QStringLiteral("打印='是'")), 2);
        QCOMPARE(count(QStringLiteral("标识号=2 and 打印='否'")), 1);
        QCOMPARE(count(QStringLiteral("报告时间 >= '") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                       + QStringLiteral("'")),
                 2);
        QVERIFY(!m->manage_printing);

        // No answer Yes: nothing printed.
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        m->exbt_pp->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QCOMPARE(QDir(st->path(QStringLiteral("print"))).entryList({QStringLiteral("*.pdf")}, QDir::Files).size(), 2);
    }

    void buttonsWaitingForOtherWindows()
    {
        // Without the clip player and the statistics connected, the buttons say so.
        cases::caseHooks() = cases::CaseHooks();
        w_manage *m = browser();
        m->exbt_play->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("请选择要播放的文件！")});
        m->manage_clip = QStringLiteral("0.avi");
        m->File1Path = QStringLiteral("/clips/");
        DialogSeam::reset();
        m->exbt_play->click();
        m->exbt_tj->click();
        QCOMPARE(DialogSeam::messages().size(), 2);

        QString played;
        int stats = 0;
        cases::caseHooks().playClip = [&](const QString &f, QWidget *) { played = f; };
        cases::caseHooks().showStatistics = [&] { ++stats; };
        DialogSeam::reset();
        m->exbt_play->click();
        m->exbt_tj->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(played, QStringLiteral("/clips/0.avi"));
        QCOMPARE(stats, 1);
    }
};

QTEST_MAIN(TestCaseActions)
#include "tst_caseactions.moc"
