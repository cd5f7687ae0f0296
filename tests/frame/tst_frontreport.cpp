// The report in front on a started station: whatever brings a report forward (the tabs, the
// case browser and the quick-search pane opening a stored examination, the close cross, 新建,
// F6, a template switch, the live video shown and hidden, Tab and Shift+Tab from the docked
// panes) leaves the page shown, the tab strip, the buttons, the stills list, 报告样式, the
// patient panel and the target of 保存报告 naming one examination, and what is typed then
// is saved in that examination and in no other. Driven by seeded random sequences; the seed
// and the steps are printed on a failure (FRONT_SEED=<n> replays one seed alone).
// Also the opened tab's caption and the report buttons when a save renames the tab.
#include "capture/capturewindow.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/openstored.h"
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/recordset.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"
#include "widgets/stationwindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using reportdocs::docHooks;

namespace {
const QChar kMark(0x300A);
const QColor kRed(255, 0, 0);
const QStringList kNames{QStringLiteral("张三丰"), QStringLiteral("李四"), QStringLiteral("王五")};
const QStringList kDocks{QStringLiteral("w_imglist"), QStringLiteral("frmBook"), QStringLiteral("w_kuaisu")};

void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

w_rpt *reportOwning(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *r = qobject_cast<w_rpt *>(w))
            return r;
    return nullptr;
}

QString tagOf(const ExamDocument &exam) { return exam.isOpened() ? QStringLiteral("opened ") + exam.id() : QStringLiteral("current ") + exam.id(); }
} // namespace

