// The template pane: what a click, an appending click and a word-mode double-click write into
// the report body clicked last; the class chooser, the fallback to the default class and the
// options in set.ini.
#include "common/layoutfile.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "model/templatestore.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "report/w_rpt.h"
#include "templates/composition.h"
#include "templates/frmbook.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Exercises the template pane frmBook against a fresh station per test. init opens the database,
// lays out the standard report, writes the class kClass with three entries into the template store
// and selects it in set.ini. Each test then builds a frmBook, which reads the selected class and
// its options when constructed, and drives it through tvMain_NodeClick, tvMain_DblClick and its
// buttons. The tests check the report body, window title, clipboard, dialog messages and ini
// values. The appState focus fields are shared by the pane and the report, and they decide which
// body or box receives the text.
const QString kClass = QStringLiteral("测试");

// Builds a TemplateEntry by value. children defaults to empty, so a leaf entry needs only its text
// and tag.
TemplateEntry entry(const QString &text, const QString &tag, const TemplateTree &children = {})
{
    TemplateEntry e;
    e.text = text;
    e.tag = tag;
    e.children = children;
    return e;
}

// Writes an RTF part whose whole text is either bold or plain, so the click tests can see whether
// a part's formatting reaches the body.
void savePart(const QString &path, const QString &text, bool bold)
{
    RichTextBox box;
    box.setText(text);
    box.setSelStart(0);
    // Selecting from 0 over the full length makes setSelBold apply to every character of the part.
    box.setSelLength(int(box.Text().size()));
    box.setSelBold(bold);
    QVERIFY(box.SaveFile(path));
}

