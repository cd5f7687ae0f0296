// The report page taking input: focus bookkeeping for the writing aids, the hint above a
// focused box, Enter chains by tab number, Tab walking the page with the focused element in
// view, bodies growing once, and the settings double-clicks of one-line boxes and record
// fields.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/w_rpt.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {
constexpr int kBody = -1000;    // a tab stop that is a body
}

class TestEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    w_rpt *r = nullptr;
    QStringList opened;   // what the settings hooks were asked to open

    QString templatePath() const { return st->path(QStringLiteral("rpt_template/内镜报告.ini")); }
    // The whole of w lies in the part of the page the window shows.
    bool inView(QWidget *w) const
    {
        const int height = r->horizontalBar()->isHidden() ? r->viewport()->height() : r->horizontalBar()->y();
        const QRect shown(0, 0, r->verticalBar()->x(), height);
        return shown.contains(QRect(w->mapTo(r->viewport(), QPoint(0, 0)), w->size()));
    }
    int fieldOf(const QString &caption) const
    {
        for (int i = 0; i < r->fieldCaptions().size(); ++i)
            if (r->fieldCaptions()[i]->text() == caption)
                return i;
        return -1;
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        AppState &s = appState();
        currentDocument().setTemplate(QStringLiteral("内镜报告"));
        s.g_layout_path = templatePath();
        s.g_field_hints_on = true;
        opened.clear();
        editorHooks() = EditorHooks();
        editorHooks().fieldList = [this](const QString &c, const QString &path, int sel, const QString &) {
            opened << QStringLiteral("list %1 %2 %3").arg(c, path.mid(st->dir().size())).arg(sel);
        };
        editorHooks().doctorList = [this](const QString &doctor, const QString &department) {
            opened << QStringLiteral("doctors %1 %2").arg(doctor, department);
        };
        r = w_rpt::create(QStringLiteral("rpt_cur"));
        r->s_loadrpt();
        r->show();
    }
    void cleanup()
    {
        delete r;
        delete w_fieldwrite::loaded();
        editorHooks() = EditorHooks();
        st.reset();
    }

    void enterChain_data()
    {
        QTest::addColumn<QVector<int>>("tabs");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QVector<int>>("focused");
        QTest::newRow("box 0 moves to box 1") << QVector<int>{0, 2, 1} << 0 << 0 << QVector<int>{2};
        QTest::newRow("two boxes numbered n+1: the later keeps it") << QVector<int>{3, 4, 4} << 0 << 0 << QVector<int>{1, 2};
        QTest::newRow("highest number stays") << QVector<int>{1, 2} << 1 << 0 << QVector<int>{};
        QTest::newRow("negative number does nothing") << QVector<int>{-1, 0} << 0 << 0 << QVector<int>{};
        QTest::newRow("field numbered 0 keeps the focus") << QVector<int>{0, 1} << 0 << 1 << QVector<int>{};
        QTest::newRow("field 1 moves to field 2") << QVector<int>{1, 3, 2} << 0 << 1 << QVector<int>{2};
    }
    void enterChain()
    {
        QFETCH(QVector<int>, tabs);
        QFETCH(int, from);
        QFETCH(int, minimum);
        QFETCH(QVector<int>, focused);
        QCOMPARE(::enterChain(tabs, from, minimum), focused);
    }

    void tabOrder_data()
    {
        QTest::addColumn<QVector<int>>("numbers");   // kBody: a body
        QTest::addColumn<QVector<int>>("tops");
        QTest::addColumn<QVector<int>>("lefts");
        QTest::addColumn<QVector<int>>("order");
        QTest::newRow("by number, not by place") << QVector<int>{3, 1, 2} << QVector<int>{0, 100, 50}
                                                 << QVector<int>{0, 0, 0} << QVector<int>{1, 2, 0};
        QTest::newRow("record fields and one-line boxes in one order")
            << QVector<int>{11, 12, 2, 1} << QVector<int>{800, 850, 100, 100} << QVector<int>{0, 0, 200, 50}
            << QVector<int>{3, 2, 0, 1};
        QTest::newRow("equal numbers by place") << QVector<int>{2, 2, 2} << QVector<int>{10, 10, 5}
                                                << QVector<int>{90, 5, 300} << QVector<int>{2, 1, 0};
        QTest::newRow("unnumbered boxes after the numbered, by place")
            << QVector<int>{0, 5, -1, 0} << QVector<int>{200, 300, 100, 100} << QVector<int>{0, 0, 50, 10}
            << QVector<int>{1, 3, 2, 0};
        QTest::newRow("bodies last, top to bottom") << QVector<int>{kBody, 7, kBody, 0}
                                                    << QVector<int>{500, 900, 300, 950} << QVector<int>{0, 0, 0, 0}
                                                    << QVector<int>{1, 3, 2, 0};
    }
    void tabOrder()
    {
        QFETCH(QVector<int>, numbers);
        QFETCH(QVector<int>, tops);
        QFETCH(QVector<int>, lefts);
        QFETCH(QVector<int>, order);
        QVector<TabStop> stops;
        for (int i = 0; i < numbers.size(); ++i)
            stops.append({numbers[i] == kBody ? 0 : numbers[i], QRect(lefts[i], tops[i], 50, 20), numbers[i] == kBody});
        QCOMPARE(::tabOrder(stops), order);
    }

    // Tab and Shift+Tab from box to box of the page, each shown as it takes the focus; Tab
    // in a body is a character of it; hidden boxes are passed over.
    void tabWalksThePageInView()
    {
        r->resize(900, 300);            // the page scrolls
        QVERIFY(QTest::qWaitForWindowActive(r));
        // The template numbers its record fields 1 to 10, its one-line boxes 11 and 12, then the
        // fields 检查医师, 报告医师 and 报告时间 at the foot 13 to 15.
        QVector<QLineEdit *> fields;
        for (QLineEdit *f : r->fieldBoxes())
            if (!f->isHidden())
                fields.append(f);
        QCOMPARE(fields.size(), 13);
        QVector<QWidget *> expected(fields.begin(), fields.begin() + 10);
        expected << r->boxes()[0] << r->boxes()[1] << fields[10] << fields[11] << fields[12];
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(ctlHelpContext(expected[i]), i + 1);
        expected << r->body(0) << r->body(1);
        QCOMPARE(r->editor()->tabStops(), expected);

        QTest::mouseClick(fields.first(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), fields.first());
        // The operator scrolled the page away: the next box comes into view as it takes the focus.
        r->verticalBar()->setValue(r->verticalBar()->maximum());
        for (int i = 1; i < expected.size() - 1; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i]);
            QVERIFY2(inView(expected[i]), qPrintable(QString::number(i)));
        }
        QCOMPARE(QApplication::focusWidget(), r->body(0));
        QTest::keyClick(r->body(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), r->body(0));
        QCOMPARE(r->body(0)->Text(), QStringLiteral("\t"));
        QTest::keyClick(r->body(0), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), fields[12]);
        QVERIFY(inView(fields[12]));
        QCOMPARE(r->body(0)->Text(), QStringLiteral("\t"));

        // A hidden box is passed over; Shift+Tab from the first box goes round to the last.
        fields[1]->hide();
        fields.first()->setFocus();
        QTest::keyClick(fields.first(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), fields[2]);
        QTest::keyClick(fields[2], Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), fields.first());
        QTest::keyClick(fields.first(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), r->body(1));
        QVERIFY(inView(r->body(1)));
    }

    // An element the page does not show or that takes no typing is no Tab stop: placed off the
    // page (a box, a record field, a body) or disabled. Tab walks past it.
    void notATabStop_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("made");
        QTest::newRow("box right of the page") << "box" << "right";
        QTest::newRow("record field below the page") << "field" << "below";
        QTest::newRow("body below the page") << "body" << "below";
        QTest::newRow("box above the page") << "box" << "above";
        QTest::newRow("disabled box") << "box" << "disabled";
    }
    void notATabStop()
    {
        QFETCH(QString, element);
        QFETCH(QString, made);
        r->resize(900, 300);
        QVERIFY(QTest::qWaitForWindowActive(r));
        const QVector<QWidget *> before = r->editor()->tabStops();
        QWidget *w = element == QLatin1String("box") ? static_cast<QWidget *>(r->boxes()[1])
            : element == QLatin1String("field")      ? static_cast<QWidget *>(r->fieldBoxes()[3])
                                                     : static_cast<QWidget *>(r->body(1));
        const int at = int(before.indexOf(w));
        QVERIFY(at > 0);
        const QRect page = r->pageWidget()->rect();
        if (made == QLatin1String("right"))
            w->move(page.right() + 10, w->y());
        else if (made == QLatin1String("below"))
            w->move(w->x(), page.bottom() + 10);
        else if (made == QLatin1String("above"))
            w->move(w->x(), -w->height() - 10);
        else
            w->setEnabled(false);
        QVector<QWidget *> expected = before;
        expected.remove(at);
        QCOMPARE(r->editor()->tabStops(), expected);
        // Back from the element after it goes to the one before it.
        QWidget *next = before[(at + 1) % before.size()];
        next->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), next);
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before[at - 1]);
    }

    // The order follows the layout laid out: a box whose layout gives no number has none.
    void tabOrderFollowsTheLayout()
    {
        QFile f(templatePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        QVERIFY(bytes.contains("TabIndex1=11"));
        bytes.replace("TabIndex1=11", "");
        const QString other = st->path(QStringLiteral("other.ini"));
        QFile o(other);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write(bytes);
        o.close();
        appState().g_layout_path = other;
        r->s_loadrpt();
        QCOMPARE(ctlHelpContext(r->boxes()[0]), 0);
        const QVector<QWidget *> order = r->editor()->tabStops();
        QCOMPARE(order.indexOf(r->boxes()[1]), 10);
        QCOMPARE(order.mid(order.size() - 3), (QVector<QWidget *>{r->boxes()[0], r->body(0), r->body(1)}));
    }

    void focusBookkeeping()
    {
        AppState &s = appState();
        ReportEditor *e = r->editor();
        e->c_text_Click(1);
        QCOMPARE(s.g_focus_kind, QStringLiteral("text"));
        QCOMPARE(s.g_focus_text_index, 1);

        e->c_dan_GotFocus(1);
        QCOMPARE(s.g_focus_kind, QStringLiteral("dan"));
        QCOMPARE(s.g_focus_box_index, 1);
        QCOMPARE(r->editor()->target(), r->boxes()[1]);
        QCOMPARE(s.g_focus_text_index, 1);            // a box leaves the body index alone
        QVERIFY(r->editor()->hintFrame()->isVisible());
        QCOMPARE(r->editor()->hintLabel()->text(), QStringLiteral("温馨提示:双击下面文本框可以设置内容"));
        QCOMPARE(r->editor()->hintFrame()->y(), r->boxes()[1]->y() - r->editor()->hintFrame()->height() - 1);
        e->c_dan_LostFocus(1);
        QVERIFY(!r->editor()->hintFrame()->isVisible());

        e->t_field_GotFocus(2);
        QCOMPARE(s.g_focus_kind, QStringLiteral("field"));
        QCOMPARE(s.g_focus_box_index, 2);
        QCOMPARE(r->editor()->target(), r->fieldBoxes()[2]);
        QCOMPARE(r->fieldBoxes()[2]->palette().color(QPalette::Base), QColor(0, 255, 255));
        e->t_field_LostFocus(2);
        QCOMPARE(r->fieldBoxes()[2]->palette().color(QPalette::Base), QColor(224, 224, 224));

        // The opened report shows no hint.
        reportInFront().setOpened(true);
        e->c_dan_GotFocus(0);
        QVERIFY(!r->editor()->hintFrame()->isVisible());
        reportInFront().setOpened(false);
    }

    void bodiesGrowOnce()
    {
        const QSize before = r->body(0)->size();
        r->editor()->c_text_Click(0);
        QCOMPARE(r->body(0)->size(), before + QSize(1, 1));
        r->editor()->c_text_Click(1);
        QCOMPARE(r->body(0)->size(), before + QSize(1, 1));
    }

    void enterWalksThroughTheBoxes()
    {
        QVERIFY(QTest::qWaitForWindowActive(r));
        // Boxes are numbered 11 and 12 by the template.
        r->boxes()[0]->setFocus();
        QTest::keyClick(r->boxes()[0], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), r->boxes()[1]);
        QCOMPARE(appState().g_focus_box_index, 1);
        QTest::keyClick(r->boxes()[1], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), r->boxes()[1]);
        // A box numbered 0 moves on too, to the box numbered 1.
        setCtlHelpContext(r->boxes()[0], 0);
        setCtlHelpContext(r->boxes()[1], 1);
        r->boxes()[0]->setFocus();
        QTest::keyClick(r->boxes()[0], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), r->boxes()[1]);
        // Record fields 1 → 2, never into a one-line box.
        r->fieldBoxes()[0]->setFocus();
        QTest::keyClick(r->fieldBoxes()[0], Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), r->fieldBoxes()[1]);
        QCOMPARE(appState().g_focus_kind, QStringLiteral("field"));
    }

    // The focus that the keys or a writing aid move is brought into view, the page scrolled
    // away from it: Enter in record field 1 reaches every field numbered 2 and ends in the last
    // of them (moved to the foot of the page); Enter in a box reaches the box after it (moved
    // there too), or every box numbered after it and ends in the last of them (at the foot, the
    // first where it was); a writing aid gives the focus back to a record field or box.
    void focusMovedIsShown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter in a record field") << "enter field";
        QTest::newRow("Enter in a box") << "enter box";
        QTest::newRow("Enter in a box, two boxes numbered next") << "enter boxes";
        QTest::newRow("aid gives back a record field") << "aid field";
        QTest::newRow("aid gives back a box") << "aid box";
    }
    void focusMovedIsShown()
    {
        QFETCH(QString, how);
        r->resize(900, 300);            // the page scrolls
        QVERIFY(QTest::qWaitForWindowActive(r));
        const bool field = how.endsWith(QLatin1String("field"));
        QLineEdit *from = field ? r->fieldBoxes()[0] : r->boxes()[0];
        QLineEdit *to = field ? r->fieldBoxes()[1] : r->boxes()[1];
        QCOMPARE(ctlHelpContext(to), ctlHelpContext(from) + 1);
        if (how.startsWith(QLatin1String("enter"))) {
            QLineEdit *last = to;
            if (field) {
                // The foot's last record field is numbered 2 as well: the chain ends there.
                last = r->fieldBoxes()[fieldOf(QStringLiteral("报告时间："))];
                setCtlHelpContext(last, ctlHelpContext(to));
                QVERIFY(last->y() > to->y() + r->viewport()->height());
            } else if (how == QLatin1String("enter boxes")) {
                // A third box, numbered as the second, at the foot of the page; the first two at
                // its top.
                const QString tpl = templatePath();
                const QString dan = QStringLiteral("dan");
                for (const char *key : {"NAME", "TOP", "LEFT", "FONTNAME", "FONTSIZE", "WIDTH", "HEIGHT", "TabIndex"})
                    QVERIFY(ini_write(dan, QLatin1String(key) + QLatin1Char('3'), ini_read(dan, QLatin1String(key) + QLatin1Char('2'), tpl), tpl));
                QVERIFY(ini_write(dan, QStringLiteral("Count"), QStringLiteral("3"), tpl));
                r->s_loadrpt();
                QCOMPARE(r->boxes().size(), 3);
                from = r->boxes()[0];
                to = r->boxes()[1];
                last = r->boxes()[2];
                QCOMPARE(ctlHelpContext(last), ctlHelpContext(to));
                from->move(from->x(), 4);
                to->move(to->x(), from->y() + from->height() + 4);
                last->move(last->x(), r->pageWidget()->height() - last->height() - 4);
                QVERIFY(last->y() > to->y() + r->viewport()->height());
            } else {
                to->move(to->x(), r->pageWidget()->height() - to->height() - 4);
            }
            from->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), from);
            r->editor()->showFocused(from);
            QVERIFY(inView(from));
            QVERIFY(!inView(last));
            QTest::keyClick(from, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), last);
            QVERIFY(inView(last));
        } else {
            r->verticalBar()->setValue(r->verticalBar()->maximum());
            if (inView(from))
                r->verticalBar()->setValue(0);
            QVERIFY(!inView(from));
            QVERIFY(field ? r->editor()->focusField(0) : r->editor()->focusBox(0));
            QTRY_COMPARE(QApplication::focusWidget(), from);
            QVERIFY(inView(from));
        }
    }

    void boxSettingsDrawAListId()
    {
        // The list of box 1 is gone: a new id goes into the template under its key.
        QVERIFY(QFile::remove(st->path(QStringLiteral("set_info/bg_info/dan_list/1001.flt"))));
        r->editor()->c_dan_DblClick(0);
        const QString id = ctlTag(r->boxes()[0]);
        QVERIFY(!id.isEmpty() && id != QStringLiteral("1001"));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("tag1"), templatePath()), id);
        QCOMPARE(opened, QStringList{QStringLiteral("list %1 set_info/bg_info/dan_list/%1.flt 2").arg(id)});
        QCOMPARE(appState().g_fieldlist_mode, QStringLiteral("dan"));

        // A box whose list exists keeps it; the opened report opens nothing.
        opened.clear();
        r->editor()->c_dan_DblClick(1);
        QCOMPARE(opened, QStringList{QStringLiteral("list 1002 set_info/bg_info/dan_list/1002.flt 2")});
        opened.clear();
        reportInFront().setOpened(true);
        r->editor()->c_dan_DblClick(1);
        r->editor()->c_field_DblClick(0);
        reportInFront().setOpened(false);
        QVERIFY(opened.isEmpty());
    }

    void fieldSettings()
    {
        w_fieldwrite::instance();      // the columns and their types
        const int name = fieldOf(QStringLiteral("姓名："));
        QVERIFY(name >= 0);
        r->editor()->c_field_DblClick(name);
        QCOMPARE(opened, QStringList{QStringLiteral("list 姓名 set_info/bg_info/field_list/姓名.flt 1")});
        QCOMPARE(stationWindows().g_fieldlist_target.data(), r->fieldBoxes()[name]);

        opened.clear();
        r->editor()->c_field_DblClick(fieldOf(QStringLiteral("报告时间：")));   // a date column
        QVERIFY(opened.isEmpty());

        const int doctor = fieldOf(QStringLiteral("检查医师："));
        r->fieldCaptions()[doctor]->setText(QStringLiteral("送诊医师："));
        r->editor()->c_field_DblClick(doctor);
        QCOMPARE(opened, QStringList{QStringLiteral("doctors 送诊医师 送诊科室")});
    }
};

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
