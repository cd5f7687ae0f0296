// The input aids of a report page: pick lists of one-line boxes and record fields (mouse,
// keyboard, the right-click append), the doctors of the department typed on the page, the
// due-date calculator, the date picker and the check-mark labels.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "records/phraselist.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldwrite.h"
#include "report/aidrules.h"
#include "report/editor.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using aidrules::Ymd;
Q_DECLARE_METATYPE(Ymd)

class TestPickAids : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    w_rpt *r = nullptr;

    int fieldOf(const QString &caption) const
    {
        for (int i = 0; i < r->c_field.size(); ++i)
            if (r->c_field[i]->text() == caption)
                return i;
        return -1;
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < r->ls_list->count(); ++i)
            out << r->ls_list->item(i)->text();
        return out;
    }
    void doubleClickItem(int row)
    {
        r->ls_list->setCurrentRow(row);
        const QPoint at = r->ls_list->visualItemRect(r->ls_list->item(row)).center();
        QTest::mouseDClick(r->ls_list->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // The page of the endoscopy template with a due-date field and a doctor field.
        const QString layout = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
        QVERIFY(ini_write(QStringLiteral("field"), QStringLiteral("NAME8"), QStringLiteral("预产期"), layout));
        QVERIFY(ini_write(QStringLiteral("field"), QStringLiteral("NAME10"), QStringLiteral("送诊医师"), layout));
        AppState &s = appState();
        currentDocument().templ = QStringLiteral("内镜报告");
        s.g_layout_path = layout;
        w_fieldwrite::instance();
        r = w_rpt::create(QStringLiteral("rpt_cur"));
        stationWindows().g_active_report = r;
        r->s_loadrpt();
        r->show();
        QVERIFY(QTest::qWaitForWindowActive(r));
    }
    void cleanup()
    {
        delete r;
        delete w_fieldwrite::loaded();
        st.reset();
    }

    void dueDate_data()
    {
        QTest::addColumn<Ymd>("period");
        QTest::addColumn<QString>("due");
        QTest::newRow("2015-1-1") << Ymd{2015, 1, 1} << "2015年10月8日";
        QTest::newRow("2014-5-28") << Ymd{2014, 5, 28} << "2015年3月7日";
        QTest::newRow("2015-5-25 leap") << Ymd{2015, 5, 25} << "2016年3月3日";
        QTest::newRow("2015-5-22 leap") << Ymd{2015, 5, 22} << "2016年2月29日";
        QTest::newRow("2015-6-24") << Ymd{2015, 6, 24} << "2016年3月31日";
        QTest::newRow("2015-6-25") << Ymd{2015, 6, 25} << "2016年4月1日";
        QTest::newRow("2015-3-28") << Ymd{2015, 3, 28} << "2016年1月4日";
        QTest::newRow("2015-12-24") << Ymd{2015, 12, 24} << "2016年10月1日";
        QTest::newRow("1900-5-25 no leap") << Ymd{1899, 5, 25} << "1900年3月4日";
    }
    void dueDate()
    {
        QFETCH(Ymd, period);
        QFETCH(QString, due);
        QCOMPARE(aidrules::dueDateText(aidrules::dueDate(period)), due);
    }

    void markedCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("result");
        QTest::newRow("left") << "肝脏[ ]" << int(aidrules::Mark::Check) << "肝脏[√]";
        QTest::newRow("right") << "肝脏[ ]" << int(aidrules::Mark::Cross) << "肝脏[×]";
        QTest::newRow("double") << "肝脏[√]" << int(aidrules::Mark::Blank) << "肝脏[　]";
        QTest::newRow("braces") << "a{x}" << int(aidrules::Mark::Check) << "a{√}";
        QTest::newRow("round") << "a()" << int(aidrules::Mark::Cross) << "a(×)";
        QTest::newRow("angle") << "a<>" << int(aidrules::Mark::Check) << "a<√>";
        QTest::newRow("full-width square") << "胆［ ］" << int(aidrules::Mark::Check) << "胆［√］";
        QTest::newRow("full-width brace") << "胆｛｝" << int(aidrules::Mark::Cross) << "胆｛×｝";
        QTest::newRow("first opening counts") << "a[b][ ]" << int(aidrules::Mark::Check) << "a[√]";
        QTest::newRow("no opening") << "肝脏]" << int(aidrules::Mark::Check) << "肝脏]";
        QTest::newRow("other ending") << "肝脏：" << int(aidrules::Mark::Check) << "肝脏：";
    }
    void markedCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, mark);
        QFETCH(QString, result);
        QCOMPARE(aidrules::markedCaption(caption, aidrules::Mark(mark)), result);
    }

    void listPlace()
    {
        QCOMPARE(aidrules::pickListHeight(9), 156);
        QCOMPARE(aidrules::pickListHeight(10), 312);
        QCOMPARE(aidrules::pickListPlace(QRect(10, 100, 80, 22), 156, 1097), QRect(10, 123, 80, 156));
        QCOMPARE(aidrules::pickListPlace(QRect(10, 1000, 80, 22), 156, 1097), QRect(10, 843, 80, 156));
        // Where the window shows rows 0 to 600 only, a list under a box low in them goes above;
        // one that fits under stays there, and one that fits neither stays under.
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 500, 80, 22), 156, 1097, 0, 600), QRect(10, 343, 80, 156));
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 400, 80, 22), 156, 1097, 0, 600), QRect(10, 423, 80, 156));
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 500, 80, 22), 156, 1097, 400, 600), QRect(10, 523, 80, 156));
    }

    // A one-line box's list: shown under the box, a double-click writes the entry and closes it.
    void oneLineBoxList()
    {
        currentDocument().setModified(false);
        r->c_dan[0]->setFocus();
        QTRY_VERIFY(r->ls_list->isVisible());
        QCOMPARE(items(), (QStringList{QStringLiteral("未取活检"), QStringLiteral("已取活检，送病理检查"),
                                       QStringLiteral("胃窦取活检1块，送病理检查")}));
        QCOMPARE(r->ls_list->height(), 156);
        // The box lies low on the page, below what the window shows: the list opens above it,
        // not out of sight under it.
        const QRect box = r->c_dan[0]->geometry();
        const QRect shown(r->pic_dsgn->mapFrom(r->pic_box, QPoint(0, 0)), r->pic_box->size());
        QVERIFY(box.bottom() + 2 + 156 > shown.bottom());
        QCOMPARE(r->ls_list->geometry(), QRect(box.left(), box.top() - 157, box.width(), 156));
        doubleClickItem(1);
        QCOMPARE(r->c_dan[0]->text(), QStringLiteral("已取活检，送病理检查"));
        QVERIFY(!r->ls_list->isVisible());
        QVERIFY(currentDocument().modified());

        // A box without a list shows none; a press on the page hides a shown one.
        r->c_dan[1]->setFocus();
        QTRY_VERIFY(r->ls_list->isVisible());
        QTest::mousePress(r->pic_dsgn, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!r->ls_list->isVisible());
        setCtlTag(r->c_dan[1], QString());
        r->c_dan[0]->setFocus();
        r->c_dan[1]->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), r->c_dan[1]);
        QVERIFY(!r->ls_list->isVisible());
    }

    // A record field's list by keyboard: Down into the list, Enter writes the entry, which
    // reaches the patient panel, and moves on; the right button collects entries.
    void recordFieldListByKeyboard()
    {
        const int part = fieldOf(QStringLiteral("检查部位："));
        QLineEdit *box = r->t_field[part];
        box->setFocus();
        QTRY_VERIFY(r->ls_list->isVisible());
        QCOMPARE(items().size(), 4);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), r->ls_list);
        QCOMPARE(r->ls_list->currentRow(), 0);
        QTest::keyClick(r->ls_list, Qt::Key_Down);
        QTest::keyClick(r->ls_list, Qt::Key_Return);
        QCOMPARE(box->text(), QStringLiteral("肠镜"));
        // Enter went on from the field: the focus left the list for the next box.
        QVERIFY(QApplication::focusWidget() != r->ls_list);
        QCOMPARE(w_fieldwrite::loaded()->fieldText(QStringLiteral("检查部位")), QStringLiteral("肠镜"));

        box->setFocus();
        r->editor->t_field_Click(part);
        QTRY_VERIFY(r->ls_list->isVisible());
        r->ls_list->setCurrentRow(2);
        QTest::mousePress(r->ls_list->viewport(), Qt::RightButton, {},
                          r->ls_list->visualItemRect(r->ls_list->item(0)).center());
        QCOMPARE(box->text(), QStringLiteral("肠镜、食管"));
        QCOMPARE(r->ls_list->currentRow(), 2);   // the press does not move the choice
        box->clear();
        QTest::mousePress(r->ls_list->viewport(), Qt::RightButton);
        QCOMPARE(box->text(), QStringLiteral("食管"));
        QVERIFY(r->ls_list->isVisible());
    }

    void doctorsOfTheDepartment()
    {
        QVERIFY(writeGbkFile(records::doctorListPath(QStringLiteral("普外科")), QStringLiteral("王医生")));
        const int department = fieldOf(QStringLiteral("送诊科室："));
        const int doctor = fieldOf(QStringLiteral("送诊医师："));
        QVERIFY(department >= 0 && doctor >= 0);
        auto listOfDoctor = [&] {
            r->editor->t_field_GotFocus(doctor);
            return items();
        };
        QCOMPARE(listOfDoctor(), (QStringList{QStringLiteral("张医生"), QStringLiteral("李医生")}));
        r->t_field[department]->setText(QStringLiteral("普外科"));
        QCOMPARE(listOfDoctor(), QStringList{QStringLiteral("王医生")});
        r->t_field[department]->setText(QStringLiteral("门诊"));   // no list of its own
        QCOMPARE(listOfDoctor(), (QStringList{QStringLiteral("张医生"), QStringLiteral("李医生")}));
    }

    void dueDateCalculator()
    {
        const int due = fieldOf(QStringLiteral("预产期："));
        QLineEdit *box = r->t_field[due];
        box->setFocus();
        QTRY_VERIFY(r->fmyj->isVisible());
        QCOMPARE(r->fmyj->pos(), QPoint(box->x() + 6, box->y() + box->height() + 1));
        QVERIFY(!r->ls_list->isVisible());

        // The year list runs from ten years back to two ahead, and takes a typed year.
        const int year = QDate::currentDate().year();
        QCOMPARE(r->Combo1->itemText(0), QString::number(year - 10));
        QCOMPARE(r->Combo1->itemText(r->Combo1->count() - 1), QString::number(year + 2));
        QVERIFY(r->Combo1->isEditable());
        r->Command1->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("请正确选择日期！"));
        QCOMPARE(box->text(), QString());

        r->Combo1->setEditText(QStringLiteral("2015"));
        r->Combo2->setCurrentText(QStringLiteral("5"));
        r->Combo3->setCurrentText(QStringLiteral("25"));
        r->Command1->click();
        QCOMPARE(box->text(), QStringLiteral("2016年3月3日"));
        QVERIFY(!r->fmyj->isVisible());
        QCOMPARE(w_fieldwrite::loaded()->fieldText(QStringLiteral("预产期")), QStringLiteral("2016年3月3日"));
        QCOMPARE(r->Combo3->currentText(), QStringLiteral("25"));   // kept for the next use
    }

    void datePicker()
    {
        const int time = fieldOf(QStringLiteral("报告时间："));
        QLineEdit *box = r->t_field[time];
        box->setFocus();
        QTRY_VERIFY(r->fmrq->isVisible());
        QVERIFY(r->Timer1->isActive());
        QVERIFY(!r->cmd_listset->isVisible());
        const QDate today = QDate::currentDate();
        QCOMPARE(r->Combo4->currentText(), QString::number(today.year()));
        QCOMPARE(r->Combo5->currentText(), QString::number(today.month()));
        QCOMPARE(r->Combo6->currentText(), QString::number(today.day()));

        r->Combo4->setEditText(QStringLiteral("2015"));
        r->Combo5->setCurrentText(QStringLiteral("3"));
        r->Combo6->setCurrentText(QStringLiteral("5"));
        r->Command2->click();
        QCOMPARE(box->text(), QStringLiteral("2015-3-5 "));
        QVERIFY(!r->fmrq->isVisible());
        QVERIFY(!r->Timer1->isActive());

        box->setFocus();
        r->editor->t_field_Click(time);
        QTRY_VERIFY(r->fmrq->isVisible());
        r->ck_dateonly->setChecked(false);
        r->Combo4->setEditText(QStringLiteral("2015"));
        r->Combo5->setCurrentText(QStringLiteral("3"));
        r->Combo6->setCurrentText(QStringLiteral("5"));
        r->Command2->click();
        QVERIFY(QRegularExpression(QStringLiteral("^2015-3-5 \\d{1,2}:\\d\\d:\\d\\d$")).match(box->text()).hasMatch());
        r->Combo4->setEditText(QString());
        r->Command2->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("请正确选择日期！"));
    }

    void checkMarkLabels()
    {
        QLabel *label = nullptr, *title = nullptr;
        for (QLabel *l : r->c_label) {
            if (l->text() == QStringLiteral("活检："))
                label = l;
            if (ctlTag(l) == QStringLiteral("yymc"))
                title = l;
        }
        QVERIFY(label);
        label->setText(QStringLiteral("肝脏[ ]"));
        currentDocument().setModified(false);
        QTest::mousePress(label, Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[√]"));
        QVERIFY(currentDocument().modified());
        QTest::mousePress(label, Qt::RightButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[×]"));
        QTest::mouseDClick(label, Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[　]"));
        if (title) {
            const QString before = title->text() + QStringLiteral("[ ]");
            title->setText(before);
            QTest::mousePress(title, Qt::LeftButton);
            QCOMPARE(title->text(), before);
        }
    }

    // The settings of a one-line box: its list and the default kept in the layout in use,
    // shown in the box at once; an empty default leaves a single blank, read back as nothing.
    void oneLineBoxSettings()
    {
        editorHooks().fieldList = [](const QString &caption, const QString &listPath, int selctr, const QString &layout) {
            w_fieldlist::open(nullptr)->init(caption, listPath, selctr, layout);
        };
        const QString layout = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
        r->editor->c_dan_DblClick(1);
        w_fieldlist *d = w_fieldlist::current();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("文本框内容设置"));
        QVERIFY(d->frame1->isHidden() && d->op_1[1]->isHidden());
        d->txt_moren->setText(QStringLiteral("abc"));
        d->txtlist->setPlainText(QStringLiteral("甲\n乙"));
        QVERIFY(d->exbt_ok_Click());
        QCOMPARE(r->c_dan[1]->text(), QStringLiteral("abc"));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("name2"), layout), QStringLiteral("abc"));
        QString text;
        QVERIFY(readGbkFile(layout, &text));
        QVERIFY(text.contains(QStringLiteral("=abc \r\n")));
        QCOMPARE(records::readPhraseText(records::danListPath(ctlTag(r->c_dan[1]))), QStringLiteral("甲\r\n乙"));

        r->editor->c_dan_DblClick(1);
        d = w_fieldlist::current();
        QCOMPARE(d->txt_moren->text(), QStringLiteral("abc"));
        d->txt_moren->clear();
        QVERIFY(d->exbt_ok_Click());
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("name2"), layout), QString());
        QCOMPARE(r->c_dan[1]->text(), QStringLiteral("abc"));
        editorHooks().fieldList = nullptr;
        delete w_fieldlist::current();
    }
};

QTEST_MAIN(TestPickAids)
#include "tst_pickaids.moc"
