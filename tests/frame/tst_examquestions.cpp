// A question about one examination is asked with that examination's page in front and names
// its patient (姓名 and 标识号): opening another stored examination from 病历速查 and 病历管理
// while the opened one holds edits and the current one is shown, 退出 with both changed, the
// opened examination's close cross, 新建 from the opened page and 保存报告 of an empty report.
// Each answer keeps its effect; what stands in front after it is the examination the operator
// was going to, or, when nothing goes on, the page shown before (the close cross: the opened
// page), the live video too, with the tab strip and the button bars telling the same.
#include "cases/openexam.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/openstored.h"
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
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QComboBox>
#include <QTest>
#include <memory>

using reportdocs::docHooks;

namespace {
const QString kChanged = QStringLiteral("报告已做过修改,是否保存?");
const QString kUnsaved = QStringLiteral("报告尚未保存,是否保存?");
const QString kConfirm = QStringLiteral("确认是否退出？\r\r退出系统，请点击 【是】");
const QString kEmpty = QStringLiteral("当前报告是一个新报告，尚未进行任何输入，仍然要保存吗?");
const QString kVideo = QStringLiteral("live video");
const QStringList kNames{QStringLiteral("张三丰"), QStringLiteral("李四")};

// What the operator saw when a question came: its text and the examination whose page was
// in front (its number; empty when no report page was shown).
struct Seen {
    QString text;
    QString pageOf;
};

// The report page shown under the live video or in front: the number of its examination
// (both shown or none: what is wrong).
QString reportShown()
{
    QStringList shown;
    for (const QString &tag : {QStringLiteral("rpt_cur"), QStringLiteral("rpt_open")})
        if (w_rpt *r = w_rpt::byTag(tag); r && r->isVisible())
            shown << r->examination().id();
    return shown.size() == 1 ? shown.first() : QStringLiteral("%1 report pages shown").arg(shown.size());
}

QString pageInFront(W_MDI *mdi)
{
    QMdiSubWindow *active = mdi->mdiArea()->activeSubWindow();
    auto *report = active && active->isVisible() ? qobject_cast<w_rpt *>(active->widget()) : nullptr;
    return report && report->isVisible() ? report->examination().id() : QString();
}

// What the operator sees in the middle of the station: the live video, or the number of the
// examination whose page is in front.
QString inFront(W_MDI *mdi)
{
    return mdi->captureVisible() ? kVideo : pageInFront(mdi);
}

// The tab the strip marks selected: 0 the live video, 1 the current report, 2 the opened one.
int selectedTab(w_pkvkey *bar)
{
    for (int i = 0; i < bar->imtab.size(); ++i)
        if (bar->imtab[i]->pixmap().cacheKey() == bar->imt2->pixmap().cacheKey())
            return i;
    return -1;
}

// The report tab 《 marks as the report in front.
int markedReport(w_pkvkey *bar)
{
    for (int i = 1; i < bar->imtab.size(); ++i)
        if (auto *caption = bar->imtab[i]->findChild<QLabel *>(QStringLiteral("lbtab")); caption && caption->text().endsWith(QChar(0x300A)))
            return i;
    return -1;
}

// Everything that tells the operator what is in front: the page, the tab selected, the report
// tab marked, 当前的报告/打开的报告, the report commands of both bars.
QString frontAsSeen(W_MDI *mdi, w_pkvkey *bar)
{
    return QStringLiteral("page %1, tab %2, marked %3, %4, 新建报告 %5, %6")
        .arg(mdi->captureVisible() ? kVideo : reportShown())
        .arg(selectedTab(bar))
        .arg(markedReport(bar))
        .arg(mdi->op_open->isChecked() ? QStringLiteral("打开的报告") : QStringLiteral("当前的报告"))
        .arg(bar->pkv_new->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
        .arg(mdi->cmd_psn->text());
}

// What the strip, the bars and the buttons must show for the page in front; empty when the
// page in front is no report and not the live video.
QString frontAgreeing(const QString &page, bool opened)
{
    if (page.isEmpty())
        return QStringLiteral("no page in front");
    return QStringLiteral("page %1, tab %2, marked %3, %4, 新建报告 %5, %6")
        .arg(page)
        .arg(page == kVideo ? 0 : opened ? 2 : 1)
        .arg(opened ? 2 : 1)
        .arg(opened ? QStringLiteral("打开的报告") : QStringLiteral("当前的报告"))
        .arg(opened ? QStringLiteral("hidden") : QStringLiteral("shown"))
        .arg(opened ? QStringLiteral("打印-保存") : QStringLiteral("打印-保存-新建"));
}

RichTextBox *firstBody(w_rpt *r)
{
    for (RichTextBox *b : r->bodies())
        if (!b->isHidden())
            return b;
    return nullptr;
}
} // namespace

class TestExamQuestions : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    QStringList ids;          // the stored examinations of kNames
    QVector<Seen> seen;

