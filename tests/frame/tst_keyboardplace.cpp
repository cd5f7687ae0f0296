// Where the keyboard goes when the station moves it: after 新建 and F6 into the new page's
// first box; after a pane holding it is hidden, Ctrl+Tab, the opened tab closed or the window
// activated again, into a box of the page in front that the page shows; after 模板管理 closed
// or a question given up, back into the box the operator was in. What is typed at once lands
// there, and no writing aid opens for such a move.
#include "cases/w_kuaisu.h"
#include "common/openstored.h"
#include "common/reportboxes.h"
#include "common/stationfixture.h"
#include "common/xdesktop.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/pageview.h"
#include "report/pickaids.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "widgets/clicklabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <memory>

using reportdocs::docHooks;

namespace {
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }
} // namespace

class TestKeyboardPlace : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    QString stored;     // a stored examination

    // The keyboard is in a box of the page in front that the page shows, no aid is open, and
    // what is typed lands in that box. Returns a description of what is wrong, else empty.
    QString keyboardInAShownBox(bool first = false)
    {
        w_rpt *front = activeReport();
        if (!front || !front->isVisible())
            return QStringLiteral("no report page shown");
        QWidget *f = QApplication::focusWidget();
        const QVector<QWidget *> stops = front->editor()->tabStops();
        if (!stops.contains(f))
            return QStringLiteral("the keyboard is in %1, no box of the page in front")
                .arg(f ? f->metaObject()->className() + QStringLiteral(" ") + f->objectName() : QStringLiteral("nothing"));
        if (first && f != stops.first())
            return QStringLiteral("the keyboard is not in the first box");
        if (!front->pageView()->areaInView().intersects(f->geometry()))
            return QStringLiteral("the box with the keyboard is out of view");
        if (front->aids() && front->aids()->shown())
            return QStringLiteral("a writing aid opened");
        const QString before = textOf(f);
        QTest::keyClicks(f, QStringLiteral("KB"));
        if (!textOf(f).contains(QStringLiteral("KB")) || textOf(f) == before)
            return QStringLiteral("what was typed did not land in the box");
        return QString();
    }

    // Every text of both report pages: what was typed must land in none of them.
    static QString reportTexts()
    {
        QString all;
        for (const QString &tag : {QStringLiteral("rpt_cur"), QStringLiteral("rpt_open")}) {
            w_rpt *r = w_rpt::byTag(tag);
            if (!r)
                continue;
            for (QLineEdit *b : r->boxes())
                all += b->text() + QLatin1Char('|');
            for (QLineEdit *b : r->fieldBoxes())
                all += b->text() + QLatin1Char('|');
            for (RichTextBox *b : r->bodies())
                all += b->toPlainText() + QLatin1Char('|');
        }
        return all;
    }

    // Each of the next n questions' windows takes the activation and closes, as a real one does.
    void questionsTakeTheWindow(int n)
    {
        if (n <= 0)
            return;
        DialogSeam::whileNextAsked([this, n] {
            QWidget question(mdi, Qt::Dialog);
            question.resize(200, 80);
            question.show();
            question.activateWindow();
            if (!QTest::qWaitForWindowActive(&question, XDesktop::kWindowManagerMs))
                qWarning("the question's window did not become active");
            question.close();
            questionsTakeTheWindow(n - 1);
        });
    }

    // Another window active for a moment, then the main window again.
    void activateAnotherWindowAndBack()
    {
        QLineEdit other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other, XDesktop::kWindowManagerMs));
        other.close();
        mdi->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mdi, XDesktop::kWindowManagerMs));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startReportStation(st, mdi, bar));
        // The report page in front, not the live video.
        mdi->setCaptureVisible(false);
        const QStringList ids = storeExaminations(mdi, {QStringLiteral("张三丰")});
        QCOMPARE(ids.size(), 1);
        stored = ids[0];
        DialogSeam::reset();
    }
    void cleanup()
    {
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    // 新建 (its button) and F6, from the current page and from the opened one, after a
    // question and without one: typed at once, the text is in the new page's first box.
    void newPutsTheKeyboardIntoTheFirstBox_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("fromOpened");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("lastInBody");
        QTest::newRow("新建") << false << false << false << false;
        QTest::newRow("F6") << true << false << false << false;
        QTest::newRow("F6 from the opened page") << true << true << false << false;
        QTest::newRow("新建 after 否") << false << false << true << false;
        QTest::newRow("F6 from the opened page after 是") << true << true << true << false;
        QTest::newRow("F6 after typing in a body") << true << false << false << true;
        QTest::newRow("新建 after typing in a body, 否") << false << false << true << true;
    }
    void newPutsTheKeyboardIntoTheFirstBox()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, fromOpened);
        QFETCH(bool, asked);
        QFETCH(bool, lastInBody);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        if (!asked)
            QVERIFY(reportdocs::saveBg());
        if (lastInBody) {
            // The operator was last in a body the page shows, which the new page keeps.
            RichTextBox *body = activeReport()->body(0);
            QVERIFY(body && body->isVisible());
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(QApplication::focusWidget(), body);
        }
        // The keyboard somewhere else first: a pane's box.
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        w_kuaisu::instance()->txt_value->setFocus();
        if (fromOpened)
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        DialogSeam::queueAnswer(fromOpened ? ID_YES : ID_NO);
        if (byKey)
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        else
            bar->pkv_new->click();
        QCOMPARE(DialogSeam::messages().size(), asked ? 1 : 0);
        const QString fault = keyboardInAShownBox(true);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A docked pane holding the keyboard hidden by its button: the keyboard goes into the page
    // in front, into a box it shows, and opens no aid there.
    void hidingAPaneKeepsTheKeyboardInView_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("inBody");
        QTest::newRow("current page") << false << false << false;
        QTest::newRow("current page scrolled down") << false << true << false;
        QTest::newRow("opened page") << true << false << false;
        QTest::newRow("the operator in a body whose top is scrolled away") << false << true << true;
    }
    void hidingAPaneKeepsTheKeyboardInView()
    {
        QFETCH(bool, opened);
        QFETCH(bool, scrolled);
        QFETCH(bool, inBody);
        if (opened)
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        w_rpt *front = activeReport();
        if (scrolled) {
            // The window small enough that the page scrolls, scrolled to its end.
            mdi->resize(900, 500);
            QTRY_VERIFY(front->pageView()->areaInView().height() < front->pageWidget()->height());
            front->pageView()->showArea(QRect(0, front->pageWidget()->height() - 2, 1, 1));
        }
        RichTextBox *body = nullptr;
        if (inBody) {
            // The page scrolled so that a body begins above the view, and the operator clicked
            // into it where it shows: the caret is in view, the body's top is not.
            for (RichTextBox *b : front->bodies())
                if (!body && b->isVisible() && b->height() > 120)
                    body = b;
            QVERIFY(body);
            body->setText(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八\n九\n十"));
            front->pageView()->showArea(QRect(0, body->y() + 40, 1, front->pageView()->areaInView().height() - 1));
            QTRY_COMPARE(front->pageView()->areaInView().top(), body->y() + 40);
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(8, 80));
            QCOMPARE(QApplication::focusWidget(), body);
        }
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        QLineEdit *value = w_kuaisu::instance()->txt_value;
        value->setFocus();
        QCOMPARE(QApplication::focusWidget(), value);
        const QRect view = front->pageView()->areaInView();
        mdi->cmd_kuai->click();
        QVERIFY(!mdi->dock->isShown(QStringLiteral("w_kuaisu")));
        // The page stays where the operator left it.
        QCOMPARE(front->pageView()->areaInView(), view);
        if (body)
            QCOMPARE(QApplication::focusWidget(), body);
        const QString fault = keyboardInAShownBox();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The station moves the keyboard only where it has to: a pane hidden that does not hold it
    // leaves it where the operator typed, and while the live video is in front nothing is put
    // into the report under it.
    void keyboardStaysOffAPageNotInUse_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("a pane the keyboard is not in hidden") << QStringLiteral("pane");
        QTest::newRow("the live video in front, the pane holding the keyboard hidden") << QStringLiteral("video pane");
        QTest::newRow("the live video in front, F6's notice closed") << QStringLiteral("video notice");
        QTest::newRow("the live video in front, F6 answered 否") << QStringLiteral("video new");
    }
    void keyboardStaysOffAPageNotInUse()
    {
        QFETCH(QString, move);
        const bool video = move.startsWith(QLatin1String("video"));
        mdi->fbookshow();
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        QLineEdit *value = w_kuaisu::instance()->txt_value;
        value->setText(QString());
        if (move == QLatin1String("video new"))
            w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        if (video) {
            QVERIFY(operatorInABoxWithAList());
            click(bar->imtab[0]);
            QVERIFY(mdi->captureVisible());
        }
        value->setFocus();
        QCOMPARE(QApplication::focusWidget(), value);
        if (move == QLatin1String("video pane")) {
            mdi->cmd_kuai->click();
        } else if (move == QLatin1String("pane")) {
            mdi->dock->hidePanel(QStringLiteral("frmBook"));
        } else {
            DialogSeam::queueAnswer(move == QLatin1String("video new") ? ID_NO : ID_OK);
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
            QCOMPARE(DialogSeam::messages().size(), 1);
            QVERIFY(DialogSeam::messages().first().contains(move == QLatin1String("video new")
                                                             ? QStringLiteral("是否保存") : QStringLiteral("不需要重复新建")));
            // The answer 否 made a new examination, its name empty.
            QCOMPARE(w_fieldwrite::instance()->fieldText(QStringLiteral("姓名")), QString());
            QVERIFY(mdi->captureVisible());
        }
        const QString before = reportTexts();
        QWidget *f = QApplication::focusWidget();
        if (f)
            QTest::keyClicks(f, QStringLiteral("KB"));
        QCOMPARE(reportTexts(), before);
        if (video) {
            for (const char *tag : {"rpt_cur", "rpt_open"})
                if (w_rpt *r = w_rpt::byTag(QLatin1String(tag)))
                    QVERIFY2(!r->isAncestorOf(f), tag);
        } else {
            QCOMPARE(f, value);
            QCOMPARE(value->text(), QStringLiteral("KB"));
        }
    }

    // The boxes Qt passes the keyboard through while the station hides one page and shows the
    // other are not where the operator was: the page brought back gives the keyboard to the
    // box the operator left.
    void boxPassedWhileHiddenIsNotTheLastOne()
    {
        w_rpt *cur = activeReport();
        const QVector<QWidget *> stops = cur->editor()->tabStops();
        QVERIFY(stops.size() > 2);
        QWidget *left = stops[1];
        click(left);
        QCOMPARE(QApplication::focusWidget(), left);
        QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        QVERIFY(!cur->isVisible());
        click(bar->imtab[1]);
        QVERIFY(cur->isVisible());
        QCOMPARE(QApplication::focusWidget(), left);
        const QString fault = keyboardInAShownBox();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Ctrl+Tab in the report area, the opened tab closed with its cross, the window activated
    // again after another one: the keyboard is in a box of the page shown.
    void stationMovesKeepTheKeyboardInAShownBox_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("Ctrl+Tab") << QStringLiteral("ctrltab");
        QTest::newRow("Ctrl+Tab with a stored examination open") << QStringLiteral("ctrltab opened");
        QTest::newRow("opened tab closed") << QStringLiteral("close");
        QTest::newRow("window activated again") << QStringLiteral("activate");
    }
    void stationMovesKeepTheKeyboardInAShownBox()
    {
        QFETCH(QString, move);
        if (move != QLatin1String("ctrltab"))
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        // The operator at work in the page: a body clicked.
        RichTextBox *body = nullptr;
        for (RichTextBox *b : activeReport()->bodies())
            if (!body && b->isVisible())
                body = b;
        QVERIFY(body);
        QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(QApplication::focusWidget(), body);
        if (move.startsWith(QLatin1String("ctrltab"))) {
            QWidget *f = QApplication::focusWidget();
            QTest::keyClick(f ? f : mdi, Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : mdi, Qt::Key_Control);
        } else if (move == QLatin1String("close")) {
            click(bar->tclose);
            QVERIFY(!reportInFront().opened());
        } else {
            activateAnotherWindowAndBack();
        }
        const QString fault = keyboardInAShownBox();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // The operator typing in 检查所见 of the page in front (or in 姓名) turns to a pane: 模板管理
    // opened by its button and closed (退出, 退出 with a change → 否, its window's cross), or
    // 上一报告/下一报告 and F6 given up at their question about edits; or leaves by 退出 with
    // both examinations changed and gives it up at any of its questions (the opened
    // examination's, the current one's, 确认是否退出) or by a save that fails. Once the main
    // window is active again, what is typed lands in the box the operator was in, and nowhere
    // else.
    void closingGivesTheKeyboardBack_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("opened");     // the opened examination's page in front
        QTest::addColumn<bool>("inName");     // the operator in 姓名, not in 检查所见
        for (bool opened : {false, true}) {
            const char *page = opened ? "the opened page" : "the current page";
            for (const char *move : {"模板管理 退出", "模板管理 changed, 退出, 否", "模板管理 cross", "F6 取消"})
                QTest::addRow("%s, %s", move, page) << move << opened << false;
        }
        QTest::newRow("F6 取消, the operator in 姓名") << "F6 取消" << false << true;
        QTest::newRow("下一报告 取消") << "下一报告 取消" << true << false;
        QTest::newRow("上一报告 取消") << "上一报告 取消" << true << false;
        // 退出's answers in order; "fails": the save of its 是 fails.
        QTest::newRow("退出 取消, the current page") << "退出 取消" << false << false;
        QTest::newRow("退出 是 否 否, the current page") << "退出 是 否 否" << false << false;
        QTest::newRow("退出 是 否 否, the opened page") << "退出 是 否 否" << true << false;
        QTest::newRow("退出 是 否 否, the operator in 姓名") << "退出 是 否 否" << false << true;
        QTest::newRow("退出 否 取消, the opened page") << "退出 否 取消" << true << false;
        QTest::newRow("退出 否 是 否, the current page") << "退出 否 是 否" << false << false;
        QTest::newRow("退出 是 fails, the opened page") << "退出 是 fails" << true << false;
        QTest::newRow("退出 否 是 fails, the current page") << "退出 否 是 fails" << false << false;
        // The operator turned to a pane's box before 退出: the keyboard goes back to the box last
        // used on the page.
        QTest::newRow("退出 是 否 否, the current page, the keyboard in a pane")
            << "退出 是 否 否, the keyboard in a pane" << false << false;
        QTest::newRow("退出 是 否 否, the operator in 姓名, the keyboard in a pane")
            << "退出 是 否 否, the keyboard in a pane" << false << true;
        QTest::newRow("退出 否 取消, the opened page, the keyboard in a pane")
            << "退出 否 取消, the keyboard in a pane" << true << false;
    }
    void closingGivesTheKeyboardBack()
    {
        QFETCH(QString, move);
        QFETCH(bool, opened);
        QFETCH(bool, inName);
        appState().g_right_templates = true;
        // Two stored examinations listed in the quick search; the current one changed.
        QCOMPARE(storeExaminations(mdi, {QStringLiteral("李四")}).size(), 1);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        mdi->fbookshow();
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        w_kuaisu *pane = w_kuaisu::instance();
        const bool quit = move.startsWith(QStringLiteral("退出"));
        if (opened || quit) {
            pane->ExBtn5->click();
            QTRY_COMPARE(pane->dgd_currday->model()->rowCount(), 2);
            const QModelIndex row = pane->dgd_currday->model()->index(move.startsWith(QStringLiteral("上一报告")) ? 1 : 0, 0);
            pane->dgd_currday->setCurrentIndex(row);
            Q_EMIT pane->dgd_currday->doubleClicked(row);
            QVERIFY(reportInFront().opened());
        }
        if (quit) {
            // The opened examination changed too, so that 退出 asks about it first.
            activeReport()->body(0)->setText(QStringLiteral("OPENEDEDIT"));
            if (!opened)
                click(bar->imtab[1]);
            QCOMPARE(reportInFront().opened(), opened);
        }
        // The operator at work: 检查所见 clicked and typed into (an edit of the opened page).
        w_rpt *front = activeReport();
        QWidget *box = inName ? static_cast<QWidget *>(front->fieldBoxes().value(0)) : front->body(0);
        QVERIFY(box && box->isVisible());
        if (auto *body = qobject_cast<RichTextBox *>(box))
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        else
            click(box);
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(box, QStringLiteral("A"));
        DialogSeam::reset();
        int questions = 1;
        if (move.startsWith(QStringLiteral("模板管理"))) {
            questions = move.contains(QStringLiteral("changed")) ? 1 : 0;
            QTest::mouseClick(frmBook::instance()->exbt_mbgl, Qt::LeftButton);
            frmbgl *manager = frmbgl::loaded();
            QVERIFY(manager && manager->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(manager, XDesktop::kWindowManagerMs));
            if (move.contains(QStringLiteral("changed"))) {
                manager->content_changed = true;
                DialogSeam::queueAnswer(ID_NO);
            }
            if (move.endsWith(QStringLiteral("cross")))
                manager->close();
            else
                QTest::mouseClick(manager->exbt_exit, Qt::LeftButton);
            QVERIFY(!manager->isVisible());
        } else if (quit) {
            // The answers in order, and a failing save said in a message of its own.
            const QStringList steps = move.section(QLatin1Char(','), 0, 0).split(QLatin1Char(' ')).mid(1);
            for (const QString &a : steps) {
                if (a != QLatin1String("fails"))
                    DialogSeam::queueAnswer(a == QStringLiteral("是") ? ID_YES : a == QStringLiteral("否") ? ID_NO : ID_CANCEL);
            }
            questions = int(steps.size());
            if (move.contains(QStringLiteral("the keyboard in a pane"))) {
                click(pane->txt_value);
                QCOMPARE(QApplication::focusWidget(), pane->txt_value);
            }
            if (steps.last() == QLatin1String("fails")) {
                const QStringList folders{currentDocument().dir(), openedDocument().dir()};
                setWriteFaultForTesting([folders](const QString &path) {
                    return path.startsWith(folders[0]) || path.startsWith(folders[1]);
                });
            }
            bool ended = false;
            backup::quitHooks().endProcess = [&ended] { ended = true; };
            questionsTakeTheWindow(questions);
            bar->exbt_exit->click();
            setWriteFaultForTesting({});
            backup::quitHooks().endProcess = nullptr;
            QVERIFY(!ended);
            if (steps.last() == QLatin1String("fails"))
                QVERIFY2(DialogSeam::messages().last().startsWith(QStringLiteral("写出错！")), qPrintable(DialogSeam::messages().last()));
        } else {
            DialogSeam::queueAnswer(ID_CANCEL);
            questionsTakeTheWindow(1);
            if (move.startsWith(QStringLiteral("F6")))
                StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
            else
                QTest::mouseClick(move.startsWith(QStringLiteral("上一报告")) ? pane->cmd_up : pane->cmd_down, Qt::LeftButton);
        }
        QVERIFY2(DialogSeam::asked().size() == questions, qPrintable(DialogSeam::messages().join(QLatin1String(" | "))));
        // The main window active again (a window manager gives it back; the offscreen platform
        // does not by itself).
        if (!mdi->isActiveWindow())
            mdi->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mdi, XDesktop::kWindowManagerMs));
        QCOMPARE(activeReport(), front);
        QWidget *f = QApplication::focusWidget();
        QVERIFY2(f == box, qPrintable(QStringLiteral("the keyboard is in %1").arg(f ? f->metaObject()->className() + QStringLiteral(" ") + f->objectName() : QStringLiteral("nothing"))));
        QTest::keyClicks(f, QStringLiteral("KB"));
        QVERIFY2(textOf(box).contains(QStringLiteral("AKB")), qPrintable(textOf(box)));
        QCOMPARE(reportTexts().count(QStringLiteral("KB")), 1);
    }

    // Every way a page comes in front: at once typed, the text is in a box of that page the
    // page shows, and no pick list opened though the operator was last in a box that has one.
    void pageInFrontTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("the start, then 当前报告") << QStringLiteral("start");
        QTest::newRow("视频, then 当前报告") << QStringLiteral("video");
        QTest::newRow("the opened tab, then 当前报告") << QStringLiteral("current");
        QTest::newRow("当前报告, then the opened tab") << QStringLiteral("opened");
        QTest::newRow("F6's notice closed") << QStringLiteral("notice");
        QTest::newRow("报告样式 switched away and back") << QStringLiteral("style");
        QTest::newRow("Ctrl+Tab from an examination opened by 病历速查") << QStringLiteral("ctrltab");
        QTest::newRow("下一报告") << QStringLiteral("next");
        QTest::newRow("opened by 病历速查") << QStringLiteral("quick");
    }
    void pageInFrontTakesTheKeyboard()
    {
        QFETCH(QString, move);
        if (move == QLatin1String("start")) {
            // A start of its own: the live video in front, the keyboard where the start left it.
            unloadStation();
            st.reset();
            QVERIFY(startReportStation(st, mdi, bar));
            QVERIFY(mdi->captureVisible());
            click(bar->imtab[1]);
        } else if (move == QLatin1String("video")) {
            QVERIFY(operatorInABoxWithAList());
            click(bar->imtab[0]);
            QVERIFY(mdi->captureVisible());
            click(bar->imtab[1]);
        } else if (move == QLatin1String("current")) {
            QVERIFY(operatorInABoxWithAList());
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
            QVERIFY(operatorInABoxWithAList());
            click(bar->imtab[1]);
            QVERIFY(!reportInFront().opened());
        } else if (move == QLatin1String("opened")) {
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
            QVERIFY(operatorInABoxWithAList());
            click(bar->imtab[1]);
            QVERIFY(operatorInABoxWithAList());
            click(bar->imtab[2]);
            QVERIFY(reportInFront().opened());
        } else if (move == QLatin1String("notice")) {
            QVERIFY(operatorInABoxWithAList());
            // The keyboard on the tab bar, as the start leaves it.
            bar->imtab[1]->setFocus();
            // The current examination is new and unchanged: F6 only says so.
            DialogSeam::queueAnswer(ID_OK);
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
            QCOMPARE(DialogSeam::messages().size(), 1);
            QVERIFY(DialogSeam::messages().first().contains(QStringLiteral("不需要重复新建")));
        } else if (move == QLatin1String("style")) {
            QVERIFY(operatorInABoxWithAList());
            QVERIFY(mdi->cb_rptlist->count() > 1);
            const int was = mdi->cb_rptlist->currentIndex();
            // Chosen in its list as the operator chooses.
            for (int to : {was == 0 ? 1 : 0, was}) {
                mdi->cb_rptlist->setFocus(Qt::MouseFocusReason);
                mdi->cb_rptlist->setCurrentIndex(to);
                Q_EMIT mdi->cb_rptlist->activated(to);
            }
        } else if (move == QLatin1String("quick")) {
            QVERIFY(operatorInABoxWithAList());
            openFromQuickSearch(mdi, QStringLiteral("张三丰"));
            QTRY_VERIFY(reportInFront().opened());
        } else if (move == QLatin1String("ctrltab")) {
            openFromQuickSearch(mdi, QStringLiteral("张三丰"));
            QTRY_VERIFY(reportInFront().opened());
            QWidget *f = QApplication::focusWidget();
            QTest::keyClick(f ? f : mdi, Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyRelease(QApplication::focusWidget() ? QApplication::focusWidget() : mdi, Qt::Key_Control);
        } else {
            QVERIFY(operatorInABoxWithAList());
            const QStringList more = storeExaminations(mdi, {QStringLiteral("李四")});
            QCOMPARE(more.size(), 1);
            openFromQuickSearch(mdi, QStringLiteral("张三丰"));
            QTRY_VERIFY(reportInFront().opened());
            w_kuaisu::instance()->cmd_down->click();
        }
        const QString fault = keyboardInAShownBox();
        QVERIFY2(fault.isEmpty(), qPrintable(move + QStringLiteral(": ") + fault));
    }

    // A box with a pick list, its list closed with Esc: the focus given back by the window
    // activated again, or the report coming to the front again, opens no list.
    void focusGivenBackOpensNoAid_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::newRow("window activated again") << false;
        QTest::newRow("current tab again") << true;
    }
    void focusGivenBackOpensNoAid()
    {
        QFETCH(bool, byTab);
        w_rpt *r = activeReport();
        QWidget *withAid = nullptr;
        for (QWidget *w : r->editor()->tabStops()) {
            w->setFocus(Qt::TabFocusReason);
            if (r->aids()->shown()) {
                withAid = w;
                break;
            }
        }
        QVERIFY2(withAid, "no box of the page has a pick list");
        QTest::keyClick(withAid, Qt::Key_Escape);
        QVERIFY(!r->aids()->shown());
        if (byTab) {
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
            click(bar->imtab[1]);
        } else {
            activateAnotherWindowAndBack();
        }
        // Back in the box the operator left; the report brought forward takes a box it shows.
        if (byTab)
            QVERIFY(r->editor()->tabStops().contains(QApplication::focusWidget()));
        else
            QCOMPARE(QApplication::focusWidget(), withAid);
        QVERIFY(!r->aids()->shown());
    }

    // The same on an X display under a window manager, at both screen sizes, the tests run there
    // by themselves: there a window is activated and given the keyboard only once the window
    // manager has framed it, which the offscreen platform never waits for.
    void onADisplay_data() { XDesktop::addScreenSizeRows(); }
    void onADisplay()
    {
        QFETCH(QString, size);
        const auto run = XDesktop::runOnADisplay(size, {{QStringLiteral("newPutsTheKeyboardIntoTheFirstBox"),
                                                         QStringLiteral("pageInFrontTakesTheKeyboard"),
                                                         QStringLiteral("stationMovesKeepTheKeyboardInAShownBox"),
                                                         QStringLiteral("keyboardStaysOffAPageNotInUse"),
                                                         QStringLiteral("boxPassedWhileHiddenIsNotTheLastOne"),
                                                         QStringLiteral("focusGivenBackOpensNoAid"),
                                                         QStringLiteral("closingGivesTheKeyboardBack")}});
        if (!run.skipped.isEmpty())
            QSKIP(qPrintable(run.skipped));
        QVERIFY2(run.failed.isEmpty(), qPrintable(run.failed));
    }
};

QTEST_MAIN(TestKeyboardPlace)
#include "tst_keyboardplace.moc"
