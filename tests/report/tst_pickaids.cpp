// The input aids of a report page: pick lists of one-line boxes and record fields (mouse,
// keyboard, the right-click append), the doctors of the department typed on the page, the
// due-date calculator, the date picker and the check-mark labels.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "records/phraselist.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldwrite.h"
#include "report/aidrules.h"
#include "report/editor.h"
#include "report/pickaids.h"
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
// Registers Ymd with the meta-type system so that QTest::addColumn<Ymd> and QFETCH can carry it
// through the data rows of dueDate and dueDateOutsideCalendar.
Q_DECLARE_METATYPE(Ymd)

class TestPickAids : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    // The report page under test. It is created in init and deleted in cleanup, and every helper
    // below dereferences it, so the helpers may only run between those two.
    w_rpt *r = nullptr;

    // Returns the index of the first field caption whose text matches exactly, trailing colon
    // included, or -1 when none does. Tests use the same index into fieldBoxes(), so they rely on
    // the captions and boxes being in the same order.
    int fieldOf(const QString &caption) const
    {
        for (int i = 0; i < r->fieldCaptions().size(); ++i)
            if (r->fieldCaptions()[i]->text() == caption)
                return i;
        return -1;
    }
    // Takes a snapshot of the pick list's entries in row order, so a test can compare the whole
    // list at once.
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < r->aids()->pickList()->count(); ++i)
            out << r->aids()->pickList()->item(i)->text();
        return out;
    }
    // Makes the row current first, then double-clicks at the centre of its item rectangle. The
    // click goes to the viewport because a list widget takes its mouse events there. The row must
    // exist, since item(row) is used for the rectangle.
    void doubleClickItem(int row)
    {
        r->aids()->pickList()->setCurrentRow(row);
        const QPoint at = r->aids()->pickList()->visualItemRect(r->aids()->pickList()->item(row)).center();
        QTest::mouseDClick(r->aids()->pickList()->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    // Runs before every test function. It writes the two extra field captions into the layout
    // before the report loads, so the page built by s_loadrpt already has them. It creates the
    // field writer before the report, and waits for the window to be active, because the
    // focus-driven tests need an active window.
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // The page of the endoscopy template with a due-date field and a doctor field.
        const QString layout = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
        // Keys NAME8 and NAME10 of section "field" give the page the due-date field used by
        // dueDateCalculator and the doctor field used by doctorsOfTheDepartment.
        QVERIFY(ini_write(QStringLiteral("field"), QStringLiteral("NAME8"), QStringLiteral("预产期"), layout));
        QVERIFY(ini_write(QStringLiteral("field"), QStringLiteral("NAME10"), QStringLiteral("送诊医师"), layout));
        AppState &s = appState();
        currentDocument().setTemplate(QStringLiteral("内镜报告"));
        s.g_layout_path = layout;
        // Called for its effect: later checks read fields through w_fieldwrite::loaded(), and
        // cleanup deletes that same object.
        w_fieldwrite::instance();
        r = w_rpt::create(QStringLiteral("rpt_cur"));
        reportInFront().setOpened(false);
        r->s_loadrpt();
        r->show();
        QVERIFY(QTest::qWaitForWindowActive(r));
    }
    // Tears down in reverse order of creation: the report, then the field writer, then the fixture
    // that holds the files they used.
    void cleanup()
    {
        delete r;
        delete w_fieldwrite::loaded();
        st.reset();
    }

    // Each row pairs a period with the expected text. The rows agree with adding nine months and
    // then seven days, with the days carrying over month ends. For example, 2014-5-28 plus nine
    // months is 2015-2-28, and seven more days give 2015-3-7.
    void dueDate_data()
    {
        QTest::addColumn<Ymd>("period");
        QTest::addColumn<QString>("due");
        QTest::newRow("2015-1-1") << Ymd{2015, 1, 1} << "2015年10月8日";
        QTest::newRow("2014-5-28") << Ymd{2014, 5, 28} << "2015年3月7日";
        // The due date lands in February 2016, a leap year: 2016-2-25 plus 7 days passes 29
        // February and gives 3 March. The next row stops exactly on 29 February.
        QTest::newRow("2015-5-25 leap") << Ymd{2015, 5, 25} << "2016年3月3日";
        QTest::newRow("2015-5-22 leap") << Ymd{2015, 5, 22} << "2016年2月29日";
        QTest::newRow("2015-6-24") << Ymd{2015, 6, 24} << "2016年3月31日";
        QTest::newRow("2015-6-25") << Ymd{2015, 6, 25} << "2016年4月1日";
        QTest::newRow("2015-3-28") << Ymd{2015, 3, 28} << "2016年1月4日";
        QTest::newRow("2015-12-24") << Ymd{2015, 12, 24} << "2016年10月1日";
        // 1899-5-25 plus nine months is 1900-2-25. 1900 is not a leap year under the century rule,
        // so seven days later is 4 March, not 3 March.
        QTest::newRow("1900-5-25 no leap") << Ymd{1899, 5, 25} << "1900年3月4日";
    }
    void dueDate()
    {
        QFETCH(Ymd, period);
        QFETCH(QString, due);
        QCOMPARE(aidrules::dueDateText(aidrules::dueDate(period)), due);
    }

    // A period outside the calendar has no due date; the largest year must not overflow into
    // the next one (the sanitizer build fails on that).
    void dueDateOutsideCalendar_data()
    {
        // Every row here must be refused by validPeriod, and dueDate must then return the
        // default-constructed Ymd.
        QTest::addColumn<Ymd>("period");
        // December plus nine months falls in the next year, which is past the largest int.
        QTest::newRow("largest year, carried into the next") << Ymd{2147483647, 12, 28};
        // Any month from April on carries into the next year when nine months are added; here May
        // becomes February of a year that does not fit in an int.
        QTest::newRow("largest year, month after March") << Ymd{2147483647, 5, 1};
        // dueDateCalendarEdges accepts years 1 and 9999, so years 10000 and 0 lie just outside the
        // accepted range on each side.
        QTest::newRow("year 10000") << Ymd{10000, 1, 1};
        QTest::newRow("year 0") << Ymd{0, 5, 1};
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int, so its
        // negation would not have type int.
        QTest::newRow("smallest year") << Ymd{-2147483647 - 1, 1, 1};
        QTest::newRow("month 13") << Ymd{2015, 13, 1};
        QTest::newRow("month 0") << Ymd{2015, 0, 1};
        QTest::newRow("day 32") << Ymd{2015, 1, 32};
        // Adding the seven days to this day would overflow an int.
        QTest::newRow("largest day") << Ymd{2015, 1, 2147483647};
        QTest::newRow("day 0") << Ymd{2015, 1, 0};
    }
    void dueDateOutsideCalendar()
    {
        QFETCH(Ymd, period);
        QVERIFY(!aidrules::validPeriod(period));
        QCOMPARE(aidrules::dueDate(period), Ymd());
    }
    // 9999-12-31 plus nine months is "10000-9-31"; seven days carried past September's 30 give
    // 10000-10-8. So a result may lie past year 9999 even though such a year is refused as a
    // period.
    void dueDateCalendarEdges()
    {
        QCOMPARE(aidrules::dueDate({9999, 12, 31}), (Ymd{10000, 10, 8}));
        QCOMPARE(aidrules::dueDate({1, 1, 1}), (Ymd{1, 10, 8}));
    }

    void markedCaption_data()
    {
        // The mark goes through an int column and is cast back to aidrules::Mark in markedCaption.
        // The rows show that everything from the first opening bracket on is replaced by the
        // bracket, the mark and the matching closing bracket. Blank writes a full-width space.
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
        // Only the first opening bracket counts: "[b][ ]" collapses into a single marked pair.
        QTest::newRow("first opening counts") << "a[b][ ]" << int(aidrules::Mark::Check) << "a[√]";
        // With no opening bracket, or with a caption that does not end in a closing bracket, the
        // caption comes back unchanged.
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

    // Nine rows give height 156 and ten give 312. Placement puts the list under the box at
    // bottom()+2: a box at y 100 with height 22 has bottom() 121, so the list's top is 123.
    void listPlace()
    {
        QCOMPARE(aidrules::pickListHeight(9), 156);
        QCOMPARE(aidrules::pickListHeight(10), 312);
        QCOMPARE(aidrules::pickListPlace(QRect(10, 100, 80, 22), 156, 1097), QRect(10, 123, 80, 156));
        // Under a box at 1000 the list would end past 1097, so it goes above, at 1000-157 = 843.
        QCOMPARE(aidrules::pickListPlace(QRect(10, 1000, 80, 22), 156, 1097), QRect(10, 843, 80, 156));
        // Where the window shows rows 0 to 600 only, a list under a box low in them goes above;
        // one that fits under stays there, and one that fits neither stays under.
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 500, 80, 22), 156, 1097, 0, 600), QRect(10, 343, 80, 156));
        // From 400 the list runs 423 to 578, which fits inside the shown rows 0 to 600, so it
        // stays under.
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 400, 80, 22), 156, 1097, 0, 600), QRect(10, 423, 80, 156));
        // With rows 400 to 600 shown, above (343) is out of sight and under (523 to 678) passes
        // 600, so it stays under.
        QCOMPARE(aidrules::pickListPlaceShown(QRect(10, 500, 80, 22), 156, 1097, 400, 600), QRect(10, 523, 80, 156));
    }

    // A one-line box's list: shown under the box, a double-click writes the entry and closes it.
    void oneLineBoxList()
    {
        // Cleared first so the check after the double-click proves the double-click marked the
        // document modified.
        currentDocument().setModified(false);
        // The operator comes to the box (the window's own activation put the focus there).
        r->body(0)->setFocus();
        // Focus goes to the body first, so setFocus on the box is a real focus change and the box
        // gets a focus-in even if activation had already focused it.
        r->boxes()[0]->setFocus();
        // The list appears only after the focus events are handled, so QTRY polls instead of
        // checking once.
        QTRY_VERIFY(r->aids()->pickList()->isVisible());
        QCOMPARE(items(), (QStringList{QStringLiteral("未取活检"), QStringLiteral("已取活检，送病理检查"),
                                       QStringLiteral("胃窦取活检1块，送病理检查")}));
        // Three entries still get the height pickListHeight gives for nine rows.
        QCOMPARE(r->aids()->pickList()->height(), 156);
        // The box lies low on the page, below what the window shows: the list opens above it,
        // not out of sight under it.
        const QRect box = r->boxes()[0]->geometry();
        // The part of the page the viewport shows, in page coordinates, which are the same
        // coordinates the box geometry uses.
        const QRect shown(r->pageWidget()->mapFrom(r->viewport(), QPoint(0, 0)), r->viewport()->size());
        // Precondition of the case: a list under the box would pass the bottom of the shown area,
        // so the placement above is what is tested.
        QVERIFY(box.bottom() + 2 + 156 > shown.bottom());
        // Above the box means box.top() - 157, as pickListPlace placed it for a low box.
        QCOMPARE(r->aids()->pickList()->geometry(), QRect(box.left(), box.top() - 157, box.width(), 156));
        doubleClickItem(1);
        QCOMPARE(r->boxes()[0]->text(), QStringLiteral("已取活检，送病理检查"));
        QVERIFY(!r->aids()->pickList()->isVisible());
        QVERIFY(currentDocument().modified());

        // A box without a list shows none; a press on the page hides a shown one.
        r->boxes()[1]->setFocus();
        // Box 1 still has its tag here, so its list does show; the press on the page is what hides
        // it.
        QTRY_VERIFY(r->aids()->pickList()->isVisible());
        QTest::mousePress(r->pageWidget(), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!r->aids()->pickList()->isVisible());
        // Clearing the tag removes the box's list. Focusing box 0 and then box 1 produces a fresh
        // focus-in on box 1.
        setCtlTag(r->boxes()[1], QString());
        r->boxes()[0]->setFocus();
        r->boxes()[1]->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), r->boxes()[1]);
        QVERIFY(!r->aids()->pickList()->isVisible());
    }

    // A record field's list by keyboard: Down into the list, Enter writes the entry, which
    // reaches the patient panel, and moves on; the right button collects entries.
    void recordFieldListByKeyboard()
    {
        const int part = fieldOf(QStringLiteral("检查部位："));
        QLineEdit *box = r->fieldBoxes()[part];
        box->setFocus();
        QTRY_VERIFY(r->aids()->pickList()->isVisible());
        // This field's list holds four entries.
        QCOMPARE(items().size(), 4);
        // The first Down moves the focus from the field into the list at row 0. The second Down
        // makes row 1 current, and Return writes that entry.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), r->aids()->pickList());
        QCOMPARE(r->aids()->pickList()->currentRow(), 0);
        QTest::keyClick(r->aids()->pickList(), Qt::Key_Down);
        QTest::keyClick(r->aids()->pickList(), Qt::Key_Return);
        QCOMPARE(box->text(), QStringLiteral("肠镜"));
        // Enter went on from the field: the focus left the list for the next box.
        QVERIFY(QApplication::focusWidget() != r->aids()->pickList());
        // The field writer reads the field by its caption without the colon.
        QCOMPARE(w_fieldwrite::loaded()->fieldText(QStringLiteral("检查部位")), QStringLiteral("肠镜"));

        box->setFocus();
        // Calls the editor's handler for a click on the field, which brings the list back.
        r->editor()->t_field_Click(part);
        QTRY_VERIFY(r->aids()->pickList()->isVisible());
        r->aids()->pickList()->setCurrentRow(2);
        // Row 2 is current and the press is on item 0. The appended entry is the current row's,
        // joined to the existing text with "、".
        QTest::mousePress(r->aids()->pickList()->viewport(), Qt::RightButton, {},
                          r->aids()->pickList()->visualItemRect(r->aids()->pickList()->item(0)).center());
        QCOMPARE(box->text(), QStringLiteral("肠镜、食管"));
        QCOMPARE(r->aids()->pickList()->currentRow(), 2);   // the press does not move the choice
        box->clear();
        // A right press with no position, on an emptied box, writes the current entry with no
        // separator, and the list stays open.
        QTest::mousePress(r->aids()->pickList()->viewport(), Qt::RightButton);
        QCOMPARE(box->text(), QStringLiteral("食管"));
        QVERIFY(r->aids()->pickList()->isVisible());
    }

    // An aid lives with its box: Esc in the box or in the list, the focus going to a body or
    // to a box of another window, a still placed into a slot (what a capture does) and the
    // report hidden (its tab closed) each close it, so it covers no slot; the focus back in
    // the box opens it again.
    void aidClosesWithItsBox_data()
    {
        // Each of the two aids is closed in five ways. "Esc in the list" is added only for the
        // field with a pick list, since the date frame has no list to step into.
        QTest::addColumn<QString>("aid");
        QTest::addColumn<QString>("how");
        for (const char *aid : {"检查部位：", "报告时间："}) {
            for (const char *how : {"Esc in the box", "focus to a body", "another window's box", "still into a slot",
                                    "report hidden"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QString::fromUtf8(aid), QLatin1String(how))))
                    << QString::fromUtf8(aid) << QString::fromLatin1(how);
        }
        QTest::newRow("检查部位： Esc in the list") << QStringLiteral("检查部位：") << QStringLiteral("Esc in the list");
    }
    void aidClosesWithItsBox()
    {
        QFETCH(QString, aid);
        QFETCH(QString, how);
        QLineEdit *box = r->fieldBoxes()[fieldOf(aid)];
        // The first caption opens the pick list, and "报告时间：" opens the date frame, as in
        // datePicker.
        QWidget *shown = aid == QStringLiteral("检查部位：") ? static_cast<QWidget *>(r->aids()->pickList())
                                                          : static_cast<QWidget *>(r->aids()->dateFrame());
        box->setFocus();
        QTRY_VERIFY(shown->isVisible());

        // Declared outside the branches so it lives until it is closed near the end; only the
        // other-window case shows it.
        QLineEdit other;
        if (how == QLatin1String("Esc in the box")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (how == QLatin1String("Esc in the list")) {
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(QApplication::focusWidget(), r->aids()->pickList());
            QTest::keyClick(r->aids()->pickList(), Qt::Key_Escape);
            QCOMPARE(QApplication::focusWidget(), box);
        } else if (how == QLatin1String("focus to a body")) {
            r->body(0)->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), r->body(0));
        } else if (how == QLatin1String("another window's box")) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            other.setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), &other);
        } else if (how == QLatin1String("still into a slot")) {
            // Any small image serves as the still placed into slot 1.
            QImage still(40, 30, QImage::Format_RGB32);
            still.fill(Qt::red);
            r->setSlot(1, QStringLiteral("1.bmp"), still);
        } else {
            // Its tab closed, the report comes back later: the aid is not there with it.
            r->hide();
            r->show();
            QVERIFY(QTest::qWaitForWindowExposed(r));
        }
        // All three must hold: the aid's widget hidden, the aids reporting nothing shown, and the
        // clock that runs with the date frame stopped.
        QVERIFY(!shown->isVisible());
        QVERIFY(!r->aids()->shown());
        QVERIFY(!r->aids()->clock()->isActive());

        // Restores the report as the active window. The focus then goes through the body to the
        // box, so the box gets a focus-in and the aid can reopen.
        other.close();
        r->show();
        r->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(r));
        QApplication::setActiveWindow(r);
        r->body(0)->setFocus();
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        QTRY_VERIFY(shown->isVisible());
    }

    void doctorsOfTheDepartment()
    {
        // Gives this department its own doctor list file, written in GBK.
        QVERIFY(writeGbkFile(records::doctorListPath(QStringLiteral("普外科")), QStringLiteral("王医生")));
        const int department = fieldOf(QStringLiteral("送诊科室："));
        const int doctor = fieldOf(QStringLiteral("送诊医师："));
        QVERIFY(department >= 0 && doctor >= 0);
        // Calls the focus handler directly each time, so the list is rebuilt from whatever the
        // department box holds at that moment.
        auto listOfDoctor = [&] {
            r->editor()->t_field_GotFocus(doctor);
            return items();
        };
        // With the department box empty, the default list is shown.
        QCOMPARE(listOfDoctor(), (QStringList{QStringLiteral("张医生"), QStringLiteral("李医生")}));
        r->fieldBoxes()[department]->setText(QStringLiteral("普外科"));
        QCOMPARE(listOfDoctor(), QStringList{QStringLiteral("王医生")});
        // A department with no list file falls back to the default list.
        r->fieldBoxes()[department]->setText(QStringLiteral("门诊"));   // no list of its own
        QCOMPARE(listOfDoctor(), (QStringList{QStringLiteral("张医生"), QStringLiteral("李医生")}));
    }

    void dueDateCalculator()
    {
        const int due = fieldOf(QStringLiteral("预产期："));
        QLineEdit *box = r->fieldBoxes()[due];
        box->setFocus();
        QTRY_VERIFY(r->aids()->dueDateFrame()->isVisible());
        // The frame sits 6 pixels right of the box's left edge, one pixel below its bottom. The
        // pick list is not shown along with it.
        QCOMPARE(r->aids()->dueDateFrame()->pos(), QPoint(box->x() + 6, box->y() + box->height() + 1));
        QVERIFY(!r->aids()->pickList()->isVisible());

        // The year list runs from ten years back to two ahead, and takes a typed year.
        const int year = QDate::currentDate().year();
        QCOMPARE(r->aids()->periodYear()->itemText(0), QString::number(year - 10));
        QCOMPARE(r->aids()->periodYear()->itemText(r->aids()->periodYear()->count() - 1), QString::number(year + 2));
        QVERIFY(r->aids()->periodYear()->isEditable());
        // With nothing chosen, the button only shows the message and leaves the box empty.
        r->aids()->dueDateButton()->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("请正确选择日期！"));
        QCOMPARE(box->text(), QString());

        // A typed year is a year of the calendar: any other number is refused like an empty one.
        r->aids()->periodMonth()->setCurrentText(QStringLiteral("5"));
        r->aids()->periodDay()->setCurrentText(QStringLiteral("25"));
        for (const QString &year : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("10000"),
                                    QStringLiteral("2147483647"), QStringLiteral("99999999999")}) {
            DialogSeam::reset();
            r->aids()->periodYear()->setEditText(year);
            r->aids()->dueDateButton()->click();
            QVERIFY2(DialogSeam::messages() == QStringList{QStringLiteral("请正确选择日期！")}, qPrintable(year));
            QVERIFY2(box->text().isEmpty(), qPrintable(year + QLatin1Char(' ') + box->text()));
        }

        r->aids()->periodYear()->setEditText(QStringLiteral("2015"));
        r->aids()->dueDateButton()->click();
        // 2015-5-25 gives 2016年3月3日, the same as the leap-year row of dueDate_data. The frame
        // closes and the value reaches the field writer.
        QCOMPARE(box->text(), QStringLiteral("2016年3月3日"));
        QVERIFY(!r->aids()->dueDateFrame()->isVisible());
        QCOMPARE(w_fieldwrite::loaded()->fieldText(QStringLiteral("预产期")), QStringLiteral("2016年3月3日"));
        QCOMPARE(r->aids()->periodDay()->currentText(), QStringLiteral("25"));   // kept for the next use
    }

    void datePicker()
    {
        const int time = fieldOf(QStringLiteral("报告时间："));
        QLineEdit *box = r->fieldBoxes()[time];
        box->setFocus();
        QTRY_VERIFY(r->aids()->dateFrame()->isVisible());
        // The clock runs while the date frame is shown, and the editor's hint frame stays hidden.
        QVERIFY(r->aids()->clock()->isActive());
        QVERIFY(!r->editor()->hintFrame()->isVisible());
        const QDate today = QDate::currentDate();
        // The pickers start at today, written without zero padding.
        QCOMPARE(r->aids()->dateYear()->currentText(), QString::number(today.year()));
        QCOMPARE(r->aids()->dateMonth()->currentText(), QString::number(today.month()));
        QCOMPARE(r->aids()->dateDay()->currentText(), QString::number(today.day()));

        r->aids()->dateYear()->setEditText(QStringLiteral("2015"));
        r->aids()->dateMonth()->setCurrentText(QStringLiteral("3"));
        r->aids()->dateDay()->setCurrentText(QStringLiteral("5"));
        r->aids()->dateButton()->click();
        // Date only gives the date followed by one space. Unchecking dateOnly appends a time with
        // one- or two-digit hours.
        QCOMPARE(box->text(), QStringLiteral("2015-3-5 "));
        QVERIFY(!r->aids()->dateFrame()->isVisible());
        QVERIFY(!r->aids()->clock()->isActive());

        box->setFocus();
        r->editor()->t_field_Click(time);
        QTRY_VERIFY(r->aids()->dateFrame()->isVisible());
        r->aids()->dateOnly()->setChecked(false);
        r->aids()->dateYear()->setEditText(QStringLiteral("2015"));
        r->aids()->dateMonth()->setCurrentText(QStringLiteral("3"));
        r->aids()->dateDay()->setCurrentText(QStringLiteral("5"));
        r->aids()->dateButton()->click();
        QVERIFY(QRegularExpression(QStringLiteral("^2015-3-5 \\d{1,2}:\\d\\d:\\d\\d$")).match(box->text()).hasMatch());
        // An empty year is refused with the same message as in the due-date calculator.
        r->aids()->dateYear()->setEditText(QString());
        r->aids()->dateButton()->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("请正确选择日期！"));
    }

    void checkMarkLabels()
    {
        // Finds the label by its text and the title by its tag "yymc". The title may not exist, so
        // its check is guarded.
        QLabel *label = nullptr, *title = nullptr;
        for (QLabel *l : r->labels()) {
            if (l->text() == QStringLiteral("活检："))
                label = l;
            if (ctlTag(l) == QStringLiteral("yymc"))
                title = l;
        }
        QVERIFY(label);
        label->setText(QStringLiteral("肝脏[ ]"));
        currentDocument().setModified(false);
        // A left press writes √, a right press writes ×, a double-click writes a full-width blank,
        // and each change marks the document modified.
        QTest::mousePress(label, Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[√]"));
        QVERIFY(currentDocument().modified());
        QTest::mousePress(label, Qt::RightButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[×]"));
        QTest::mouseDClick(label, Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("肝脏[　]"));
        // The label tagged "yymc" keeps its text even with a bracketed ending: a press on it does
        // not mark it.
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
        // Routes the editor's request for a field list into w_fieldlist, so the dialog can be
        // fetched through current(). The hook is cleared again at the end.
        editorHooks().fieldList = [](const QString &caption, const QString &listPath, int selctr, const QString &layout) {
            w_fieldlist::open(nullptr)->init(caption, listPath, selctr, layout);
        };
        const QString layout = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
        // Opens the settings of box 1. For a one-line box, frame1 and op_1[1] are hidden.
        r->editor()->c_dan_DblClick(1);
        w_fieldlist *d = w_fieldlist::current();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("文本框内容设置"));
        QVERIFY(d->frame1->isHidden() && d->op_1[1]->isHidden());
        d->txt_moren->setText(QStringLiteral("abc"));
        d->txtlist->setPlainText(QStringLiteral("甲\n乙"));
        // exbt_ok_Click returns true on success. The default shows in the box at once and is
        // written to key name2 of section "dan" in the layout in use.
        QVERIFY(d->exbt_ok_Click());
        QCOMPARE(r->boxes()[1]->text(), QStringLiteral("abc"));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("name2"), layout), QStringLiteral("abc"));
        QString text;
        // The raw GBK file holds the value followed by a space and CRLF, while ini_read returns it
        // without the space. The entries are saved with CRLF line ends under a path built from the
        // box's tag.
        QVERIFY(readGbkFile(layout, &text));
        QVERIFY(text.contains(QStringLiteral("=abc \r\n")));
        QCOMPARE(records::readPhraseText(records::danListPath(ctlTag(r->boxes()[1]))), QStringLiteral("甲\r\n乙"));

        // Reopening shows the stored default. An emptied default reads back as nothing, and the
        // box keeps the text it already had.
        r->editor()->c_dan_DblClick(1);
        d = w_fieldlist::current();
        QCOMPARE(d->txt_moren->text(), QStringLiteral("abc"));
        d->txt_moren->clear();
        QVERIFY(d->exbt_ok_Click());
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("name2"), layout), QString());
        QCOMPARE(r->boxes()[1]->text(), QStringLiteral("abc"));
        editorHooks().fieldList = nullptr;
        // The dialog is deleted here because the test opened it with no parent.
        delete w_fieldlist::current();
    }
};

// QTEST_MAIN builds the QApplication and runs the private slots, with init and cleanup around each
// one. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPickAids)
#include "tst_pickaids.moc"
