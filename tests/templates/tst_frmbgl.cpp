// The template manager: what sequences of adds, deletes, drags, label edits, part edits and
// saves leave in the class index and the part files; its questions; new classes; reading the
// report's bodies; help; closing.
#include "common/leavingdata.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "model/templatestore.h"
#include "templates/templatetree.h"

#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kClass = QStringLiteral("测试");
// A fixed clock, so every stamp is known: 2015-03-12 09:30:20 gives the kStamp 20150312093020,
// tags of new entries become 20150312093020.rtf, and further ones in the same second get 1, 2 and
// so on before .rtf.
const QDateTime kNow(QDate(2015, 3, 12), QTime(9, 30, 20));
const QString kStamp = QStringLiteral("20150312093020");

// "K 1|text|tag" records, "#" standing for the stamp of kNow.
QList<TemplateRecord> templateRecords(const QStringList &lines)
{
    QList<TemplateRecord> out;
    for (QString line : lines) {
        line.replace(QLatin1Char('#'), kStamp);
        const QStringList f = line.split(QLatin1Char('|'));
        TemplateRecord r;
        r.parent = f[0].mid(2).toInt();
        r.text = f[1];
        r.tag = f[2];
        out.append(r);
    }
    return out;
}

// Searches every level for an exact label and returns the first match or nullptr.
QTreeWidgetItem *find(frmbgl *m, const QString &text)
{
    const auto found = m->tvMain->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Types a label into the editor the manager opened and ends the edit with Enter.
void typeLabel(frmbgl *m, const QString &text)
{
    // A QPointer, so the wait below can tell that the delegate deleted the editor rather than read
    // a dangling pointer.
    QPointer<QLineEdit> editor;
    // The last visible line edit under the viewport is taken as the open label editor.
    for (QLineEdit *e : m->tvMain->viewport()->findChildren<QLineEdit *>()) {
        if (e->isVisible())
            editor = e;
    }
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate ends the edit from the event loop, and may delete the editor.
    QTRY_VERIFY(!editor || !editor->isVisible());
}

} // namespace

