// 报告设计 on a started station, the designer played by small scripts that write the hand-off
// file: refusals, a designer that changed the database (a renamed column, the typed values
// put back whole), one that changed only the templates, and one that ended without a word.
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/designer.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QtTest>

// Each test gets a fresh station from init and unloads it in cleanup, so the designer's settings,
// its hand-off file and its poll never carry from one test to the next.
class TestDesigner : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    // The designer singleton, checked in init to poll with the window's own timer_bg.
    ReportDesigner *designer = nullptr;

    // A designer script in the station folder, named in the settings with its arguments.
    void useDesigner(const QByteArray &body, const QString &arguments = QString())
    {
        // The script is written under the name that the settings give as a bare relative name, so
        // launching it depends on the station folder; the scripts themselves also use relative
        // names such as go and graphics.ini.
        const QString path = st->path(QStringLiteral("designer.sh"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Without the owner's execute bit the launch fails, which is the refusal that the refusals
        // test gets from a text file instead.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QVERIFY(ini_write(QStringLiteral("报告设计"), QStringLiteral("program"), QStringLiteral("designer.sh"), st->setIni()));
        QVERIFY(ini_write(QStringLiteral("报告设计"), QStringLiteral("arguments"), arguments, st->setIni()));
    }
    // The hand-off file's [bgsj] over key: it reads "no" from the trigger until the designer
    // answers, and stays "no" when a designer ends without answering; the scripts answer
    // "changmdb" or "yes".
    QString over() { return ini_read(QStringLiteral("bgsj"), QStringLiteral("over"), ReportDesigner::handoffFile()); }

private Q_SLOTS:
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        designer = ReportDesigner::instance();
        QCOMPARE(designer->timer(), mdi->timer_bg);
        // Clears the recorded messages and questions, so the counts and last() checks below see
        // only this test's dialogs.
        DialogSeam::reset();
    }
    void cleanup()
    {
        unloadStation();
        st.reset();
    }

    // Each refusal is undone right after its trigger, so the next trigger passes it and reaches
    // the next check: no right, then a report being edited, then no program, then a program that
    // cannot start.
    void refusals()
    {
        AppState &s = appState();
        s.g_right_report_design = false;
        mdi->menu_rtpdsgn->trigger();
        s.g_right_report_design = true;
        // Exactly one message is expected, so the refused trigger raised nothing besides the
        // refusal itself.
        QCOMPARE(DialogSeam::messages().size(), 1);
        reportInFront().setOpened(true);
        mdi->menu_rtpdsgn->trigger();
        reportInFront().setOpened(false);
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("您正在修改病历，如要进行报告设计，请首先结束修改。"));
        mdi->menu_rtpdsgn->trigger();   // no designer installed
        QVERIFY(DialogSeam::messages().last().startsWith(QStringLiteral("没有找到报告设计程序")));
        // A refusal writes no hand-off file and starts no poll.
        QVERIFY(!QFile::exists(ReportDesigner::handoffFile()));
        QVERIFY(!designer->waiting());

        // Unlike the previous step, this names a file that can be found, so the message moves on
        // to the failed launch.
        QVERIFY(ini_write(QStringLiteral("报告设计"), QStringLiteral("program"), QStringLiteral("set_info/cp.txt"), st->setIni()));
        mdi->menu_rtpdsgn->trigger();   // not a program
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("无法启动")));
        QVERIFY(!designer->waiting());
    }

    // The designer renames 住院号: that field starts afresh, every other keeps its value as
    // typed, empty and "-1" included; a second designer is refused while the first runs.
    void databaseChanged()
    {
        // The script waits for the go file, so the test can look at the station while the designer
        // runs; $1 and $2 are kv.mdb and graphics.ini, and a failed rename exits before any answer
        // is written.
        useDesigner("while [ ! -f go ]; do sleep 0.05; done\n"
                    "sqlite3 \"$1\" 'ALTER TABLE zhu RENAME COLUMN 住院号 TO 住院编号;' || exit 1\n"
                    "printf '[bgsj]\\r\\nover=changmdb\\r\\n' > \"$2\"\n",
                    QStringLiteral("kv.mdb graphics.ini"));
        w_fieldwrite *panel = w_fieldwrite::instance();
        // A 300-character value, to show that long typed text comes back whole after the reload.
        const QString longText = QString(300, QChar(0x80C3));
        panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三"));
        panel->setFieldText(QStringLiteral("住院号"), QStringLiteral("ZY1"));
        panel->setFieldText(QStringLiteral("门诊号"), QStringLiteral("-1"));
        panel->setFieldText(QStringLiteral("临床诊断"), longText);
        panel->setFieldText(QStringLiteral("性别"), QString());
        // Cleared here so that the modified() check at the end proves the reload marked the
        // document.
        currentDocument().setModified(false);

        mdi->menu_rtpdsgn->trigger();
        QVERIFY(designer->waiting());
        QCOMPARE(over(), QStringLiteral("no"));
        // The first designer is still waiting on go, so this second trigger must be refused.
        mdi->menu_rtpdsgn->trigger();
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("正在运行")));

        QFile go(st->path(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        // The poll can take a while to see the answer, hence the retry for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!designer->waiting(), 20000);
        QCOMPARE(panel->fieldIndex(QStringLiteral("住院号")), -1);
        QVERIFY(panel->fieldIndex(QStringLiteral("住院编号")) >= 0);
        // The renamed field starts empty, even though its old column held ZY1.
        QCOMPARE(panel->fieldText(QStringLiteral("住院编号")), QString());
        QCOMPARE(panel->fieldText(QStringLiteral("姓名")), QStringLiteral("张三"));
        QCOMPARE(panel->fieldText(QStringLiteral("门诊号")), QStringLiteral("-1"));
        QCOMPARE(panel->fieldText(QStringLiteral("临床诊断")), longText);
        QCOMPARE(panel->fieldText(QStringLiteral("性别")), QString());
        // The old value of the renamed field is kept under [cur] in the parking file, by its old
        // name.
        QCOMPARE(ini_read(QStringLiteral("cur"), QStringLiteral("住院号"), ReportDesigner::parkingFile()), QStringLiteral("ZY1"));
        QVERIFY(currentDocument().modified());
    }

    void templatesChanged()
    {
        QVERIFY(QFile::copy(st->path(QStringLiteral("rpt_template/内镜报告.ini")), st->path(QStringLiteral("rpt_template/新模板.ini"))));
        // No go file is awaited here: the script answers at once, and the copy of 内镜报告 made before
        // the launch is the only template change.
        useDesigner("printf '[bgsj]\\r\\nover=yes\\r\\n' > graphics.ini\n");
        currentDocument().setModified(false);
        mdi->menu_rtpdsgn->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!designer->waiting(), 20000);
        QVERIFY(mdi->cb_rptlist->findText(QStringLiteral("新模板")) >= 0);
        QVERIFY(currentDocument().modified());
        // A templates-only answer leaves no parking file, unlike the database change.
        QVERIFY(!QFile::exists(ReportDesigner::parkingFile()));
    }

    // The designer adds a template while a stored examination of another template is in
    // front: the current report is laid out again with its own template, and the stored one
    // stays as it was, its template named by the list (which the new entry moved).
    void templatesChangedWhileAStoredExaminationIsShown()
    {
        const QString endoscopy = QStringLiteral("内镜报告"), standard = QStringLiteral("标准图文报告");
        QComboBox *list = mdi->cb_rptlist;
        list->setCurrentIndex(list->findText(standard));
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三")));
        // The stored examination is saved under the standard template, then the current report
        // switches to 内镜报告, so the two reports use different templates.
        QVERIFY(reportdocs::saveBg());
        const QString id = currentDocument().id();
        list->setCurrentIndex(list->findText(endoscopy));
        QCOMPARE(currentDocument().templ(), endoscopy);

        useDesigner("while [ ! -f go ]; do sleep 0.05; done\n"
                    "cp rpt_template/内镜报告.ini rpt_template/新模板.ini\n"
                    "printf '[bgsj]\\r\\nover=yes\\r\\n' > graphics.ini\n");
        mdi->menu_rtpdsgn->trigger();
        QVERIFY(designer->waiting());
        // The stored examination is opened while the designer is still waiting, so the answer
        // arrives with it in front.
        QVERIFY(reportdocs::openStoredExam(storedExamRow(id)));
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().templ(), standard);
        w_rpt *opened = w_rpt::byTag(QStringLiteral("rpt_open"));
        w_rpt *current = w_rpt::byTag(QStringLiteral("rpt_cur"));
        QVERIFY(opened && current);
        // The visible label texts of a report page, used as a fingerprint of its layout.
        const auto captions = [](const w_rpt *r) {
            QStringList out;
            for (const QLabel *l : r->labels())
                if (!l->isHidden())
                    out << l->text();
            return out;
        };
        const QStringList openedPage = captions(opened), currentPage = captions(current);
        // The two pages must differ, so a relayout of either one with the other's template would
        // show in the comparisons after the answer.
        QVERIFY(openedPage != currentPage);

        QFile go(st->path(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        QTRY_VERIFY_WITH_TIMEOUT(!designer->waiting(), 20000);
        QVERIFY(list->findText(QStringLiteral("新模板")) >= 0);
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().templ(), standard);
        QCOMPARE(captions(opened), openedPage);
        // The layout path in use is the saved layout of the opened examination, not a template
        // file.
        QCOMPARE(appState().g_layout_path, savedLayoutPath(openedDocument().dir(), standard));
        QCOMPARE(list->currentText(), standard);
        QCOMPARE(currentDocument().templ(), endoscopy);
        QCOMPARE(captions(current), currentPage);
    }

    // A designer that ends without answering stops the poll; nothing else changes.
    void endedWithoutAnswer()
    {
        // The script ends at once without writing the hand-off file.
        useDesigner("exit 0\n");
        currentDocument().setModified(false);
        mdi->menu_rtpdsgn->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!designer->waiting(), 20000);
        QCOMPARE(over(), QStringLiteral("no"));
        // Since the document was cleared before the launch, this shows that no reload followed the
        // silent exit.
        QVERIFY(!currentDocument().modified());
    }
};

QTEST_MAIN(TestDesigner)
#include "tst_designer.moc"