// Searches every level of the tree for an exact text match and returns the first hit, or nullptr.
// The fixture's entry texts are unique, so the first hit is the wanted entry.
QTreeWidgetItem *item(frmBook &pane, const QString &text)
{
    const auto found = pane.tvMain->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class TestFrmBook : public QObject {
    Q_OBJECT
private:
    // Recreated in each init, so no test sees files left by another.
    std::unique_ptr<StationFixture> st;
    w_rpt *report = nullptr;

    // Always the first body of the report. Tests that target another body call report->body(index)
    // themselves.
    RichTextBox *body() const { return report->body(0); }
    // frmBook reads 选中模版/sel when it is constructed, so this must run before the pane is built.
    void setSel(const QString &value)
    {
        QVERIFY(ini_write(QStringLiteral("选中模版"), QStringLiteral("sel"), value, st->setIni()));
    }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // A page laid out: its bodies are the examination's.
        report = loadStandardReport(*st);
        // Cleared so the pane writes into a body rather than a one-line or field box. wordMode and
        // wordModeFocus set the focus themselves.
        appState().g_focus_kind.clear();

        // A class with an entry with both parts, one whose parts are missing and one without tag.
        TemplateStore store(st->dir());
        QVERIFY(store.ensure());
        // 有部件 has the tag 1.rtf and two children. 无部件 points at 2.rtf, whose parts are never
        // written, and 无标签 has an empty tag.
        QVERIFY(store.writeClass(kClass, {entry("有部件", "1.rtf", {entry("无部件", "2.rtf"),
                                                                   entry("无标签", "")})}));
        // The class folder must exist before savePart saves the parts into it.
        QVERIFY(QDir().mkpath(store.classFolder(kClass)));
        // The findings part holds two bold lines and the description one plain line. Composed,
        // they read findings, CRLF, description, as fd in click_data expects.
        savePart(store.findingsPath(kClass, "1.rtf"), QStringLiteral("所见一\r\n所见二"), true);
        savePart(store.descriptionPath(kClass, "1.rtf"), QStringLiteral("描述一"), false);
        setSel(kClass);
    }
    void cleanup()
    {
        report->hide();   // focus leaves its boxes while the window is whole
        delete report;
        report = nullptr;
        // The station goes last, after the report that was loaded from it is deleted.
        st.reset();
    }

    void loadNeverWritesAndFallsBack()
    {
        // Deleting the whole section removes sel, so the pane must fall back to the default class.
        QVERIFY(ini_delete(QStringLiteral("选中模版"), QString(), st->setIni()));
        body()->setText(QStringLiteral("原文"));
        frmBook pane;
        QCOMPARE(pane.g_template_class, TemplateStore::defaultClass());
        QCOMPARE(pane.windowTitle(), QStringLiteral("模板类库：系统模板"));
        QCOMPARE(pane.tvMain->topLevelItem(0)->text(0), QStringLiteral("胃镜检查"));
        QVERIFY(pane.tvMain->topLevelItem(0)->isExpanded());
        QCOMPARE(pane.list_c->count(), 2);
        QCOMPARE(pane.list_c->currentIndex(), 0);
        // Loading the tree and expanding its first node leaves the report body untouched.
        QCOMPARE(body()->Text(), QStringLiteral("原文"));
        QVERIFY(!pane.tree_loading);

        // A stored name that would reach outside the store reads the default class as well.
        setSel(QStringLiteral("../class/") + kClass);
        frmBook outside;
        QCOMPARE(outside.g_template_class, TemplateStore::defaultClass());
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void installedEntryFillsTheBody()
    {
        setSel(TemplateStore::defaultClass());
        frmBook pane;
        pane.tvMain_NodeClick(item(pane, QStringLiteral("结肠息肉")));
        QVERIFY(body()->Text().startsWith(QStringLiteral("乙状结肠：")));
        // The default class's 结肠息肉 entry yields its findings first, then CRLF and its description
        // line.
        QVERIFY(body()->Text().endsWith(QStringLiteral("\r\n乙状结肠息肉，已行内镜下切除，待病理。")));
    }

    void click_data()
    {
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // The expected text: the two findings lines, CRLF, then the description line.
        const QString fd = QStringLiteral("所见一\r\n所见二\r\n描述一");
        QTest::newRow("replace") << "有部件" << false << "abc" << fd;
        QTest::newRow("append to empty body") << "有部件" << true << "" << fd;
        // Appending to a non-empty body puts CRLF between the old text and fd. An empty body in
        // append mode (the row above) gets fd alone.
        QTest::newRow("append") << "有部件" << true << "abc\r\ndef" << "abc\r\ndef\r\n" + fd;
        // Both parts of 2.rtf are missing and read as empty, so the composed text is "" + CRLF +
        // "" = "\r\n". It replaces "abc". An entry with no tag leaves the body as it was.
        QTest::newRow("parts missing") << "无部件" << false << "abc" << "\r\n";
        // "abc" + CRLF + "\r\n" gives "abc\r\n\r\n".
        QTest::newRow("parts missing, append") << "无部件" << true << "abc" << "abc\r\n\r\n";
        QTest::newRow("no tag") << "无标签" << false << "abc" << "abc";
    }
    void click()
    {
        QFETCH(QString, entryText);
        QFETCH(bool, append);
        QFETCH(QString, before);
        frmBook pane;
        QCOMPARE(pane.g_template_class, kClass);
        pane.ck_zj->setChecked(append);
        body()->setText(before);
        // Making the old text bold lets the later check see whether any formatting survives the
        // click.
        body()->selectAll();
        body()->setSelBold(true);
        pane.tvMain_NodeClick(item(pane, entryText));
        QTEST(body()->Text(), "after");
        // Skipped for the no-tag row, whose body keeps its own bold text unchanged.
        if (body()->Text() != before) {
            // The body holds plain text afterwards: the earlier bold and the parts' bold are gone.
            body()->selectAll();
            QCOMPARE(body()->SelBold(), std::optional<bool>(false));
        }
        // Each click writes again.
        if (append && entryText == QLatin1String("无部件")) {
            // The second append adds CRLF plus "\r\n" again: "abc\r\n\r\n" + "\r\n\r\n" is before
            // followed by four CRLF pairs.
            pane.tvMain_NodeClick(item(pane, entryText));
            QCOMPARE(body()->Text(), before + QStringLiteral("\r\n\r\n\r\n\r\n"));
        }
    }

    void clickWritesIntoTheBodyClickedLast()
    {
        // A page with two bodies; the second was clicked last.
        ReportLayout two;
        // Two 600×150 boxes at top 100 and 300 (100 + 200 × i).
        for (int i = 0; i < 2; ++i) {
            LayoutElement e;
            e.left = "54";
            e.top = QString::number(100 + 200 * i);
            e.width = "600";
            e.height = "150";
            two.text.append(e);
        }
        const QString layout = st->path("rpt_template/两框.ini");
        QVERIFY(writeReportLayout(layout, two));
        PageSource source;
        source.layoutPath = layout;
        report->loadPage(source);
        QCOMPARE(report->bodyCount(), 2);
        RichTextBox *second = report->body(1);
        // Focus index 1 marks the second body as the one clicked last.
        appState().g_focus_text_index = 1;
        body()->setText(QStringLiteral("第一"));
        frmBook pane;
        pane.tvMain_NodeClick(item(pane, QStringLiteral("无部件")));
        // Only the focused body receives the "\r\n" from the missing parts. The first keeps its
        // text.
        QCOMPARE(second->Text(), QStringLiteral("\r\n"));
        QCOMPARE(body()->Text(), QStringLiteral("第一"));
    }

    void composeSelectorBoxes()
    {
        // An empty box takes the new text alone. With append set, old and new text are joined by
        // CRLF. Without append, the new text replaces the old.
        QCOMPARE(composeSelectorBox(QString(), QStringLiteral("F"), true), QStringLiteral("F"));
        QCOMPARE(composeSelectorBox(QStringLiteral("x"), QStringLiteral("F"), true),
                 QStringLiteral("x\r\nF"));
        QCOMPARE(composeSelectorBox(QStringLiteral("x"), QStringLiteral("F"), false),
                 QStringLiteral("F"));
    }

    void wordMode()
    {
        frmBook pane;
        pane.ck_dot->setChecked(true);
        body()->setText(QStringLiteral("前XX后"));
        // In word mode a single click writes nothing.
        pane.tvMain_NodeClick(item(pane, QStringLiteral("有部件")));
        QCOMPARE(body()->Text(), QStringLiteral("前XX后"));

        // Selects "XX" (start 1, length 2). The double-click replaces it with the entry's label
        // and also puts that label on the clipboard.
        body()->setSelStart(1);
        body()->setSelLength(2);
        pane.tvMain->setCurrentItem(item(pane, QStringLiteral("无标签")));
        pane.tvMain_DblClick();
        QCOMPARE(body()->Text(), QStringLiteral("前无标签后"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("无标签"));

        // A one-line box focused last: the label still goes into the body.
        appState().g_focus_kind = QStringLiteral("dan");
        appState().g_focus_box_index = 0;
        // With focus kind "dan" and the caret at 0, the label 有部件 is inserted at the start of the
        // body.
        body()->setSelStart(0);
        pane.tvMain->setCurrentItem(item(pane, QStringLiteral("有部件")));
        pane.tvMain_DblClick();
        QCOMPARE(body()->Text(), QStringLiteral("有部件前无标签后"));

        // Without word mode a double-click does nothing.
        pane.ck_dot->setChecked(false);
        // With ck_dot off, the double-click must leave the text exactly as before.
        pane.tvMain_DblClick();
        QCOMPARE(body()->Text(), QStringLiteral("有部件前无标签后"));
    }

    void wordModeFocus_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("fieldTakesFocus");
        // A plain text caption lets its field box take focus. The two date captions do not.
        QTest::newRow("text column") << "姓名：" << true;
        QTest::newRow("date column") << "报告日期：" << false;
        QTest::newRow("due date") << "预产期：" << false;
    }
    void wordModeFocus()
    {
        QFETCH(QString, caption);
        QVERIFY(db_query(QStringLiteral("select * from zhu")));
        report->fieldCaptions()[0]->setText(caption);
        report->fieldBoxes()[0]->show();
        body()->show();
        report->show();
        report->activateWindow();
        // focusWidget reports the field box only while the report window is active.
        QVERIFY(QTest::qWaitForWindowActive(report));
        body()->setText(QString());
        body()->setFocus();
        // Marks field box 0 as focused last. In every row the label still goes into the body, and
        // only where focus ends differs.
        appState().g_focus_kind = QStringLiteral("field");
        appState().g_focus_box_index = 0;

        frmBook pane;
        pane.ck_dot->setChecked(true);
        pane.tvMain->setCurrentItem(item(pane, QStringLiteral("无部件")));
        pane.tvMain_DblClick();
        QTEST(QApplication::focusWidget() == report->fieldBoxes()[0], "fieldTakesFocus");
        QCOMPARE(body()->Text(), QStringLiteral("无部件"));
    }

    void selectorOptionLeavesTheReport()
    {
        frmBook pane;
        // With the selector option on, a click fills the pane's c_text boxes instead of the
        // report. c_text[1] receives the description part.
        pane.ck_sel->setChecked(true);
        body()->setText(QStringLiteral("abc"));
        pane.tvMain_NodeClick(item(pane, QStringLiteral("有部件")));
        QCOMPARE(body()->Text(), QStringLiteral("abc"));
        QCOMPARE(pane.c_text[1]->Text(), QStringLiteral("描述一"));
    }

    void options()
    {
        const QString ini = st->setIni();
        // diejia=1 checks ck_zj. 选择器/sel=0 leaves ck_sel off. With xuanci deleted, ck_dot starts
        // off.
        QVERIFY(ini_write(QStringLiteral("diejia"), QStringLiteral("value"), QStringLiteral("1"), ini));
        QVERIFY(ini_write(QStringLiteral("选择器"), QStringLiteral("sel"), QStringLiteral("0"), ini));
        ini_delete(QStringLiteral("xuanci"), QString(), ini);
        frmBook pane;
        QVERIFY(pane.ck_zj->isChecked());
        QVERIFY(!pane.ck_dot->isChecked());
        QVERIFY(!pane.ck_sel->isChecked());
        pane.ck_zj->setChecked(false);
        pane.ck_dot->setChecked(true);
        // saveset writes each checkbox back as 0 or 1 and creates xuanci, which had been deleted.
        pane.saveset();
        QCOMPARE(ini_read(QStringLiteral("diejia"), QStringLiteral("value"), ini), QStringLiteral("0"));
        QCOMPARE(ini_read(QStringLiteral("xuanci"), QStringLiteral("value"), ini), QStringLiteral("1"));
        QCOMPARE(ini_read(QStringLiteral("选择器"), QStringLiteral("sel"), ini), QStringLiteral("0"));
    }

    void openingClasses()
    {
        TemplateStore store(st->dir());
        QFile bad(store.indexPath(QStringLiteral("坏")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // An index the store cannot open as a class, so 坏 appears in the chooser but fails to
        // load.
        bad.write("\"K 3\",\"x\",\"1.rtf\"\r\n");
        bad.close();

        frmBook pane;
        QCOMPARE(pane.list_c->currentText(), kClass);
        body()->setText(QStringLiteral("abc"));

        pane.list_c->setCurrentText(TemplateStore::defaultClass());
        // Opening a class changes the title and the stored sel, and never touches the report body.
        pane.ExBtn1->click();
        QCOMPARE(pane.windowTitle(), QStringLiteral("模板类库：系统模板"));
        QCOMPARE(ini_read(QStringLiteral("选中模版"), QStringLiteral("sel"), st->setIni()),
                 TemplateStore::defaultClass());
        QCOMPARE(body()->Text(), QStringLiteral("abc"));

        // A class that fails to read is still stored and shown; entry clicks stay off.
        pane.list_c->setCurrentText(QStringLiteral("坏"));
        pane.ExBtn1->click();
        // The failed class still gets exactly one error dialog, the stored selection and a title,
        // but its tree stays empty and fmc stays hidden.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("打开模板类库有错误！")});
        QCOMPARE(pane.windowTitle(), QStringLiteral("模板类库：坏"));
        QCOMPARE(ini_read(QStringLiteral("选中模版"), QStringLiteral("sel"), st->setIni()),
                 QStringLiteral("坏"));
        QCOMPARE(pane.tvMain->topLevelItemCount(), 0);
        QVERIFY(pane.fmc->isHidden());

        // Its index deleted, the class falls back to the default at the next start.
        QVERIFY(QFile::remove(store.indexPath(QStringLiteral("坏"))));
        frmBook next;
        QCOMPARE(next.windowTitle(), QStringLiteral("模板类库：系统模板"));
    }

    void buttons()
    {
        // With edition code hx and no template right, cmd_gs is shown. exbt_mbgl yields exactly
        // one message, and each exbt_c click toggles fmc.
        appState().g_edition_code = QStringLiteral("hx");
        appState().g_right_templates = false;
        frmBook pane;
        QVERIFY(!pane.cmd_gs->isHidden());
        pane.exbt_mbgl->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        pane.exbt_c->click();
        QVERIFY(!pane.fmc->isHidden());
        pane.exbt_c->click();
        QVERIFY(pane.fmc->isHidden());
        appState().g_edition_code.clear();
        appState().g_right_templates = true;
        // With the edition cleared and the right granted, cmd_gs is hidden.
        frmBook other;
        QVERIFY(other.cmd_gs->isHidden());
    }
};

QTEST_MAIN(TestFrmBook)
#include "tst_frmbook.moc"
