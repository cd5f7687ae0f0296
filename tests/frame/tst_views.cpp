// Views and the tab bar on a started station: tab marks, the opened-report tab and its
// caption, the template list kept in step with the shown report, the docking keys and the
// small commands of the bar and the option menu.
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Marks which of the two report tabs, current (1) or opened (2), holds the report in front. It
// stays on tab 1 even while the video tab (0) is selected.
const QChar kMark(0x300A);
// Caption colour of the selected tab, compared against the label's WindowText role.
const QColor kRed(255, 0, 0);
const QColor kGrey(0x80, 0x80, 0x80);

// Reads the palette's WindowText role, which is where the tab labels' caption colour is checked.
QColor colourOf(QWidget *w) { return w->palette().color(QPalette::WindowText); }
// Clicks at (3, 3) with no modifier keys, a point that lies inside even a small label or icon.
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }
}

// Each test gets a freshly started station from init and unloads it in cleanup. Flags such as the
// template lock, the rights and the dialog record therefore do not carry over between tests.
class TestViews : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    // Set again by init for every test and left dangling after cleanup.
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    // The panel docked under the key "frmBook". init checks that it starts hidden.
    QWidget *book = nullptr;

    // A stored examination opened the way the case browser does it.
    void openStored(const QString &name, int templateIndex)
    {
        // The template index must be set before showopenrpt runs, because that call moves
        // cb_rptlist to it. Index 1 leaves the combo at 1, while index 100 is outside the list and
        // leaves it at 0.
        openedDocument().setTemplateIndex(templateIndex);
        // The caption comes from openedCaption. The tests expect "张三" to give "张三的报告", and an
        // empty name to give "打开的报告", each followed by kMark once the tab is shown.
        bar->lbtab[2]->setText(w_pkvkey::openedCaption(name));
        bar->showtab();
        mdi->showopenrpt();
    }