// The manager's clock and document opener are replaced in init, and the tests drive its buttons
// and handlers directly, then read the class index and part files from disk.
class TestFrmbgl : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StationFixture> st;
    std::unique_ptr<frmBook> pane;
    w_rpt *report = nullptr;
    // Paths handed to the manager's document opener, recorded in place of opening them.
    QStringList opened;

    TemplateStore store() const { return TemplateStore(st->dir()); }
    // Returns an empty array when the index file is missing or unreadable.
    QByteArray indexBytes(const QString &cls = kClass) const
    {
        QFile f(store().indexPath(cls));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes the start records as the class index, makes the class folder, selects the class in
    // set.ini and lets the pane read it before the manager opens it; returns nullptr if the index
    // cannot be written whole.
    frmbgl *openManager(const QStringList &start)
    {
        const QByteArray bytes = TemplateStore::formatRecords(templateRecords(start));
        QFile f(store().indexPath(kClass));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return nullptr;
        f.close();
        QDir().mkpath(store().classFolder(kClass));
        ini_write(QStringLiteral("选中模版"), QStringLiteral("sel"), kClass, st->setIni());
        pane->search_class();
        frmbgl *m = frmbgl::instance();
        m->open();
        return m;
    }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // Stamp counters start over in each test, so the first new entry gets the bare stamp and
        // the next the stamp followed by 1.
        templateStamps() = TemplateStamps();
        frmbgl::clock() = [] { return kNow; };
        opened.clear();
        // Help is checked through this list, so no document is really opened.
        frmbgl::openDocument() = [this](const QString &path, const std::function<void(bool)> &) { opened.append(path); };
        report = w_rpt::create(QStringLiteral("rpt_cur"));
        reportInFront().setOpened(false);
        // A template with two bodies.
        currentDocument().setTemplate(QStringLiteral("标准图文报告"));
        appState().g_layout_path = st->path(QStringLiteral("rpt_template/标准图文报告.ini"));
        report->s_loadrpt();
        pane = std::make_unique<frmBook>();
    }
    void cleanup()
    {
        // The manager is deleted before the pane and the report it reads from.
        delete frmbgl::loaded();
        pane.reset();
        report->hide();
        delete report;
        report = nullptr;
        st.reset();
    }

    // Ops are add, child, sel, name, type, del, drag and save; K numbers are 1-based record
    // positions of the parent, 0 for the top level.
    void scenarios_data()
    {
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QStringList>("index");    // expected records after the last op
        QTest::addColumn<QStringList>("parts");    // files of the class folder, sorted
        const QStringList one{"K 0|模板|0.rtf"};
        QTest::newRow("two sibling adds follow each other")
            << one << QStringList{"add 甲", "add 乙", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 0|甲|#.rtf", "K 0|乙|#1.rtf"} << QStringList{};
        QTest::newRow("children come last under their parent")
            << one << QStringList{"child 甲", "add 乙", "sel 模板", "child 丙", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 1|甲|#.rtf", "K 1|乙|#1.rtf", "K 1|丙|#2.rtf"}
            << QStringList{};
        QTest::newRow("a delete takes the subtree and leaves the parts")
            << one << QStringList{"child 甲", "type 甲的所见", "child 乙", "sel 甲", "del", "save"}
            << QStringList{"K 0|模板|0.rtf"} << QStringList{"#.rtf", "#zd.rtf"};
        QTest::newRow("deleting the last entry")
            << one << QStringList{"del", "save"} << QStringList{"K 0|模板|"} << QStringList{};
        // Trace: 甲 dropped on 丙 becomes 丙's last child, then 乙 (with 丙 and 甲 under it) becomes the
        // last child of 模板; written depth first, that is 模板, 乙 under record 1, 丙 under 2, 甲 under
        // 3.
        QTest::newRow("a drop makes the last child")
            << QStringList{"K 0|模板|0.rtf", "K 1|甲|1.rtf", "K 0|乙|2.rtf", "K 3|丙|3.rtf"}
            << QStringList{"drag 甲 丙", "drag 乙 模板", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 1|乙|2.rtf", "K 2|丙|3.rtf", "K 3|甲|1.rtf"}
            << QStringList{};
        // Dropping 模板 onto its grandchild 乙, or 甲 onto itself, must leave the chain as it was.
        QTest::newRow("a drop on its own descendant is refused")
            << QStringList{"K 0|模板|0.rtf", "K 1|甲|1.rtf", "K 2|乙|2.rtf"}
            << QStringList{"drag 模板 乙", "drag 甲 甲", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 1|甲|1.rtf", "K 2|乙|2.rtf"} << QStringList{};
        // Typing into 所见 on the 0.rtf entry writes its two part files, 0.rtf and 0zd.rtf, while
        // the index bytes stay the same.
        QTest::newRow("parts alone leave the index")
            << one << QStringList{"type 所见", "save"} << one << QStringList{"0.rtf", "0zd.rtf"};
        QTest::newRow("a stamp given by a click reaches the index")
            << QStringList{"K 0|模板|0.rtf", "K 1|无标签|"}
            << QStringList{"sel 无标签", "type 所见", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 1|无标签|#.rtf"} << QStringList{"#.rtf", "#zd.rtf"};
        QTest::newRow("an add saves the edited parts first")
            << one << QStringList{"add 甲", "type 所见", "add 乙", "save"}
            << QStringList{"K 0|模板|0.rtf", "K 0|甲|#.rtf", "K 0|乙|#1.rtf"}
            << QStringList{"#.rtf", "#zd.rtf"};
        QTest::newRow("a label with a double quote is refused")
            << one << QStringList{"name 模板 a\"b", "save"} << QStringList{"K 0|模板|0.rtf"}
            << QStringList{};
        // The class starts with two-field records and no tags, and saving gives each one a stamp
        // in order.
        QTest::newRow("a phrase class is saved with three fields")
            << QStringList{} << QStringList{"phrase", "sel 词二", "save"}
            << QStringList{"K 0|词一|#.rtf", "K 1|词二|#1.rtf"} << QStringList{};
    }
    void scenarios()
    {
        QFETCH(QStringList, start);
        QFETCH(QStringList, ops);
        QFETCH(QStringList, parts);
        // An empty start means the phrase class, written here as raw GBK two-field lines and
        // opened through the pane's class rather than set.ini.
        if (start.isEmpty()) {
            QFile f(store().indexPath(kClass));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(toGbk(QStringLiteral("\"K 0\",\"词一\"\r\n\"K 1\",\"词二\"\r\n")));
            f.close();
            QVERIFY(QDir().mkpath(store().classFolder(kClass)));
            pane->g_template_class = kClass;
            frmbgl::instance()->open();
        } else {
            QVERIFY(openManager(start));
        }
        frmbgl *m = frmbgl::loaded();
        QVERIFY(m);
        // Words that are not one of the known ops are ignored.
        for (const QString &op : ops) {
            const QStringList w = op.split(QLatin1Char(' '));
            if (w[0] == QLatin1String("add") || w[0] == QLatin1String("child")) {
                if (w[0] == QLatin1String("add"))
                    m->exbt_add->click();
                else
                    m->exbt_addsub->click();
                typeLabel(m, w[1]);
            } else if (w[0] == QLatin1String("sel")) {
                QTreeWidgetItem *item = find(m, w[1]);
                QVERIFY2(item, qPrintable(op));
                m->tvMain->setCurrentItem(item);
                // The click handler is called as well, as a mouse click on the item would do.
                m->tvMain_NodeClick(item);
            } else if (w[0] == QLatin1String("name")) {
                QTreeWidgetItem *item = find(m, w[1]);
                m->start_label_edit(item);
                typeLabel(m, w[2]);
            } else if (w[0] == QLatin1String("type")) {
                m->rchsj->setText(w[1]);
            } else if (w[0] == QLatin1String("del")) {
                m->exbt_delmo->click();
            } else if (w[0] == QLatin1String("drag")) {
                // A drag is the dragged node set on the manager followed by the drop handler with
                // the target item.
                m->drag_node = find(m, w[1]);
                m->tvMain_DragDrop(find(m, w[2]));
            } else if (w[0] == QLatin1String("save")) {
                m->exbt_save->click();
            }
        }
        QFETCH(QStringList, index);
        // After a save, neither the tree flag nor the content flag may be left set.
        QVERIFY(!m->tree_changed);
        QCOMPARE(indexBytes(), TemplateStore::formatRecords(templateRecords(index)));
        QVERIFY(!m->content_changed);
        QVERIFY(TemplateStore::parseIndex(indexBytes()).ok);
        // Both lists are sorted by name, so the comparison does not depend on the order in which
        // parts were written.
        QStringList files = QDir(store().classFolder(kClass)).entryList(QDir::Files, QDir::Name);
        for (QString &p : parts)
            p.replace(QLatin1Char('#'), kStamp);
        std::sort(parts.begin(), parts.end());
        QCOMPARE(files, parts);
    }

    // Tab in a name being edited ends that edit, checked like Enter's, and leaves the tree: no
    // other item's editor opens, where a name would go in unchecked.
    void tabEndsNameEdit()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf", "K 1|甲|1.rtf", "K 1|乙|2.rtf"});
        m->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m));
        m->start_label_edit(find(m, QStringLiteral("甲")));
        QLineEdit *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        // The editor must have focus inside the tree, or the Tab below would not reach it.
        QVERIFY(editor && m->tvMain->isAncestorOf(editor));
        editor->setText(QStringLiteral("有\"引号"));
        QTest::keyClick(editor, Qt::Key_Tab);
        QTRY_VERIFY(!editor->isVisible());
        // The quote in the name is refused with a single question, the same check that Enter gets.
        QCOMPARE(DialogSeam::asked().size(), 1);
        QVERIFY(find(m, QStringLiteral("甲")));
        QVERIFY(!m->tvMain->isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != m->tvMain);
        for (QLineEdit *e : m->tvMain->viewport()->findChildren<QLineEdit *>())
            QVERIFY(!e->isVisible());
    }

    // Tab walks out of 所见 into 描述 and on out of it, Shift+Tab back, none of them typing a
    // TAB into the template; closing then asks nothing.
    void tabWalksTheTexts()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf", "K 1|甲|1.rtf"});
        m->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m));
        m->tvMain_NodeClick(find(m, QStringLiteral("甲")));
        m->rchsj->setText(QStringLiteral("胃底"));
        // Cleared after the setText, so a TAB typed into either text would make closing ask to
        // save.
        m->content_changed = false;
        m->rchsj->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), m->rchsj);
        QTest::keyClick(m->rchsj, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m->rchms);
        QTest::keyClick(m->rchms, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != m->rchms);
        QVERIFY(m->isAncestorOf(QApplication::focusWidget()));
        // Backtab is sent to whatever took focus after 描述, to walk back from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m->rchms);
        QTest::keyClick(m->rchms, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m->rchsj);
        QCOMPARE(m->rchsj->Text(), QStringLiteral("胃底"));
        QCOMPARE(m->rchms->Text(), QString());
        m->exbt_exit->click();
        QVERIFY(!m->isVisible());
        QVERIFY(DialogSeam::asked().isEmpty());
    }

    // The text menu shows without asking the clipboard's owner (one that never answers would
    // keep it from showing), its 粘贴 enabled, and the paste asks once: an owner that answers
    // two format queries, then is gone, has its text land (had the menu asked too, the paste
    // would find nothing); with the owner gone before the paste, nothing is read and the
    // selection stays.
    void menuPasteLooksOnce()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf", "K 1|甲|1.rtf"});
        m->tvMain_NodeClick(find(m, QStringLiteral("甲")));
        m->rchsj->setText(QStringLiteral("一二三"));
        QVERIFY(QTest::qWaitForWindowExposed(m));
        // First round: 二 selected in 一二三 is replaced by the owner's text, giving 一贴入三; second
        // round: 贴 is selected, the owner is gone before the paste, and the text stays as it is.
        for (const bool leaves : {false, true}) {
            m->rchsj->setSelStart(1);
            m->rchsj->setSelLength(1);
            // Its argument is the number of format queries it answers; a menu that also asked
            // would use them up before the paste.
            auto *data = new LeavingData(2);
            QApplication::clipboard()->setMimeData(data);
            QTest::mouseClick(m->rchsj->viewport(), Qt::RightButton);
            QTRY_VERIFY(m->m_mo->isVisible());
            QVERIFY(m->m_paste->isEnabled());
            m->m_mo->close();
            if (leaves)
                data->leave();
            m->m_paste->trigger();
        }
        QCOMPARE(m->rchsj->Text(), QStringLiteral("一贴入三"));
    }

    void deleteCancelKeepsEverything()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf", "K 1|甲|1.rtf"});
        m->rchsj->setText(QStringLiteral("改"));
        // The queued Cancel answers the delete question; the edit typed before it must survive.
        DialogSeam::queueAnswer(ID_CANCEL);
        m->exbt_delmo->click();
        QCOMPARE(DialogSeam::asked().last().text, QStringLiteral("真的要删除此模板及其下属的所有子模板？"));
        QCOMPARE(DialogSeam::asked().last().title, QStringLiteral("请求确认"));
        QVERIFY(find(m, QStringLiteral("甲")));
        QVERIFY(m->content_changed && !m->tree_changed);
        QCOMPARE(m->rchsj->Text(), QStringLiteral("改"));
    }

    void openingAnotherClass()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        // Makes the default class exist, and search_class reads the class list again so it can be
        // chosen.
        QVERIFY(store().ensure());
        m->search_class();

        // Cancel keeps the class and its edits.
        m->rchsj->setText(QStringLiteral("所见"));
        DialogSeam::queueAnswer(ID_CANCEL);
        m->open_template_class(TemplateStore::defaultClass());
        QCOMPARE(m->open_class, kClass);
        QVERIFY(m->content_changed);

        // Yes writes the edits into the class that was open, then reads the chosen one.
        DialogSeam::queueAnswer(ID_YES);
        m->open_template_class(TemplateStore::defaultClass());
        QCOMPARE(DialogSeam::asked().last().buttons, int(MB_YESNOCANCEL));
        QVERIFY(QFile::exists(store().findingsPath(kClass, QStringLiteral("0.rtf"))));
        QCOMPARE(m->open_class, TemplateStore::defaultClass());
        QCOMPARE(m->windowTitle(), QStringLiteral("模板类库：系统模板"));
        QVERIFY(!m->content_changed && !m->tree_changed);
        // The pane's class and set.ini are the manager's business no longer.
        QCOMPARE(pane->g_template_class, kClass);
    }

    void newClass()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        const QString name = QStringLiteral("新类");

        // An empty answer ends with nothing made.
        m->exbt_newclass->click();
        QVERIFY(!QFile::exists(store().indexPath(name)));

        // Answers in order: an existing class name, a name with a slash, then a valid name; the
        // first two each leave one message.
        DialogSeam::queueText(kClass);
        DialogSeam::queueText(QStringLiteral("a/b"));
        DialogSeam::queueText(name);
        m->exbt_newclass->click();
        QCOMPARE(DialogSeam::messages().first(), QStringLiteral("该名称的文件已经存在，请换其他名称！"));
        QCOMPARE(DialogSeam::messages().size(), 2);
        // A new class starts with a single top-level 模板 entry stamped with the fixed clock.
        QCOMPARE(indexBytes(name),
                 toGbk(QStringLiteral("\"K 0\",\"模板\",\"%1.rtf\"\r\n").arg(kStamp)));
        QVERIFY(QFileInfo(store().classFolder(name)).isDir());
        QCOMPARE(m->open_class, name);
        QCOMPARE(m->windowTitle(), QStringLiteral("模板类库：") + name);
        QCOMPARE(m->list_c->currentItem()->text(), name);
        // The editor already holds the new entry's tag, so typing into it writes that entry's
        // parts.
        QCOMPARE(m->rchsj->property("Tag").toString(), kStamp + QStringLiteral(".rtf"));
        QVERIFY(!m->tree_changed);
        // The next entry added in the same second counts on.
        m->exbt_add->click();
        QCOMPARE(templateItemTag(m->tvMain->currentItem()), kStamp + QStringLiteral("1.rtf"));
    }

    void readsTheReportBodies()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        QVERIFY(report->bodyCount() >= 2);
        report->body(0)->setText(QStringLiteral("一"));
        report->body(1)->setText(QStringLiteral("二"));
        // Copies report body 0 into 所见 and body 1 into 描述, which counts as an edit.
        m->exbt_in->click();
        QCOMPARE(m->rchsj->Text(), QStringLiteral("一"));
        QCOMPARE(m->rchms->Text(), QStringLiteral("二"));
        QVERIFY(m->content_changed);
    }

    void help()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        m->exbt_help->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("未找到相应的帮助文件!")});
        // With both files present, only the .htm one is handed to the opener.
        for (const char *name : {"mhelp.hlp", "mhelp.htm"}) {
            QFile f(st->path(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        m->exbt_help->click();
        QCOMPARE(opened, QStringList{st->path(QStringLiteral("mhelp.htm"))});
    }

    void closing()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        m->exbt_add->click();
        typeLabel(m, QStringLiteral("甲"));

        // Cancel keeps the window open; the pane has read the class all the same.
        DialogSeam::queueAnswer(ID_CANCEL);
        m->exbt_exit->click();
        QVERIFY(m->isVisible());
        QVERIFY(m->tree_changed);

        // Yes saves; the pane then shows the new entry.
        DialogSeam::queueAnswer(ID_YES);
        m->exbt_exit->click();
        QVERIFY(!m->isVisible());
        // The pane has read the class again after the save, so it lists the new entry.
        QVERIFY(!pane->tvMain->findItems(QStringLiteral("甲"), Qt::MatchExactly).isEmpty());
        QCOMPARE(DialogSeam::asked().last().text, QStringLiteral("当前模板已修改，是否保存？"));
    }

    void converterButton()
    {
        frmbgl *m = openManager({"K 0|模板|0.rtf"});
        // The converter button is hidden while no diagnose_tpt folder exists.
        QVERIFY(m->exbt_zhuan->isHidden());
        QVERIFY(QDir().mkpath(st->path(QStringLiteral("diagnose_tpt"))));
        // Shown again while open, nothing is read again and the edits stay.
        m->rchsj->setText(QStringLiteral("改"));
        // Showing an open manager again does not reload, so neither the button nor the edit
        // changes.
        m->open();
        QVERIFY(m->exbt_zhuan->isHidden());
        QCOMPARE(m->rchsj->Text(), QStringLiteral("改"));
        // No answers the save question for the edit, closing without writing it; the next open
        // then sees the folder and shows the button.
        DialogSeam::queueAnswer(ID_NO);
        m->exbt_exit->click();
        m->open();
        QVERIFY(!m->exbt_zhuan->isHidden());
    }
};

QTEST_MAIN(TestFrmbgl)
#include "tst_frmbgl.moc"