class TestFrontReport : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    QStringList ids;                      // the stored examinations of kNames
    QMap<QString, QString> typedInto;     // marker → examination number it was typed into
    int markers = 0;

    QString stored(const QString &id, const QString &column) const
    {
        return reportdocs::storedRowText(storedExamRow(id), column);
    }
    // The examinations whose saved row or report files hold text.
    QSet<QString> examsHolding(const QString &text) const
    {
        QSet<QString> found;
        Recordset rs;
        if (rs.open(QStringLiteral("select * from zhu"), g_db_connection())) {
            const QVector<FieldInfo> fields = rs.fields();
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                for (const FieldInfo &f : fields) {
                    if (rs.text(f.name).contains(text)) {
                        found << rs.text(QStringLiteral("标识号"));
                        break;
                    }
                }
            }
        }
        QDirIterator it(st->dir(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString folder = QFileInfo(path).dir().dirName();
            if (!folder.toLongLong())
                continue;   // parked bodies, templates
            QFile f(path);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toLatin1()))
                found << folder;
        }
        return found;
    }

    // What does not name the examination in front; empty when everything does.
    QStringList disagreements() const
    {
        QStringList faults;
        const bool opened = reportInFront().opened();
        const ExamDocument &exam = reportInFront().document();
        w_rpt *front = activeReport();
        if (!front)
            return {QStringLiteral("no report window in front")};
        if (&front->examination() != &exam)
            faults << QStringLiteral("保存报告 acts on the window of ") + tagOf(front->examination());
        const bool video = mdi->captureVisible();
        QMdiSubWindow *active = mdi->mdiArea()->activeSubWindow();
        QWidget *shown = active ? active->widget() : nullptr;
        if (video && shown != static_cast<QWidget *>(stationWindows().g_capture_window))
            faults << QStringLiteral("the video tab is selected but another window is in front");
        if (!video && shown != front)
            faults << QStringLiteral("the page shown is ")
                    + (qobject_cast<w_rpt *>(shown) ? tagOf(static_cast<w_rpt *>(shown)->examination()) : QStringLiteral("no report"));
        for (const char *tag : {"rpt_cur", "rpt_open"}) {
            w_rpt *r = w_rpt::byTag(QLatin1String(tag));
            if (r && r != front && r->isVisible())
                faults << QStringLiteral("the report window behind (%1) can be reached").arg(QLatin1String(tag));
        }
        if (w_rpt *owner = reportOwning(QApplication::focusWidget()); owner && owner != front)
            faults << QStringLiteral("the keyboard types into ") + tagOf(owner->examination());

        // The tab strip.
        if (bar->lbtab[1]->text().endsWith(kMark) == opened || bar->lbtab[2]->text().endsWith(kMark) != opened)
            faults << QStringLiteral("the mark 《 is on the other tab");
        const int selected = video ? 0 : (opened ? 2 : 1);
        for (int i = 0; i < 3; ++i)
            if ((bar->lbtab[i]->palette().color(QPalette::WindowText) == kRed) != (i == selected))
                faults << QStringLiteral("tab %1 is %2").arg(i).arg(i == selected ? "not selected" : "selected");
        if (opened) {
            const QString caption = w_pkvkey::openedCaption(stored(exam.id(), QStringLiteral("姓名")));
            if (bar->lbtab[2]->isHidden() || !bar->lbtab[2]->text().startsWith(caption))
                faults << QStringLiteral("the opened tab reads %1, not %2").arg(bar->lbtab[2]->text(), caption);
        }
        // The buttons.
        if (mdi->op_open->isChecked() != opened || mdi->op_now->isChecked() == opened)
            faults << QStringLiteral("当前的报告/打开的报告 shows the other report");
        if (bar->pkv_new->isHidden() != opened)
            faults << QStringLiteral("新建报告 is %1").arg(opened ? "shown" : "hidden");
        if (mdi->cmd_psn->text() != (opened ? QStringLiteral("打印-保存") : QStringLiteral("打印-保存-新建")))
            faults << QStringLiteral("the button reads ") + mdi->cmd_psn->text();
        // The stills list.
        if (QDir::cleanPath(w_imglist::instance()->grid->folder()) != QDir::cleanPath(exam.imageDir()))
            faults << QStringLiteral("the stills list shows ") + w_imglist::instance()->grid->folder();
        // 报告样式.
        if (exam.templateIndex() != 100 && mdi->cb_rptlist->currentText() != exam.templ())
            faults << QStringLiteral("报告样式 shows %1, the report is %2").arg(mdi->cb_rptlist->currentText(), exam.templ());
        // 信息录入.
        w_fieldopen *openPanel = w_fieldopen::loaded();
        w_fieldwrite *curPanel = w_fieldwrite::loaded();
        if ((opened && curPanel && curPanel->isVisible()) || (!opened && openPanel && openPanel->isVisible()))
            faults << QStringLiteral("信息录入 shows the other examination's panel");
        return faults;
    }

    // ---- The operator's steps -----------------------------------------------------------------

    // The main window active again, as the window manager makes it when a window over it goes.
    void activateMain()
    {
        if (QApplication::activeWindow() != mdi) {
            mdi->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(mdi));
        }
    }

    void openFromCaseBrowser(int k) { QVERIFY2(::openFromCaseBrowser(ids[k]), "the examination is not listed"); }
    void openFromQuickSearch(int k) { ::openFromQuickSearch(mdi, kNames[k]); }
    // The focus on a control of a docked pane, then Tab (or Shift+Tab) a few times.
    void tabFromDock(const QString &key, int presses, bool back)
    {
        mdi->dock->showPanel(key);
        QWidget *pane = mdi->dock->panel(key);
        QWidget *start = nullptr;
        for (QWidget *c : pane->findChildren<QWidget *>())
            if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled()) {
                start = c;
                break;
            }
        if (!start)
            return;
        activateMain();
        start->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < presses; ++i) {
            QWidget *f = QApplication::focusWidget();
            QTest::keyClick(f ? f : mdi, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
    // Types a new marker where the keyboard is when it is in a body of a report (else into a
    // body of the report shown, clicked first) and saves with F7; the marker is noted as
    // typed into the examination in front.
    bool typeAndSave(QString *log)
    {
        activateMain();
        auto *body = qobject_cast<RichTextBox *>(QApplication::focusWidget());
        if (!body || !reportOwning(body)) {
            body = nullptr;
            if (mdi->captureVisible())
                return false;
            for (RichTextBox *b : activeReport()->bodies())
                if (b->isVisible()) {
                    body = b;
                    break;
                }
            if (!body)
                return false;
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        }
        if (!QApplication::focusWidget()) {
            *log += QStringLiteral(" nothing has the focus");
            return false;
        }
        const QString marker = QStringLiteral("MK%1X").arg(++markers);
        const ExamDocument &exam = reportInFront().document();
        typedInto.insert(marker, exam.id());
        *log += QStringLiteral(" typed %1 (in front: %2)").arg(marker, tagOf(exam));
        QTest::keyClicks(QApplication::focusWidget(), marker);
        StationInput::instance()->keyPressed(QStringLiteral("F7"), false);
        return true;
    }

    // One random step; its description is appended to log.
    void step(QRandomGenerator &rnd, QString *log)
    {
        const bool tabOpen = !bar->imtab[2]->isHidden();
        switch (rnd.bounded(11)) {
        case 0: {
            const int k = rnd.bounded(3);
            *log += QStringLiteral("病历管理 opens %1").arg(kNames[k]);
            openFromCaseBrowser(k);
            break;
        }
        case 1: {
            const int k = rnd.bounded(3);
            *log += QStringLiteral("病历速查 opens %1").arg(kNames[k]);
            openFromQuickSearch(k);
            break;
        }
        case 2:
            *log += QStringLiteral("close cross");
            if (tabOpen)
                click(bar->tclose);
            break;
        case 3: {
            const int tab = rnd.bounded(tabOpen ? 3 : 2);
            *log += QStringLiteral("tab %1").arg(tab);
            click(bar->imtab[tab]);
            break;
        }
        case 4:
            *log += QStringLiteral("新建");
            if (rnd.bounded(3) == 0)
                DialogSeam::queueAnswer(ID_NO);
            if (!bar->pkv_new->isHidden())
                bar->pkv_new->click();
            break;
        case 5:
            *log += QStringLiteral("F6");
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
            break;
        case 6: {
            const int t = rnd.bounded(mdi->cb_rptlist->count());
            *log += QStringLiteral("报告样式 %1").arg(mdi->cb_rptlist->itemText(t));
            mdi->cb_rptlist->setCurrentIndex(t);
            break;
        }
        case 7:
            *log += QStringLiteral("video shown");
            click(bar->imtab[0]);
            break;
        case 8:
            *log += QStringLiteral("video hidden");
            mdi->setCaptureVisible(false);
            break;
        case 9: {
            const QString dock = kDocks[rnd.bounded(int(kDocks.size()))];
            const int presses = 1 + rnd.bounded(8);
            const bool back = rnd.bounded(2);
            *log += QStringLiteral("%1 %2 times from %3").arg(back ? "Shift+Tab" : "Tab").arg(presses).arg(dock);
            const bool before = reportInFront().opened();
            tabFromDock(dock, presses, back);
            // The keyboard walks around the reports; it never brings the one behind forward.
            if (reportInFront().opened() != before)
                *log += QStringLiteral(" [the report in front changed]");
            QVERIFY2(reportInFront().opened() == before, qPrintable(*log));
            break;
        }
        default:
            *log += QStringLiteral("type and save:");
            typeAndSave(log);
            break;
        }
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startReportStation(st, mdi, bar));
        // Three stored examinations, saved the ordinary way.
        typedInto.clear();
        markers = 0;
        ids = storeExaminations(mdi, kNames);
        QCOMPARE(ids.size(), kNames.size());
        DialogSeam::reset();
    }
    void cleanup()
    {
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    // The steps of the fault seen on a station: a template switch, two stored examinations
    // opened and closed, the first opened again from the quick search, then Tab out of the
    // pane and typing: the text goes into the examination shown.
    void tabOutOfTheQuickSearchPane()
    {
        mdi->cb_rptlist->setCurrentText(QStringLiteral("标准图文报告"));
        for (int k : {0, 1}) {
            openFromCaseBrowser(k);
            QCOMPARE(openedDocument().id(), ids[k]);
            click(bar->tclose);
        }
        openFromQuickSearch(0);
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().id(), ids[0]);
        // Tab until the keyboard has walked out of the pane, then five more.
        w_kuaisu *pane = w_kuaisu::instance();
        pane->txt_value->setFocus();
        for (int i = 0; i < 40 && pane->isAncestorOf(QApplication::focusWidget()); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!pane->isAncestorOf(QApplication::focusWidget()));
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(disagreements().isEmpty(), qPrintable(disagreements().join(QStringLiteral("; "))));
        QString log;
        QVERIFY(typeAndSave(&log));
        QCOMPARE(examsHolding(QStringLiteral("MK1X")), QSet<QString>{ids[0]});
    }

    void randomSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        bool fixed = false;
        const quint32 replay = qEnvironmentVariable("FRONT_SEED").toUInt(&fixed);
        if (fixed) {
            QTest::newRow("replay") << replay;
            return;
        }
        for (quint32 seed : {11u, 29u, 47u, 83u, 101u, 131u, 173u, 211u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomSequences()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rnd(seed);
        QStringList steps;
        for (int n = 0; n < 40; ++n) {
            QString log;
            step(rnd, &log);
            steps << log;
            if (QTest::currentTestFailed()) {
                qWarning("seed %u, steps:\n  %s", seed, qPrintable(steps.join(QStringLiteral("\n  "))));
                return;
            }
            const QStringList faults = disagreements();
            if (!faults.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, after step %2 (%3): %4\nsteps:\n  %5")
                                     .arg(seed).arg(n + 1).arg(log, faults.join(QStringLiteral("; ")),
                                                              steps.join(QStringLiteral("\n  ")))));
            // Every marker is saved, if at all, in the examination it was typed into.
            for (auto it = typedInto.cbegin(); it != typedInto.cend(); ++it) {
                const QSet<QString> holders = examsHolding(it.key());
                if (!(holders - QSet<QString>{it.value()}).isEmpty())
                    QFAIL(qPrintable(QStringLiteral("seed %1, after step %2: %3 typed into %4 is saved in %5\nsteps:\n  %6")
                                         .arg(seed).arg(n + 1).arg(it.key(), it.value(),
                                                                  QStringList(holders.cbegin(), holders.cend()).join(','),
                                                                  steps.join(QStringLiteral("\n  ")))));
            }
            // What was just typed and saved is in its examination.
            if (log.contains(QStringLiteral(" typed "))) {
                const QString marker = QStringLiteral("MK%1X").arg(markers);
                if (!examsHolding(marker).contains(typedInto.value(marker)))
                    QFAIL(qPrintable(QStringLiteral("seed %1, after step %2: %3 was not saved in %4\nsteps:\n  %5")
                                         .arg(seed).arg(n + 1).arg(marker, typedInto.value(marker),
                                                                  steps.join(QStringLiteral("\n  ")))));
            }
            DialogSeam::reset();
        }
    }

    // The report window behind, which the station keeps hidden, shown and made active by
    // something else (the MDI area's own switch): with its stored examination closed it goes
    // back behind the current one; else it becomes the report in front, and everything that
    // shows the report in front follows it. Either way the keyboard is in the page shown.
    void reportBehindActivated_data()
    {
        QTest::addColumn<bool>("openedInFront");
        QTest::addColumn<bool>("tabOpen");
        QTest::newRow("opened window, its tab closed") << false << false;
        QTest::newRow("opened window, its tab open") << false << true;
        QTest::newRow("current window, the opened one in front") << true << true;
    }
    void reportBehindActivated()
    {
        QFETCH(bool, openedInFront);
        QFETCH(bool, tabOpen);
        openFromCaseBrowser(0);
        activateMain();
        if (!tabOpen)
            click(bar->tclose);
        else if (!openedInFront)
            click(bar->imtab[1]);
        QCOMPARE(reportInFront().opened(), openedInFront);
        w_rpt *behind = w_rpt::byTag(openedInFront ? QStringLiteral("rpt_cur") : QStringLiteral("rpt_open"));
        auto *sub = behind ? qobject_cast<QMdiSubWindow *>(behind->parentWidget()) : nullptr;
        QVERIFY(sub && sub->isHidden());
        sub->show();
        mdi->mdiArea()->setActiveSubWindow(sub);
        QCOMPARE(reportInFront().opened(), tabOpen && !openedInFront);
        QVERIFY2(disagreements().isEmpty(), qPrintable(disagreements().join(QStringLiteral("; "))));
        QVERIFY(reportOwning(QApplication::focusWidget()) == activeReport());
    }

    // A name too long for its column is refused at the save: the opened tab keeps the stored
    // name. A name that is stored renames the tab, and the report buttons stay where they were.
    void renamedTabKeepsTheButtons()
    {
        // As wide as the screen the station is used on: room for the tab to grow.
        mdi->resize(1920, 1000);
        QTRY_COMPARE(bar->width(), mdi->width());
        QVERIFY(reportdocs::openStoredExam(storedExamRow(ids[1])));
        const QString before = bar->lbtab[2]->text();
        QCOMPARE(before, w_pkvkey::openedCaption(kNames[1]) + kMark);
        const QVector<QPushButton *> commands{bar->pkv_new, bar->pkv_save, bar->pkv_print, bar->pkv_cj};
        QVector<QRect> places;
        for (QPushButton *b : commands)
            places << b->geometry();

        const QString tooLong = QString(QStringLiteral("长")).repeated(51);
        w_fieldopen::instance()->setFieldText(QStringLiteral("姓名"), tooLong);
        QVERIFY(reportdocs::saveBg());
        QVERIFY(DialogSeam::messages().join(' ').contains(QStringLiteral("姓名（最多 50 个字）")));
        QCOMPARE(stored(ids[1], QStringLiteral("姓名")), kNames[1]);
        QCOMPARE(bar->lbtab[2]->text(), before);

        const QString longer = QStringLiteral("欧阳娜娜丽丽莎莎小美");
        w_fieldopen::instance()->setFieldText(QStringLiteral("姓名"), longer);
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(stored(ids[1], QStringLiteral("姓名")), longer);
        QCOMPARE(bar->lbtab[2]->text(), w_pkvkey::openedCaption(longer) + kMark);
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(commands[i]->geometry(), places[i]);
    }
};

QTEST_MAIN(TestFrontReport)
#include "tst_frontreport.moc"