private Q_SLOTS:
    // A fixed three-item template list with the document at index 0 makes the combo-index checks
    // meaningful. Resetting DialogSeam makes message counts start at zero.
    void init()
    {
        mdi = startStation(st);
        bar = w_pkvkey::existing();
        QVERIFY(mdi && bar);
        book = mdi->dock->panel(QStringLiteral("frmBook"));
        // The lowercase key finds the same dock as "frmBook", so dock keys ignore case;
        // dockKeysAndPanelWidth checks this directly.
        QVERIFY(book && mdi->dock->dockOf(QStringLiteral("frmbook"))->isHidden());
        mdi->cb_rptlist->clear();
        mdi->cb_rptlist->addItems({QStringLiteral("内镜报告"), QStringLiteral("标准图文报告"), QStringLiteral("其它")});
        mdi->cb_rptlist->setCurrentIndex(0);
        currentDocument().setTemplateIndex(0);
        DialogSeam::reset();
    }
    void cleanup()
    {
        unloadStation();
        st.reset();
    }

    // The tab bar lies over the window's top: the docked panels' buttons and the views begin
    // below it, and the views show no caption bar of their own there.
    void tabBarHidesNothingBelowIt()
    {
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        // QRect::bottom() is the last row inside the frame, so a bar covering rows 0..39 gives
        // barBottom 40, the first row below it.
        const int barBottom = bar->frameGeometry().bottom() + 1;
        QWidget *list = mdi->dock->dockOf(QStringLiteral("w_imglist"));
        QVERIFY(list);
        QVERIFY(list->mapToGlobal(QPoint(0, 0)).y() >= barBottom);
        QVERIFY(mdi->mdiArea()->mapToGlobal(QPoint(0, 0)).y() >= barBottom);
        QVERIFY(!mdi->mdiArea()->subWindowList().isEmpty());
        // Every view window must be frameless, not just the active one.
        for (QMdiSubWindow *sub : mdi->mdiArea()->subWindowList())
            QVERIFY(sub->windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // Both the tab's icon (imtab) and its label (lbtab) act as click targets: icon 1 selects the
    // current report, label 0 selects the video view.
    void videoAndCurrentReportTabs()
    {
        QVERIFY(mdi->captureVisible());
        click(bar->imtab[1]);
        QCOMPARE(colourOf(bar->lbtab[1]), kRed);
        QCOMPARE(colourOf(bar->lbtab[0]), kGrey);
        QVERIFY(mdi->dock->isShown(QStringLiteral("frmBook")));
        QVERIFY(mdi->op_now->isChecked());
        QVERIFY(!mdi->captureVisible());
        QVERIFY(activeReport() && activeReport()->isVisible());
        QCOMPARE(mdi->mdiArea()->activeSubWindow()->widget(), activeReport());

        click(bar->lbtab[0]);
        QCOMPARE(colourOf(bar->lbtab[0]), kRed);
        QCOMPARE(colourOf(bar->lbtab[1]), kGrey);
        QVERIFY(!mdi->dock->isShown(QStringLiteral("frmBook")));
        QVERIFY(mdi->captureVisible());
        // Going back to video keeps the mark on the current-report tab, and no opened report is in
        // front.
        QVERIFY(bar->lbtab[1]->text().endsWith(kMark));
        QVERIFY(!bar->pkv_new->isHidden());
        QVERIFY(!reportInFront().opened());
    }

    void openedReportAndBack()
    {
        // Records the combo lock at each index change. Opening moves the combo 0→1 and going back
        // moves it 1→0, so two entries are expected, both true, with the lock cleared afterwards.
        QVector<bool> lockDuringChange;
        connect(mdi->cb_rptlist, &QComboBox::currentIndexChanged, this,
                [&] { lockDuringChange << appState().g_template_combo_lock; });

        openStored(QStringLiteral("张三"), 1);
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("张三的报告") + kMark);
        QVERIFY(!bar->imtab[2]->isHidden() && !bar->tclose->isHidden());
        QCOMPARE(mdi->cmd_psn->text(), QStringLiteral("打印-保存"));
        QVERIFY(reportInFront().opened());
        QVERIFY(mdi->op_open->isChecked());
        QVERIFY(bar->pkv_new->isHidden());
        QVERIFY(!bar->lbtab[1]->text().endsWith(kMark));
        QCOMPARE(colourOf(bar->lbtab[2]), kRed);
        QCOMPARE(mdi->cb_rptlist->currentIndex(), 1);
        QVERIFY(mdi->dock->isShown(QStringLiteral("frmBook")));
        w_rpt *opened = activeReport();
        QVERIFY(opened && opened->tag() == QStringLiteral("rpt_open"));
        QCOMPARE(opened->windowTitle(), QStringLiteral("打开的报告"));
        // The opened report's page is painted grey (0xE0 on each channel), unlike the current
        // report's page.
        QCOMPARE(opened->pageWidget()->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));

        click(bar->imtab[1]);
        QVERIFY(bar->lbtab[1]->text().endsWith(kMark));
        QVERIFY(!bar->lbtab[2]->text().endsWith(kMark));
        QVERIFY(!bar->pkv_new->isHidden());
        QCOMPARE(mdi->cmd_psn->text(), QStringLiteral("打印-保存-新建"));
        QCOMPARE(mdi->cb_rptlist->currentIndex(), 0);
        QVERIFY(!reportInFront().opened());
        QVERIFY(mdi->op_now->isChecked());
        QCOMPARE(activeReport(), w_rpt::byTag(QStringLiteral("rpt_cur")));
        QCOMPARE(activeReport()->windowTitle(), QStringLiteral("当前的报告"));
        QVERIFY(!appState().g_template_combo_lock);
        QCOMPARE(lockDuringChange, QVector<bool>({true, true}));
    }

    void openedTemplateNotInList()
    {
        // Index 100 is beyond the three templates, so the combo stays at 0. The empty name falls
        // back to the generic caption.
        openStored(QString(), 100);
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("打开的报告") + kMark);
        QCOMPARE(mdi->cb_rptlist->currentIndex(), 0);
    }

    void closeCrossReturnsToCurrentReport()
    {
        openStored(QStringLiteral("张三"), 2);
        // An empty file parked in txtopentemp. Closing the opened report must delete it without
        // showing any message.
        QDir().mkpath(st->path(QStringLiteral("txtopentemp")));
        QFile parked(st->path(QStringLiteral("txtopentemp/内镜报告diagnose0.rtf")));
        QVERIFY(parked.open(QIODevice::WriteOnly));
        parked.close();

        // The close cross hides both the opened tab and itself, and returns everything to the
        // current report.
        click(bar->tclose);
        QVERIFY(bar->imtab[2]->isHidden() && bar->tclose->isHidden());
        QCOMPARE(mdi->cmd_psn->text(), QStringLiteral("打印-保存-新建"));
        QVERIFY(!reportInFront().opened());
        QVERIFY(mdi->op_now->isChecked());
        QCOMPARE(mdi->cb_rptlist->currentIndex(), 0);
        QVERIFY(bar->lbtab[1]->text().endsWith(kMark));
        QVERIFY(!parked.exists());
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // Each row names an object: either a ClickLabel on the bar or a QAction on the main window,
    // looked up by object name. It also gives the text expected in the single message that command
    // shows.
    void commandMessages_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("lock, login off") << "bt_lock" << "用户登录功能已关闭";
        QTest::newRow("help missing") << "img_help" << "找不到帮助文件。";
        QTest::newRow("history browser missing") << "m_oldbl" << "检索不到病历浏览器！";
        QTest::newRow("settings refused") << "menu_looks" << "没有权限";
        QTest::newRow("backups refused") << "m_syssave" << "没有权限";
    }
    void commandMessages()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        // Both rights are cleared before each row, so the settings and backup commands refuse.
        appState().g_right_settings = false;
        appState().g_right_delete = false;
        if (auto *label = bar->findChild<ClickLabel *>(command))
            click(label);
        else if (auto *action = mdi->findChild<QAction *>(command))
            action->trigger();
        else
            QFAIL("no such command");
        // Exactly one message must appear. On failure, the message actually shown is printed.
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().at(0).contains(message), qPrintable(DialogSeam::messages().at(0)));
    }

    // The first click opens the case browser unminimised. The second click folds it away while
    // g_manage_open stays true, and wblgl brings it back unminimised.
    void caseBrowserButtonToggles()
    {
        bar->exbt_blgl->click();
        w_manage *browser = w_manage::loaded();
        QVERIFY(browser && browser->isVisible());
        QVERIFY(appState().g_manage_open);
        QVERIFY(!(browser->windowState() & Qt::WindowMinimized));
        // Minimised: folded away, still open.
        bar->exbt_blgl->click();
        QVERIFY(!browser->isVisible());
        QVERIFY(appState().g_manage_open);
        bar->wblgl();
        QVERIFY(browser->isVisible());
        QVERIFY(!(browser->windowState() & Qt::WindowMinimized));
    }

    void exitStoresPaneStates()
    {
        // Exit writes the pane states to the set ini. kuaisubl must read "no", and diejia and
        // xuanci must not be left at -1.
        bar->exbt_exit->click();
        QCOMPARE(ini_read(QStringLiteral("kuaisubl"), QStringLiteral("value"), st->setIni()), QStringLiteral("no"));
        for (const char *section : {"diejia", "xuanci"})
            QVERIFY2(ini_read(QLatin1String(section), QStringLiteral("value"), st->setIni()) != QStringLiteral("-1"), section);
    }

    void dockKeysAndPanelWidth()
    {
        // An uppercase key resolves to the same dock as the mixed-case one.
        QDockWidget *d = mdi->dock->dockOf(QStringLiteral("FRMBOOK"));
        QVERIFY(d && d == mdi->dock->dockOf(QStringLiteral("frmBook")));
        QCOMPARE(d->widget(), book);
        mdi->dock->showPanel(QStringLiteral("frmBook"));
        // The stored width is the dock width times 15, so a 200-pixel dock stores "3000".
        mdi->dock_PanelResize(d);
        QCOMPARE(ini_read(QStringLiteral("面板宽度"), QStringLiteral("value"), st->setIni()),
                 QString::number(d->width() * 15));
    }
};

QTEST_MAIN(TestViews)
#include "tst_views.moc"