    // Records what is in front at each of the next n questions.
    void watchQuestions(int n)
    {
        if (n <= 0)
            return;
        DialogSeam::whileNextAsked([this, n] {
            seen.append({DialogSeam::asked().last().text, pageInFront(mdi)});
            watchQuestions(n - 1);
        });
    }
    // The next n questions answered as under a window manager: the question's window takes
    // the activation from the main window and closes, so what the station does after the
    // answer happens before the main window is active again.
    void questionsTakeTheWindow(int n)
    {
        if (n <= 0)
            return;
        DialogSeam::whileNextAsked([this, n] {
            seen.append({DialogSeam::asked().last().text, pageInFront(mdi)});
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
    // The examinations whose saved report files hold text.
    QSet<QString> savedHolding(const QString &text) const
    {
        QSet<QString> found;
        QDirIterator it(st->dir(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (QFileInfo(path).dir().dirName().toLongLong() && f.open(QIODevice::ReadOnly) && f.readAll().contains(text.toLatin1()))
                found << QFileInfo(path).dir().dirName();
        }
        return found;
    }
    // The first stored examination opened and a body of it changed, then the current one
    // changed and brought to the front with 当前报告.
    void openedAndCurrentChanged()
    {
        QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        QVERIFY(reportInFront().opened());
        firstBody(w_rpt::byTag(QStringLiteral("rpt_open")))->setText(QStringLiteral("OPENEDEDIT"));
        QVERIFY(cases::openedHasUnsavedEdits());
        bar->dangqianbg();
        QVERIFY(!reportInFront().opened());
        firstBody(w_rpt::byTag(QStringLiteral("rpt_cur")))->setText(QStringLiteral("CURRENTEDIT"));
        QCOMPARE(pageInFront(mdi), currentDocument().id());
    }
    // The operator's click on a tab of the bar: 0 the live video, 1 the current report, 2 the
    // opened one; what is in front after it.
    QString clickTab(int tab)
    {
        QTest::mouseClick(bar->imtab[tab], Qt::LeftButton, {}, QPoint(3, 3));
        return inFront(mdi);
    }
    static QString naming(const QString &name, const QString &id)
    {
        return QStringLiteral("病人：%1　标识号：%2").arg(name, id);
    }
    // The question's text is the system's sentence on a line of its own, below the patient.
    static void verifyQuestion(const QString &text, const QString &sentence, const QString &name, const QString &id)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(sentence), qPrintable(text));
        QVERIFY2(lines.first() == naming(name, id), qPrintable(text));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startReportStation(st, mdi, bar));
        backup::quitHooks() = backup::QuitHooks();
        backup::quitHooks().endProcess = [] {};
        seen.clear();
        ids = storeExaminations(mdi, kNames);
        QCOMPARE(ids.size(), kNames.size());
        DialogSeam::reset();
    }
    void cleanup()
    {
        setWriteFaultForTesting({});
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        backup::quitHooks() = backup::QuitHooks();
        st.reset();
    }

    // The second stored examination opened from either list while the first holds edits and
    // the current page is shown: the question stands over the first one's page and names it.
    void openingAnotherAsksOverTheEditedOne_data()
    {
        QTest::addColumn<bool>("fromBrowser");
        QTest::addColumn<int>("answer");
        for (bool browser : {false, true})
            for (int answer : {int(ID_YES), int(ID_NO), int(ID_CANCEL)})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(browser ? "病历管理" : "病历速查",
                                                                     answer == ID_YES ? "是" : answer == ID_NO ? "否" : "取消")))
                    << browser << answer;
    }
    void openingAnotherAsksOverTheEditedOne()
    {
        QFETCH(bool, fromBrowser);
        QFETCH(int, answer);
        openedAndCurrentChanged();
        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        watchQuestions(1);
        if (fromBrowser)
            QVERIFY(openFromCaseBrowser(ids[1]));
        else
            openFromQuickSearch(mdi, kNames[1]);
        QCOMPARE(seen.size(), 1);
        verifyQuestion(seen[0].text, kChanged, kNames[0], ids[0]);
        QCOMPARE(seen[0].pageOf, ids[0]);

        // The answers keep their effects; the current examination is never saved by them.
        QCOMPARE(savedHolding(QStringLiteral("OPENEDEDIT")),
                 answer == ID_YES ? QSet<QString>{ids[0]} : QSet<QString>{});
        QVERIFY(savedHolding(QStringLiteral("CURRENTEDIT")).isEmpty());
        if (answer == ID_CANCEL) {
            // Nothing opened: the current page is shown again, the first one still open, edited.
            QVERIFY(!reportInFront().opened());
            QCOMPARE(pageInFront(mdi), currentDocument().id());
            QCOMPARE(openedDocument().id(), ids[0]);
            QVERIFY(cases::openedHasUnsavedEdits());
        } else {
            QVERIFY(reportInFront().opened());
            QCOMPARE(pageInFront(mdi), ids[1]);
        }
    }

    // 退出 with both examinations changed, from the current page, the opened one or the live
    // video (its tab): each question over its own page; a quit given up at any question, or at
    // the confirmation, shows again what was in front.
    void quitAsksEachOverItsPage_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("openedSaved");
        QTest::addColumn<bool>("currentSaved");
        const char *from[] = {"the live video", "the current page", "the opened page"};
        for (int tab : {1, 2, 0}) {
            QTest::addRow("取消 the first, from %s", from[tab]) << tab << QVector<int>{ID_CANCEL} << 1 << false << false;
            QTest::addRow("是, 取消 the second, from %s", from[tab]) << tab << QVector<int>{ID_YES, ID_CANCEL} << 2 << true << false;
            QTest::addRow("否, 是, stay, from %s", from[tab]) << tab << QVector<int>{ID_NO, ID_YES, ID_NO} << 3 << false << true;
        }
        QTest::newRow("是, 是, leave") << 1 << QVector<int>{ID_YES, ID_YES, ID_YES} << 3 << true << true;
        QTest::newRow("否, 否, leave") << 1 << QVector<int>{ID_NO, ID_NO, ID_YES} << 3 << false << false;
    }
    void quitAsksEachOverItsPage()
    {
        QFETCH(int, tab);
        QFETCH(QVector<int>, answers);
        QFETCH(int, questions);
        QFETCH(bool, openedSaved);
        QFETCH(bool, currentSaved);
        openedAndCurrentChanged();
        const QString current = currentDocument().id();
        const QString before = clickTab(tab);
        QCOMPARE(before, (QStringList{kVideo, current, ids[0]}[tab]));
        DialogSeam::reset();
        for (int a : answers)
            DialogSeam::queueAnswer(a);
        watchQuestions(questions);
        bar->exbt_exit->click();
        QCOMPARE(seen.size(), questions);
        verifyQuestion(seen[0].text, kChanged, kNames[0], ids[0]);
        QCOMPARE(seen[0].pageOf, ids[0]);
        if (questions > 1) {
            verifyQuestion(seen[1].text, kUnsaved, QStringLiteral("（未填姓名）"), current);
            QCOMPARE(seen[1].pageOf, current);
        }
        if (questions > 2)
            QCOMPARE(seen[2].text, kConfirm);
        QCOMPARE(savedHolding(QStringLiteral("OPENEDEDIT")), openedSaved ? QSet<QString>{ids[0]} : QSet<QString>{});
        QCOMPARE(savedHolding(QStringLiteral("CURRENTEDIT")), currentSaved ? QSet<QString>{current} : QSet<QString>{});
        // Nothing asked twice: the opened examination closed on leaving asks nothing again.
        QCOMPARE(DialogSeam::messages().size(), questions);
        if (answers.last() != ID_YES) {
            QCOMPARE(inFront(mdi), before);
            QCOMPARE(reportInFront().opened(), tab == 2);
            QVERIFY(reportInFront().openedExamOpen());
        } else {
            QVERIFY(!reportInFront().openedExamOpen());
        }
    }

    // The opened examination's close cross, clicked with its page or the current one in front:
    // typed edits are asked about over its page, naming it; 是 saves them as 保存报告 does and
    // closes only once they are saved (a failed save is said and the tab stays open), 否 closes
    // and drops them, 取消 keeps the tab open with its page in front. Unedited, it closes at
    // once without a question.
    void closeCrossAsksAboutTypedEdits_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("fromCurrent");   // the current page in front at the click
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("closed");
        for (bool fromCurrent : {false, true}) {
            const char *where = fromCurrent ? ", the current page in front" : "";
            QTest::addRow("unedited%s", where) << false << fromCurrent << int(ID_CANCEL) << false << false << true;
            QTest::addRow("是%s", where) << true << fromCurrent << int(ID_YES) << false << true << true;
            QTest::addRow("否%s", where) << true << fromCurrent << int(ID_NO) << false << false << true;
            QTest::addRow("取消%s", where) << true << fromCurrent << int(ID_CANCEL) << false << false << false;
            QTest::addRow("是, the save fails%s", where) << true << fromCurrent << int(ID_YES) << true << false << false;
        }
    }
    void closeCrossAsksAboutTypedEdits()
    {
        QFETCH(bool, edited);
        QFETCH(bool, fromCurrent);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, saved);
        QFETCH(bool, closed);
        QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        QVERIFY(!bar->tclose->isHidden());
        const QString age = reportdocs::storedRowText(storedExamRow(ids[0]), QStringLiteral("年龄"));
        if (edited) {
            firstBody(w_rpt::byTag(QStringLiteral("rpt_open")))->setText(QStringLiteral("OPENEDEDIT"));
            w_fieldopen::instance()->setFieldText(QStringLiteral("年龄"), QStringLiteral("77"));
        }
        if (fromCurrent)
            bar->dangqianbg();
        QCOMPARE(reportInFront().opened(), !fromCurrent);
        const QString folder = openedDocument().dir();
        if (saveFails)
            setWriteFaultForTesting([folder](const QString &path) { return path.startsWith(folder); });
        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        watchQuestions(1);
        QTest::mouseClick(bar->tclose, Qt::LeftButton, {}, QPoint(3, 3));
        setWriteFaultForTesting({});

        // Asked once, over its page, naming it; nothing else said but a failed save.
        QCOMPARE(seen.size(), edited ? 1 : 0);
        if (edited) {
            verifyQuestion(seen[0].text, kChanged, kNames[0], ids[0]);
            QCOMPARE(seen[0].pageOf, ids[0]);
        }
        const QStringList said = DialogSeam::messages();
        QCOMPARE(said.size(), seen.size() + (saveFails ? 1 : 0));
        if (saveFails)
            QVERIFY2(said.last().startsWith(QStringLiteral("写出错！")), qPrintable(said.last()));

        // What is stored: the report files and the row.
        QCOMPARE(savedHolding(QStringLiteral("OPENEDEDIT")), saved ? QSet<QString>{ids[0]} : QSet<QString>{});
        QCOMPARE(reportdocs::storedRowText(storedExamRow(ids[0]), QStringLiteral("年龄")),
                 saved ? QStringLiteral("77") : age);

        QCOMPARE(bar->tclose->isHidden(), closed);
        QCOMPARE(bar->imtab[2]->isHidden(), closed);
        QCOMPARE(reportInFront().openedExamOpen(), !closed);
        if (closed) {
            QVERIFY(!reportInFront().opened());
            QCOMPARE(pageInFront(mdi), currentDocument().id());
        } else {
            // Its page in front, as the question left it, the edits still there to save.
            QVERIFY(reportInFront().opened());
            QCOMPARE(pageInFront(mdi), ids[0]);
            QVERIFY(cases::openedHasUnsavedEdits());
            QCOMPARE(firstBody(w_rpt::byTag(QStringLiteral("rpt_open")))->Text(), QStringLiteral("OPENEDEDIT"));
        }
    }

    // 新建 (its button) and F6 while the current examination holds a typed name, from the
    // opened page (F6 alone), the current page or the live video: asked over the current page,
    // naming it. 取消, or a 是 whose save fails, shows again what was in front with the
    // examination as it was; 是 and 否 go on to the new examination's page (the live video,
    // when it was in front, comes back over it). With nothing typed there is nothing to ask:
    // the current page, new already, is where the operator goes on.
    void newAsksOverTheCurrentPage_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("typed");
        QTest::newRow("F6, 取消, from the opened page") << true << 2 << int(ID_CANCEL) << false << true;
        QTest::newRow("F6, 是, from the opened page") << true << 2 << int(ID_YES) << false << true;
        QTest::newRow("F6, 否, from the opened page") << true << 2 << int(ID_NO) << false << true;
        QTest::newRow("F6, 是, the save fails, from the opened page") << true << 2 << int(ID_YES) << true << true;
        QTest::newRow("F6, nothing typed, from the opened page") << true << 2 << int(ID_CANCEL) << false << false;
        QTest::newRow("新建, 取消, from the current page") << false << 1 << int(ID_CANCEL) << false << true;
        QTest::newRow("新建, 取消, over the live video") << false << 0 << int(ID_CANCEL) << false << true;
        QTest::newRow("F6, 取消, over the live video") << true << 0 << int(ID_CANCEL) << false << true;
        QTest::newRow("F6, 否, over the live video") << true << 0 << int(ID_NO) << false << true;
    }
    void newAsksOverTheCurrentPage()
    {
        QFETCH(bool, byKey);
        QFETCH(int, tab);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, typed);
        if (typed)
            w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        const QString current = currentDocument().id();
        QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        if (tab == 0)
            QCOMPARE(clickTab(1), current);   // the video over the current report
        const QString before = clickTab(tab);
        QCOMPARE(before, (QStringList{kVideo, current, ids[0]}[tab]));
        if (saveFails) {
            const QString folder = currentDocument().dir();
            setWriteFaultForTesting([folder](const QString &path) { return path.startsWith(folder); });
        }
        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        watchQuestions(1);
        if (byKey) {
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        } else {
            // The button is there only for the current report.
            QVERIFY(!bar->pkv_new->isHidden());
            bar->pkv_new->click();
        }
        setWriteFaultForTesting({});

        if (!typed) {
            QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("您好，当前报告就是一个新报告，不需要重复新建！")});
            QCOMPARE(inFront(mdi), current);
            QCOMPARE(currentDocument().id(), current);
            return;
        }
        QCOMPARE(seen.size(), 1);
        verifyQuestion(seen[0].text, kUnsaved, QStringLiteral("王五"), current);
        QCOMPARE(seen[0].pageOf, current);
        // The stored examination stays open whatever the answer, and unchanged.
        QVERIFY(reportInFront().openedExamOpen());
        QCOMPARE(openedDocument().id(), ids[0]);
        QCOMPARE(reportdocs::storedRowText(storedExamRow(ids[0]), QStringLiteral("姓名")), kNames[0]);

        const bool goesOn = answer != ID_CANCEL && !saveFails;
        // Only 是 stores the typed examination.
        QCOMPARE(reportdocs::storedRowText(storedExamRow(current), QStringLiteral("姓名")),
                 answer == ID_YES && !saveFails ? QStringLiteral("王五") : QString());
        if (!goesOn) {
            QCOMPARE(inFront(mdi), before);
            QCOMPARE(reportInFront().opened(), tab == 2);
            QCOMPARE(currentDocument().id(), current);
            QCOMPARE(currentDocument().recordValue(QStringLiteral("姓名")), QStringLiteral("王五"));
        } else {
            QVERIFY(!reportInFront().opened());
            QCOMPARE(inFront(mdi), tab == 0 ? kVideo : currentDocument().id());
            QVERIFY(currentDocument().recordValue(QStringLiteral("姓名")).isEmpty());
        }
    }

    // Every question given up (取消, also at the second question of 退出) and each 是 whose save
    // fails, asked from the live video over either report, the current page or the opened one:
    // afterwards the page in front, the tab the strip selects and the one it marks, 当前的报告/
    // 打开的报告 and the commands of both bars are what they were before, and agree. The close
    // cross given up leaves the opened page in front, the operation was on it. Both
    // examinations hold edits; the quick search listed the opened one.
    void givenUpLeavesTheFrontAsItWas_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("from");        // the tab clicked last: 0 the video, 1 current, 2 opened
        QTest::addColumn<int>("under");       // the report last shown under the video
        QTest::addColumn<QVector<int>>("answers");
        QTest::addColumn<bool>("saveFails");
        const QVector<int> cancel{ID_CANCEL};
        const QVector<int> yes{ID_YES, ID_OK};
        const char *where[] = {"the live video", "the current page", "the opened page"};
        for (const char *command : {"F6", "退出"}) {
            for (int from : {0, 1, 2})
                QTest::addRow("%s, 取消, from %s", command, where[from]) << command << from << 1 << cancel << false;
            QTest::addRow("%s, 取消, from the live video over the opened page", command) << command << 0 << 2 << cancel << false;
            QTest::addRow("%s, 是, the save fails, from the opened page", command) << command << 2 << 2 << yes << true;
            QTest::addRow("%s, 是, the save fails, from the live video over the opened page", command)
                << command << 0 << 2 << yes << true;
        }
        QTest::newRow("退出, 否, 取消, from the live video over the opened page")
            << "退出" << 0 << 2 << QVector<int>{ID_NO, ID_CANCEL} << false;
        QTest::newRow("F6, 是, the save fails, from the current page") << "F6" << 1 << 1 << yes << true;
        for (int from : {0, 1, 2})
            QTest::addRow("下一报告, 取消, from %s", where[from]) << "下一报告" << from << 2 << cancel << false;
        QTest::newRow("上一报告, 取消, from the opened page") << "上一报告" << 2 << 2 << cancel << false;
        QTest::newRow("下一报告, 是, the save fails, from the opened page") << "下一报告" << 2 << 2 << yes << true;
        QTest::newRow("close cross, 取消, from the current page") << "cross" << 1 << 1 << cancel << false;
        QTest::newRow("close cross, 取消, from the live video over the opened page") << "cross" << 0 << 2 << cancel << false;
    }
    void givenUpLeavesTheFrontAsItWas()
    {
        QFETCH(QString, command);
        QFETCH(int, from);
        QFETCH(int, under);
        QFETCH(QVector<int>, answers);
        QFETCH(bool, saveFails);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        firstBody(w_rpt::byTag(QStringLiteral("rpt_cur")))->setText(QStringLiteral("CURRENTEDIT"));
        const QString current = currentDocument().id();
        // Both stored examinations listed by 全部; 上一报告 steps from the second row, the
        // others start from the first.
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        w_kuaisu *pane = w_kuaisu::instance();
        pane->ExBtn5->click();
        QTRY_COMPARE(pane->dgd_currday->model()->rowCount(), 2);
        const QModelIndex row = pane->dgd_currday->model()->index(command == QStringLiteral("上一报告") ? 1 : 0, 0);
        pane->dgd_currday->setCurrentIndex(row);
        Q_EMIT pane->dgd_currday->doubleClicked(row);
        QVERIFY(reportInFront().opened());
        const QString opened = openedDocument().id();
        QVERIFY(ids.contains(opened));
        firstBody(w_rpt::byTag(QStringLiteral("rpt_open")))->setText(QStringLiteral("OPENEDEDIT"));
        QVERIFY(cases::openedHasUnsavedEdits());
        clickTab(under);
        clickTab(from);
        const QString before = frontAsSeen(mdi, bar);
        QCOMPARE(before, frontAgreeing(QStringList{kVideo, current, opened}[from], from == 0 ? under == 2 : from == 2));
        // 新建 saves the current examination; the others save the opened one first.
        if (saveFails) {
            const QString folder = command == QStringLiteral("F6") ? currentDocument().dir() : openedDocument().dir();
            setWriteFaultForTesting([folder](const QString &path) { return path.startsWith(folder); });
        }
        DialogSeam::reset();
        for (int a : answers)
            DialogSeam::queueAnswer(a);
        questionsTakeTheWindow(answers.size());
        if (command == QStringLiteral("F6"))
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        else if (command == QStringLiteral("退出"))
            bar->exbt_exit->click();
        else if (command == QStringLiteral("cross"))
            QTest::mouseClick(bar->tclose, Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::mouseClick(command == QStringLiteral("上一报告") ? pane->cmd_up : pane->cmd_down, Qt::LeftButton);
        setWriteFaultForTesting({});
        QVERIFY2(DialogSeam::asked().size() == answers.size(), qPrintable(DialogSeam::messages().join(QLatin1String(" | "))));
        if (saveFails)
            QVERIFY2(DialogSeam::messages().last().startsWith(QStringLiteral("写出错！")), qPrintable(DialogSeam::messages().last()));
        // The main window active again (a window manager gives it back; the offscreen platform
        // does not by itself), and whatever that brings about done.
        if (!mdi->isActiveWindow())
            mdi->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mdi, XDesktop::kWindowManagerMs));
        QCoreApplication::processEvents();
        QVERIFY(reportInFront().openedExamOpen());
        QCOMPARE(openedDocument().id(), opened);
        const QString after = frontAsSeen(mdi, bar);
        QCOMPARE(after, command == QStringLiteral("cross") ? frontAgreeing(opened, true) : before);
    }

    // 保存报告 of the current report with nothing typed and no still, from its page or the live
    // video: the question stands over the current page, naming it; after it the live video that
    // was in front comes back, and only 是 stores the examination.
    void emptyReportSaveAskedOverItsPage_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("answer");
        for (bool video : {false, true})
            for (int answer : {int(ID_YES), int(ID_NO)})
                QTest::addRow("%s, %s", video ? "the live video" : "the current page", answer == ID_YES ? "是" : "否")
                    << video << answer;
    }
    void emptyReportSaveAskedOverItsPage()
    {
        QFETCH(bool, video);
        QFETCH(int, answer);
        const QString current = currentDocument().id();
        QVERIFY(!currentDocument().modified());
        const QString before = clickTab(video ? 0 : 1);
        QCOMPARE(before, video ? kVideo : current);
        DialogSeam::reset();
        DialogSeam::queueAnswer(answer);
        watchQuestions(1);
        bar->pkv_save->click();
        QCOMPARE(seen.size(), 1);
        verifyQuestion(seen[0].text, kEmpty, QStringLiteral("（未填姓名）"), current);
        QCOMPARE(seen[0].pageOf, current);
        QCOMPARE(inFront(mdi), before);
        QCOMPARE(storedExamRow(current).isEmpty(), answer != ID_YES);
    }

    // The questions given up on an X display under a window manager, at both screen sizes, run
    // there by themselves: there the main window is active again only once the window manager
    // gives it back after the question, which the offscreen platform does at once.
    void onADisplay_data() { XDesktop::addScreenSizeRows(); }
    void onADisplay()
    {
        QFETCH(QString, size);
        const auto run = XDesktop::runOnADisplay(size, {{QStringLiteral("givenUpLeavesTheFrontAsItWas")}});
        if (!run.skipped.isEmpty())
            QSKIP(qPrintable(run.skipped));
        QVERIFY2(run.failed.isEmpty(), qPrintable(run.failed));
    }
};

QTEST_MAIN(TestExamQuestions)
#include "tst_examquestions.moc"
