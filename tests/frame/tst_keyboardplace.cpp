// Where the keyboard goes when the station moves it: after 新建 and F6 into the new page's
// first box; after a pane holding it is hidden, Ctrl+Tab, the opened tab closed or the window
// activated again, into a box of the page in front that the page shows. What is typed at
// once lands there, and no writing aid opens for such a move.
#include "cases/w_kuaisu.h"
#include "common/openstored.h"
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/pageview.h"
#include "report/pickaids.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

using reportdocs::docHooks;

namespace {
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

QString textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *b = qobject_cast<RichTextBox *>(w))
        return b->toPlainText();
    return QString();
}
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

    // Another window active for a moment, then the main window again.
    void activateAnotherWindowAndBack()
    {
        QLineEdit other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        other.close();
        mdi->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mdi));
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
        QTest::newRow("新建") << false << false << false;
        QTest::newRow("F6") << true << false << false;
        QTest::newRow("F6 from the opened page") << true << true << false;
        QTest::newRow("新建 after 否") << false << false << true;
        QTest::newRow("F6 from the opened page after 是") << true << true << true;
    }
    void newPutsTheKeyboardIntoTheFirstBox()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, fromOpened);
        QFETCH(bool, asked);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        if (!asked)
            QVERIFY(reportdocs::saveBg());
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
        QTest::newRow("current page") << false << false;
        QTest::newRow("current page scrolled down") << false << true;
        QTest::newRow("opened page") << true << false;
    }
    void hidingAPaneKeepsTheKeyboardInView()
    {
        QFETCH(bool, opened);
        QFETCH(bool, scrolled);
        if (opened)
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        w_rpt *front = activeReport();
        if (scrolled) {
            // The window small enough that the page scrolls, scrolled to its end.
            mdi->resize(900, 500);
            QTRY_VERIFY(front->pageView()->areaInView().height() < front->pageWidget()->height());
            front->pageView()->showArea(QRect(0, front->pageWidget()->height() - 2, 1, 1));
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
};

QTEST_MAIN(TestKeyboardPlace)
#include "tst_keyboardplace.moc"
