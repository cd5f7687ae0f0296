// Registered patients and appointments: the import rules into either patient panel, the
// registered-patient table made empty when missing and listed by whole days, and the
// appointment window's conditions, states and read-only station.
#include "cases/fieldquerypanel.h"
#include "testpaths.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/reportinfront.h"
#include "patients/panelimport.h"
#include "patients/registration.h"
#include "patients/w_yu.h"
#include "patients/w_yuyue.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <memory>

using namespace patients;

namespace {
// Hashes a file's bytes with SHA-1 so appointmentIntoEitherPanel can show the share's database was
// not written. A file that fails to open hashes as empty input.
QByteArray digest(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}
// Formats today shifted by offset days as yyyy-MM-dd, with an optional time after a blank, so rows
// fall on days relative to when the test runs. For example, day(-1, "23:59:59") is the last second
// of yesterday.
QString day(int offset, const char *time = nullptr)
{
    const QString d = QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
    return time ? d + QLatin1Char(' ') + QLatin1String(time) : d;
}
} // namespace

// Each test gets a fresh station from StationFixture, an opened database and a share database
// rebuilt from kv.sql. cleanup deletes the patient windows and both field panels, so no test sees
// another's windows.
class TestPatients : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QTemporaryDir remote;   // a registration station's share: <remote>/reg1/kv.mdb

    // Runs sql on db and logs the error together with the statement on failure. It returns true
    // when the query holds no error.
    bool exec(const QString &sql, const QSqlDatabase &db = g_db_connection())
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            qWarning() << q.lastError().text() << sql;
        return !q.lastError().isValid();
    }
    QString remoteDb() const { return remote.path() + QStringLiteral("/reg1/kv.mdb"); }
    // Inserts the given value tuples into zhu of the share's database on a connection of its own.
    // The handle is dropped before removeDatabase, so the connection is no longer in use when it
    // is removed.
    void addRemote(const QString &values)
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("remote"));
        c.setDatabaseName(remoteDb());
        QVERIFY(c.open());
        QVERIFY(exec(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名, 年龄, 住院号) values ") + values, c));
        c.close();
        c = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("remote"));
    }
    // Reads the panel's text for each caption, in the order given.
    static QStringList texts(PatientPanel *p, const QStringList &captions)
    {
        QStringList out;
        for (const QString &c : captions)
            out << p->fieldText(c);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // A report counts as not opened unless a test sets it, which sends imports to the
        // current-report panel.
        reportInFront().setOpened(false);
        QDir().mkpath(remote.path() + QStringLiteral("/reg1"));
        // The share's database is deleted and built again from the schema, so rows from earlier
        // tests are gone.
        QFile::remove(remoteDb());
        QVERIFY(createDatabaseFromSchema(QStringLiteral(ES_STATION_DIR "/kv.sql"), remoteDb()));
    }
    void cleanup()
    {
        // Pointers that follow deletion: a window deletes its own pop-ups with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        // Only the two patient-list windows are deleted here; the field panels are deleted through
        // their loaded() instances below.
        for (const QPointer<QWidget> &w : windows)
            if (w && (qobject_cast<w_yu *>(w) || qobject_cast<w_yuyue *>(w)))
                delete w.data();
        delete w_fieldwrite::loaded();
        delete w_fieldopen::loaded();
        // The database closes before the fixture is reset.
        db_close();
        st.reset();
    }

    // ---- The rules, without a panel ----------------------------------------------------------

    void importRules_data()
    {
        // The rule travels as an int and is cast back to ImportRule in importRules.
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("before");   // fields 姓名, 年龄, 住院号, 姓名 (again)
        QTest::addColumn<QStringList>("after");
        // typed has text in 姓名 and 住院号 and leaves 年龄 and the second 姓名 empty, so only those two
        // can take values under the empty-fields rule.
        const QStringList typed{"李四", "", "Z9", ""};
        // The row: 姓名 张三, 年龄 Null, 住院号 H1, 床号 (no field) 5.
        QTest::newRow("registered, current: only empty fields")
            << int(ImportRule::Registered) << false << typed << QStringList{"李四", "", "Z9", "张三"};
        // A single blank counts as typed text, so 姓名 keeps it while the empty 住院号 takes H1.
        QTest::newRow("registered, current: a blank is text")
            << int(ImportRule::Registered) << false << QStringList{" ", "", "", ""} << QStringList{" ", "", "H1", "张三"};
        // With a report opened, the registered rule writes every field, and the Null 年龄 clears the
        // typed 30.
        QTest::newRow("registered, opened: every field, Null empties")
            << int(ImportRule::Registered) << true << QStringList{"李四", "30", "Z9", ""}
            << QStringList{"张三", "", "H1", "张三"};
        // The appointment rule writes every field even with no report opened.
        QTest::newRow("appointment: every field, Null empties")
            << int(ImportRule::Appointment) << false << QStringList{"李四", "30", "Z9", ""}
            << QStringList{"张三", "", "H1", "张三"};
    }
    void importRules()
    {
        QFETCH(int, rule);
        QFETCH(bool, opened);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // 床号 has no field among the captions, so its 5 is never assigned.
        const Row row{{"姓名", QStringLiteral("张三")}, {"年龄", QVariant()}, {"住院号", QStringLiteral("H1")}, {"床号", 5}};
        // 姓名 appears twice to show that two fields with one caption both take the value.
        const QStringList captions{"姓名", "年龄", "住院号", "姓名"};
        QStringList result = before;
        // Only the returned assignments change result; a field left out keeps its typed text.
        for (const Assignment &a : importAssignments(row, {}, captions, before, opened, ImportRule(rule)))
            result[a.field] = a.text;
        QCOMPARE(result, after);
    }

    // ---- Against the two panels --------------------------------------------------------------

    void registeredRowIntoEitherPanel()
    {
        // The registered table must exist before rows go into yuyue.
        QVERIFY(ensureRegisteredTable(g_db_connection()));
        QVERIFY(exec(QStringLiteral("insert into yuyue (标识号, 报告日期, 姓名, 年龄, 住院号) values (1, '%1', '张三', null, 'H1')")
                         .arg(day(0))));
        w_fieldwrite *cur = w_fieldwrite::instance();
        cur->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        cur->setFieldText(QStringLiteral("年龄"), QStringLiteral("40"));
        w_fieldopen *open = w_fieldopen::instance();
        open->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        open->setFieldText(QStringLiteral("年龄"), QStringLiteral("50"));
        const QStringList fields{"姓名", "年龄", "住院号"};

        w_yu::toggle(nullptr);
        w_yu *w = w_yu::loaded();
        QCOMPARE(w->lb_ren->text(), QStringLiteral("共有 1 人"));
        w->exbt_in->click();
        // The current panel keeps its typed 李四 and 40, and only the empty 住院号 takes H1.
        QCOMPARE(texts(cur, fields), (QStringList{"李四", "40", "H1"}));

        reportInFront().setOpened(true);
        w->exbt_in->click();
        // With a report opened, the same row goes to the opened panel in full, and the Null 年龄
        // clears the typed 50.
        QCOMPARE(texts(open, fields), (QStringList{"张三", "", "H1"}));
        // The double-click imports and closes the list.
        open->setFieldText(QStringLiteral("姓名"), QString());
        emit w->dgd_currday->doubleClicked(w->dgd_currday->model()->index(0, 0));
        QCOMPARE(open->fieldText(QStringLiteral("姓名")), QStringLiteral("张三"));
        // QTRY_VERIFY keeps processing events until the list is gone, since it need not be gone
        // when the signal returns.
        QTRY_VERIFY(!w_yu::loaded());
    }

    void appointmentIntoEitherPanel()
    {
        // The booking goes into the share's zhu, and yuyue_zhan then names device reg1 with the
        // share's folder as its path.
        addRemote(QStringLiteral("(0, '%1', '赵六', null, 'R7')").arg(day(0)));
        QVERIFY(ensureStationTable(g_db_connection()));
        QVERIFY(exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('reg1', '%1/')").arg(remote.path())));
        // The hash taken before the window opens is compared at the end to show the appointment
        // window only reads the share.
        const QByteArray before = digest(remoteDb());
        w_fieldwrite *cur = w_fieldwrite::instance();
        cur->setFieldText(QStringLiteral("年龄"), QStringLiteral("40"));
        w_yuyue *w = w_yuyue::showWindow(nullptr);
        QVERIFY(w);
        QCOMPARE(w->result()->recordCount(), 1);
        w->xpcmdbutton1->click();
        QCOMPARE(texts(cur, {"姓名", "年龄", "住院号"}), (QStringList{"赵六", "", "R7"}));
        // Importing hides the window.
        QVERIFY(w->isHidden());
        reportInFront().setOpened(true);
        w_yuyue::showWindow(nullptr)->xpcmdbutton1->click();
        QCOMPARE(w_fieldopen::instance()->fieldText(QStringLiteral("住院号")), QStringLiteral("R7"));
        delete w;
        QCOMPARE(digest(remoteDb()), before);
    }

    // ---- The registered-patient table ----------------------------------------------------------

    void registeredTableMadeEmpty()
    {
        // A row in zhu dated today shows that the new table starts empty rather than copying zhu's
        // rows.
        QVERIFY(exec(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名) values (5, '%1', '已检查者')").arg(day(0, "09:00:00"))));
        QVERIFY(!hasTable(g_db_connection(), kRegisteredTable));
        w_yu::toggle(nullptr);
        // Opening the list creates the registered table.
        QVERIFY(hasTable(g_db_connection(), kRegisteredTable));
        QCOMPARE(db_table_columns(kRegisteredTable, g_db_connection()).size(),
                 db_table_columns(QStringLiteral("zhu"), g_db_connection()).size());
        QCOMPARE(w_yu::loaded()->recordset()->recordCount(), 0);
        // Showing all still counts 0 people, and no message is raised.
        w_yu::loaded()->exbt_showall->click();
        QCOMPARE(w_yu::loaded()->lb_ren->text(), QStringLiteral("共有 0 人"));
        QCOMPARE(DialogSeam::messages(), QStringList());
    }

    // 网络登记 a second time folds the list away (it stays in front of its owner while shown);
    // a third time brings it back.
    void toggleFoldsAway()
    {
        QWidget owner;
        w_yu::toggle(&owner);
        w_yu *w = w_yu::loaded();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowType(), Qt::Dialog);
        w_yu::toggle(&owner);
        QCOMPARE(w_yu::loaded(), w);
        QVERIFY(!w->isVisible());
        w_yu::toggle(&owner);
        QVERIFY(w->isVisible());
        // Minimizing hides the list instead of leaving it minimized.
        w->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        delete w;
    }

    // Table names are one name whatever their letter case, as the database takes them: a
    // YUYUE made by another program is the table, not one still to be made (which fails).
    void tableOfOtherCaseIsTheTable()
    {
        // The where 0 copies zhu's columns with no rows.
        QVERIFY(exec(QStringLiteral("create table YUYUE as select * from zhu where 0")));
        QVERIFY(hasTable(g_db_connection(), kRegisteredTable));
        QString error;
        QVERIFY2(ensureRegisteredTable(g_db_connection(), &error), qPrintable(error));
        w_yu::toggle(nullptr);
        QVERIFY(w_yu::loaded());
        QCOMPARE(DialogSeam::messages(), QStringList());
    }

    // The query panel searches the whole of yuyue; 刷新 runs the search again.
    void queryPanelSearch()
    {
        QVERIFY(ensureRegisteredTable(g_db_connection()));
        QVERIFY(exec(QStringLiteral("insert into yuyue (姓名, 报告日期) values ('张三', '2015-03-08'), ('李四', '%1')").arg(day(0))));
        w_yu::toggle(nullptr);
        w_yu *w = w_yu::loaded();
        FieldQueryPanel *p = w->queryPanel;
        // The key column 标识号 is not offered as a search field, while 报告日期 is.
        QCOMPARE(p->rowOf(QStringLiteral("标识号")), -1);
        QVERIFY(p->rowOf(QStringLiteral("报告日期")) >= 0);
        const int row = p->rowOf(QStringLiteral("姓名"));
        // Ticking the box and typing a value makes 姓名 a condition.
        p->c_field[row]->setChecked(true);
        p->t_field[row]->setText(QStringLiteral("张三"));
        p->exbt_find->click();
        // The older 张三 row is found, so the search is not limited to today.
        QCOMPARE(w->recordset()->recordCount(), 1);
        QCOMPARE(w->recordset()->text(QStringLiteral("姓名")), QStringLiteral("张三"));
        QVERIFY(exec(QStringLiteral("insert into yuyue (姓名) values ('张三')")));
        // The row added after the search appears after 刷新, so the search runs again against the
        // table.
        w->eb_ref->click();
        QCOMPARE(w->recordset()->recordCount(), 2);
    }

    // 今天 and 昨天 are whole days, also for a date stored alone; 刷新 after them lists all.
    void dayViews()
    {
        QVERIFY(ensureRegisteredTable(g_db_connection()));
        // The rows sit at the start of today, on today with no time, at the last second of
        // yesterday, and two days back, so the checks cover both edges of a day.
        QVERIFY(exec(QStringLiteral("insert into yuyue (姓名, 报告日期) values ('今早', '%1'), ('今天', '%2'), ('昨晚', '%3'), "
                                    "('前天', '%4')")
                         .arg(day(0, "00:00:00"), day(0), day(-1, "23:59:59"), day(-2, "12:00:00"))));
        w_yu::toggle(nullptr);
        w_yu *w = w_yu::loaded();
        // The list opens on today: the midnight row and the date-only row.
        QCOMPARE(w->recordset()->recordCount(), 2);
        QCOMPARE(w->dgd_currday->currentIndex().row(), 0);
        w->eb_zuotian->click();
        QCOMPARE(w->recordset()->recordCount(), 1);
        QCOMPARE(w->recordset()->text(QStringLiteral("姓名")), QStringLiteral("昨晚"));
        w->eb_today->click();
        QCOMPARE(w->recordset()->recordCount(), 2);
        // With two rows, position 2 is the last one.
        QCOMPARE(w->recordset()->absolutePosition(), 2);   // the last row is current
        w->eb_ref->click();
        QCOMPARE(w->recordset()->recordCount(), 4);
    }

    // ---- Appointment conditions ----------------------------------------------------------------

    void conditions_data()
    {
        QTest::addColumn<QStringList>("adds");   // column|op|typed|joiner, one an entry
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("binds");
        // Integer values round half to even, 30.5 to 30 and 31.5 to 32, and text that is no number
        // becomes 0. The shown text and the bound values agree.
        QTest::newRow("integer halves to even")
            << QStringList{"标识号|=|30.5|", "标识号|<|31.5|AND", "标识号|<>|abc|OR"}
            << QStringLiteral("标识号=30 AND 标识号<32 OR 标识号<>0")
            << QStringLiteral("([标识号] = ? and [标识号] < ? or [标识号] <> ?)") << QVariantList{30, 32, 0};
        // An add with no joiner after the first replaces the list, so only 住院号 remains.
        QTest::newRow("no joiner replaces") << QStringList{"姓名|=|a'b|", "住院号|>=|H1|"}
                                            << QStringLiteral("住院号>='H1'") << QStringLiteral("([住院号] >= ?)")
                                            << QVariantList{QStringLiteral("H1")};
        // The first condition drops its joiner.
        QTest::newRow("first condition takes no joiner") << QStringList{"姓名|=|张|OR"} << QStringLiteral("姓名='张'")
                                                         << QStringLiteral("([姓名] = ?)") << QVariantList{QStringLiteral("张")};
        // Each refused add leaves the list empty, so text and SQL stay empty.
        QTest::newRow("refused: no column, bad op, unknown column")
            << QStringList{"|=|x|", "姓名|like|x|", "没有|=|x|"} << QString() << QString() << QVariantList{};
    }
    void conditions()
    {
        QFETCH(QStringList, adds);
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QFETCH(QVariantList, binds);
        const QVector<FieldInfo> cols{{QStringLiteral("标识号"), QStringLiteral("INTEGER"), FieldKind::Integer},
                                      {QStringLiteral("姓名"), QStringLiteral("VARCHAR(50)"), FieldKind::Text},
                                      {QStringLiteral("住院号"), QStringLiteral("VARCHAR(50)"), FieldKind::Text}};
        ConditionList list;
        for (const QString &a : adds) {
            const QStringList p = a.split(QLatin1Char('|'));
            // p[3] is the joiner, empty when the entry ends in |.
            list.add(cols, p[0], p[1], p[2], p[3]);
        }
        QCOMPARE(list.text(), text);
        QCOMPARE(list.clause().sql, sql);
        QVariantList got;
        for (const QVariant &v : list.clause().binds)
            got << (v.metaType().id() == QMetaType::LongLong ? QVariant(v.toInt()) : v);
        QCOMPARE(got, binds);
    }

    // The state holds for the whole search, also with an Or range; today is a whole day.
    void stationViews()
    {
        // 甲 and 乙 are dated today, 丙 five days back with age 40, and 丁 yesterday. The checks below
        // show 乙's 1 keeping it out of the booked state.
        addRemote(QStringLiteral("(0, '%1', '甲', '30', 'A'), (1, '%2', '乙', '30', 'B'), (0, '%3', '丙', '40', 'C'), "
                                 "(0, '%4', '丁', '30', 'D')")
                      .arg(day(0, "10:00:00"), day(0), day(-5), day(-1)));
        QVERIFY(ensureStationTable(g_db_connection()));
        QVERIFY(exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('reg1', '%1/')").arg(remote.path())));
        w_yuyue *w = w_yuyue::showWindow(nullptr);
        QVERIFY(w);
        QCOMPARE(w->result()->recordCount(), 1);                  // 预约 today: 甲
        // op3 lists both states for today.
        w->op3->click();
        QCOMPARE(w->result()->recordCount(), 2);                  // both states today
        w->op1->click();
        w->xpcmdbutton6->click();
        // op1 returns to the booked state, and the all-bookings button lists 甲, 丙 and 丁.
        QCOMPARE(w->result()->recordCount(), 3);                  // every booking
        w->cb_name->setCurrentText(QStringLiteral("年龄"));
        w->cb_choose->setCurrentText(QStringLiteral("="));
        w->txt_value->setText(QStringLiteral("40"));
        w->cmd_add->click();
        // A text value shows quoted in the condition text.
        QCOMPARE(w->txt_sql->toPlainText(), QStringLiteral("年龄='40'"));
        w->Check2->setChecked(true);
        w->dt_little1->setDate(QDate::currentDate().addDays(-1));
        w->dt_big1->setDate(QDate::currentDate());
        w->op_or->setChecked(true);
        w->xpcmdbutton3->click();
        // 丙 by the condition, 甲 and 丁 by the range; 乙 (examined) stays out.
        QCOMPARE(w->result()->recordCount(), 3);
        w->xpcmdbutton5->click();
        QVERIFY(w->conditions().isEmpty());
    }

    // With no station row, the window refuses to open and shows a message. For a station named
    // nowhere, with no database under the share, the window opens but reports the database
    // missing.
    void stationsMissingOrUnreachable()
    {
        QVERIFY(!w_yuyue::showWindow(nullptr));
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("没有预约登记站为本设备登记!\n如需使用预约登记功能，须在预约登记站设置")});
        QVERIFY(!w_yuyue::loaded());
        DialogSeam::reset();
        QVERIFY(exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('nowhere', '%1/')").arg(remote.path())));
        QVERIFY(w_yuyue::showWindow(nullptr));
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("找不到数据库.")});
    }
};

// QTEST_MAIN gives these widget tests an application object.
QTEST_MAIN(TestPatients)
#include "tst_patients.moc"
