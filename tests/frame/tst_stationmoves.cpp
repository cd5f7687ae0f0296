// The keyboard where the station puts it, seen from the box the operator was in: 新建 and F6
// on an examination that is new already give it back to that box, on the current page; a
// stored examination opened from 病历速查 over the live video takes it into its page; and the
// live video shown and hidden over the page gives it back to the box the operator left, with
// no pick list opened and the page where the operator left it.
#include "cases/w_kuaisu.h"
#include "common/openstored.h"
#include "common/reportboxes.h"
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/pageview.h"
#include "report/pickaids.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"
#include "widgets/stationwindows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

QString nameOf(QWidget *w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() : QStringLiteral("nothing");
}
} // namespace

class TestStationMoves : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    QString stored;     // a stored examination, 张三丰

    // What is typed now lands in box, and in no other box of either page.
    static void typedLandsIn(QWidget *box)
    {
        QWidget *f = QApplication::focusWidget();
        w_rpt *r = activeReport();
        QVERIFY2(f == box, qPrintable(QStringLiteral("the keyboard is in %1 (Tab stop %2), not in %3 (Tab stop %4)")
                                          .arg(nameOf(f)).arg(r->editor()->tabStops().indexOf(f))
                                          .arg(nameOf(box)).arg(r->editor()->tabStops().indexOf(box))));
        const QString before = textOf(box);
        QTest::keyClicks(f, QStringLiteral("KB"));
        QVERIFY2(textOf(box).contains(QStringLiteral("KB")) && textOf(box) != before, qPrintable(textOf(box)));
    }

    // The operator clicks a body of the page in front, one that is not its first box.
    static QWidget *operatorInABody()
    {
        w_rpt *r = activeReport();
        for (RichTextBox *b : r->bodies()) {
            if (b->isVisible() && r->editor()->tabStops().indexOf(b) > 0) {
                QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
                return QApplication::focusWidget() == b ? b : nullptr;
            }
        }
        return nullptr;
    }

    // The station just started made ready for report tests, the report page in front, and
    // (store) one examination stored; false when something is missing.
    bool startedForReports(bool store = true)
    {
        mdi = W_MDI::existing();
        bar = w_pkvkey::existing();
        if (!mdi || !bar)
            return false;
        appState().g_right_modify_report = true;
        mdi->show();
        if (!QTest::qWaitForWindowActive(mdi))
            return false;
        mdi->setCaptureVisible(false);
        const QStringList ids = store ? storeExaminations(mdi, {QStringLiteral("张三丰")}) : QStringList{stored};
        stored = ids.value(0);
        DialogSeam::reset();
        return ids.size() == 1;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startReportStation(st, mdi, bar));
        QVERIFY(startedForReports());
    }
    void cleanup()
    {
        unloadStation();
        reportdocs::docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    // The current examination new and unchanged: 新建 and F6 only say so, and the operator goes
    // on in the body of the current page he was writing in; from the opened page the current
    // one comes in front with it. Changed, the answer 否 starts a new examination: its first box.
    void alreadyNewGivesTheBoxBack_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<bool>("fromOpened");
        QTest::addColumn<bool>("changed");
        QTest::newRow("F6") << true << false << false;
        QTest::newRow("新建") << false << false << false;
        QTest::newRow("F6 from the opened page") << true << true << false;
        QTest::newRow("F6 after a change, 否") << true << false << true;
    }
    void alreadyNewGivesTheBoxBack()
    {
        QFETCH(bool, byKey);
        QFETCH(bool, fromOpened);
        QFETCH(bool, changed);
        w_rpt *cur = activeReport();
        QWidget *body = operatorInABody();
        QVERIFY(body);
        if (changed)
            w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        if (fromOpened) {
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
            QVERIFY(operatorInABody());
        }
        DialogSeam::queueAnswer(changed ? ID_NO : ID_OK);
        if (byKey)
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        else
            bar->pkv_new->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(changed ? QStringLiteral("是否保存") : QStringLiteral("不需要重复新建")),
                 qPrintable(DialogSeam::messages().first()));
        QVERIFY(!reportInFront().opened());
        QCOMPARE(activeReport(), cur);
        QVERIFY(cur->isVisible());
        typedLandsIn(changed ? cur->editor()->tabStops().first() : body);
    }

    // 病历速查 opens a stored examination by the name typed into it and Enter: its page comes in
    // front, over the live video, over the current page and on a station without live video,
    // and takes the keyboard from the pane.
    void quickSearchOpensIntoItsPage_data()
    {
        QTest::addColumn<QString>("front");
        QTest::newRow("over the live video") << QStringLiteral("video");
        QTest::newRow("over the current page") << QStringLiteral("page");
        QTest::newRow("no live video on the station") << QStringLiteral("none");
    }
    void quickSearchOpensIntoItsPage()
    {
        QFETCH(QString, front);
        if (front == QLatin1String("none")) {
            // Started again with a capture back-end the station does not know: no capture window.
            QVERIFY(ini_write(QStringLiteral("视频接口类型"), QStringLiteral("value"), QStringLiteral("usb"), st->setIni()));
            unloadStation();
            QVERIFY((new w_qidong)->Form_Load());
            QVERIFY(startedForReports(false));
            QVERIFY(!stationWindows().g_capture_window);
        }
        QVERIFY(operatorInABody());
        if (front == QLatin1String("video")) {
            click(bar->imtab[0]);
            QVERIFY(mdi->captureVisible());
        }
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        w_kuaisu *pane = w_kuaisu::instance();
        pane->cb_name->setCurrentText(QStringLiteral("姓名"));
        click(pane->txt_value);
        pane->txt_value->setText(QStringLiteral("张三丰"));   // as an input method gives it
        QTest::keyClick(pane->txt_value, Qt::Key_Return);
        QTRY_VERIFY(reportInFront().opened());
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(openedDocument().id(), stored);
        QVERIFY(!mdi->captureVisible());
        w_rpt *opened = w_rpt::byTag(QStringLiteral("rpt_open"));
        QVERIFY(opened && opened->isVisible() && activeReport() == opened);
        QWidget *f = QApplication::focusWidget();
        // A page the operator has not typed in yet: its first box, as from any other front.
        QVERIFY2(f == opened->editor()->tabStops().value(0), qPrintable(nameOf(f)));
        QVERIFY(opened->pageView()->areaInView().intersects(f->geometry()));
        QVERIFY(!opened->aids()->shown());
        typedLandsIn(f);
        QCOMPARE(pane->txt_value->text(), QStringLiteral("张三丰"));
    }

    // The live video shown over the page and taken away again by the page's tab: the keyboard is
    // back in the box the operator left, its pick list closed, the page where he left it.
    void videoAwayGivesTheBoxBack_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("current page") << false << false;
        QTest::newRow("current page scrolled down") << false << true;
        QTest::newRow("opened page") << true << false;
    }
    void videoAwayGivesTheBoxBack()
    {
        QFETCH(bool, opened);
        QFETCH(bool, scrolled);
        if (opened)
            QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        w_rpt *front = activeReport();
        if (scrolled) {
            mdi->resize(900, 500);
            QTRY_VERIFY(front->pageView()->areaInView().height() < front->pageWidget()->height());
        }
        QWidget *box = operatorInABoxWithAList();
        QVERIFY(box);
        if (scrolled) {
            // The page scrolled a little under the box, the box still shown.
            front->pageView()->showArea(QRect(0, box->y() - 10, 1, front->pageView()->areaInView().height() - 1));
            QTRY_VERIFY(front->pageView()->areaInView().contains(box->geometry()));
        }
        const QRect view = front->pageView()->areaInView();
        click(bar->imtab[0]);
        QVERIFY(mdi->captureVisible());
        click(bar->imtab[opened ? 2 : 1]);
        QVERIFY(!mdi->captureVisible());
        QCOMPARE(activeReport(), front);
        QVERIFY(!front->aids()->shown());
        QCOMPARE(front->pageView()->areaInView(), view);
        typedLandsIn(box);
    }
};

QTEST_MAIN(TestStationMoves)
#include "tst_stationmoves.moc"
