// The writing aids around the template pane: the selector's composition and options, the
// cardiac calculator's arithmetic and lines, and the report text menu's commands.
#include "common/leavingdata.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "report/editor.h"
#include "report/w_rpt.h"
#include "templates/cardiac.h"
#include "templates/composition.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/frmbook_sel.h"
#include "templates/mnutxt.h"
#include "model/templatestore.h"
#include "templates/w_hxjs.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using Heading = std::optional<QString>;
// Lets std::optional<QString> be used as a QTest data column. An empty optional means the heading
// is not checked, and a present empty string means it is checked but blank.
Q_DECLARE_METATYPE(Heading)

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Saves plain text as an RTF file through RichTextBox. QVERIFY here records a failure and returns
// from this helper, not from the test that called it.
void writeRtf(const QString &path, const QString &text)
{
    RichTextBox box;
    box.setText(text);
    QVERIFY(box.SaveFile(path));
}

// Sizes of the characters of a body, one per character that is not a paragraph break.
QSet<double> sizesIn(RichTextBox *body)
{
    QSet<double> sizes;
    // Each character is selected alone and its size read. A character with no single size counts
    // as -1, so a uniform body gives a set with one element.
    for (int i = 0; i < int(body->Text().size()); ++i) {
        if (body->Text()[i] == QLatin1Char('\r') || body->Text()[i] == QLatin1Char('\n'))
            continue;
        body->setSelStart(i);
        body->setSelLength(1);
        sizes.insert(body->SelFontSize().value_or(-1));
    }
    return sizes;
}

} // namespace

class TestWritingAids : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StationFixture> st;
    w_rpt *report = nullptr;
    RichTextBox *body(int i = 0) const { return report->body(i); }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        report = loadStandardReport(*st);
        QVERIFY(report->bodyCount() >= 2);
    }
    void cleanup()
    {
        // The selector and calculator are global and reached through loaded(). They are deleted
        // here so a later test builds them new.
        if (frmbook_sel *sel = frmbook_sel::loaded())
            delete sel;
        if (w_hxjs *calc = w_hxjs::loaded())
            delete calc;
        report->hide();
        delete report;
        report = nullptr;
        st.reset();
    }

    // ---- Selector ---------------------------------------------------------------------------

    void selectorComposition_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<Heading>("sj");
        QTest::addColumn<Heading>("ms");
        QTest::addColumn<QString>("expected");
        // An empty optional: that heading is left out altogether.
        const Heading none;
        QTest::newRow("no headings, empty body") << QString() << none << none
                                                 << QStringLiteral("F\r\nD");
        QTest::newRow("designed headings") << QString() << Heading(QStringLiteral("所见："))
                                           << Heading(QStringLiteral("描述："))
                                           << QStringLiteral("所见：\r\nF\r\n描述：\r\nD");
        QTest::newRow("body holds text") << QStringLiteral("B") << none
                                         << Heading(QStringLiteral("描述："))
                                         << QStringLiteral("B\r\nF\r\n描述：\r\nD");
        // The heading is checked but empty, so it still takes its own line, which gives the
        // leading "\r\n" before F.
        QTest::newRow("empty heading checked") << QString() << Heading(QString()) << none
                                               << QStringLiteral("\r\nF\r\nD");
    }
    void selectorComposition()
    {
        QFETCH(QString, body);
        QFETCH(Heading, sj);
        QFETCH(Heading, ms);
        // Parts join with CRLF in this order: the body's existing text if any, the findings
        // heading, F, the description heading, D. For example, body "B" with only a description
        // heading gives "B\r\nF\r\n描述：\r\nD".
        QTEST(composeSelectorSend(body, sj, QStringLiteral("F"), ms, QStringLiteral("D")),
              "expected");
    }

    void selectorSendsAppendsAndKeepsOptions()
    {
        frmBook pane;
        frmbook_sel *sel = frmbook_sel::instance();
        QCOMPARE(sel->txt_sj->text(), QStringLiteral("所见："));
        // Defaults on a fresh set.ini: the findings heading is 所见： and every option is off.
        QVERIFY(!sel->ck_sj->isChecked() && !sel->ck_ms->isChecked() && !sel->ck_close->isChecked());
        sel->c_text[0]->setText(QStringLiteral("F"));
        sel->c_text[1]->setText(QStringLiteral("D"));
        sel->ck_sj->setChecked(true);
        // The send goes to the body named by the global focus index, which is body 1 here. Body 0
        // must stay empty.
        appState().g_focus_text_index = 1;
        sel->cmd_to->click();
        sel->cmd_to->click();
        // The second send appends after a CRLF instead of replacing the first.
        QCOMPARE(body(1)->Text(), QStringLiteral("所见：\r\nF\r\nD\r\n所见：\r\nF\r\nD"));
        QCOMPARE(body(0)->Text(), QString());

        // Esc sends only while the selector is visible.
        body(1)->clear();
        // While the selector is hidden, Esc returns false and sends nothing.
        QVERIFY(!frmbook_sel::escapeHotKey());
        QCOMPARE(body(1)->Text(), QString());
        sel->show();
        QVERIFY(frmbook_sel::escapeHotKey());
        QCOMPARE(body(1)->Text(), QStringLiteral("所见：\r\nF\r\nD"));

        // Closing after the send stores the options, an emptied heading too.
        sel->ck_close->setChecked(true);
        sel->txt_ms->clear();
        QPointer<frmbook_sel> closing(sel);
        // With ck_close on, Esc sends and then closes the selector. Closing stores the options,
        // including the emptied description heading as an empty value.
        QVERIFY(frmbook_sel::escapeHotKey());
        QTRY_VERIFY(!closing);
        QCOMPARE(ini_read(QStringLiteral("选择器"), QStringLiteral("close"), st->setIni()),
                 QStringLiteral("1"));
        QCOMPARE(ini_read(QStringLiteral("选择器"), QStringLiteral("txtms"), st->setIni()),
                 QString());
        frmbook_sel *again = frmbook_sel::instance();
        // A new selector reads the stored options back: close and findings heading on, description
        // heading empty.
        QVERIFY(again->ck_close->isChecked() && again->ck_sj->isChecked());
        QCOMPARE(again->txt_ms->text(), QString());
    }

    void paneFillsTheSelector()
    {
        TemplateStore store(st->dir());
        QVERIFY(store.ensure());
        TemplateEntry e;
        e.text = QStringLiteral("条目");
        e.tag = QStringLiteral("1.rtf");
        QVERIFY(store.writeClass(QStringLiteral("类"), {e}));
        QVERIFY(QDir().mkpath(store.classFolder(QStringLiteral("类"))));
        writeRtf(store.findingsPath(QStringLiteral("类"), e.tag), QStringLiteral("所见"));
        writeRtf(store.descriptionPath(QStringLiteral("类"), e.tag), QStringLiteral("描述"));
        // set.ini names the class the pane opens, so its only entry is top-level item 0.
        QVERIFY(ini_write(QStringLiteral("选中模版"), QStringLiteral("sel"), QStringLiteral("类"),
                          st->setIni()));
        frmBook pane;
        // ck_sel sends a node click to the selector instead of the body, and ck_zj makes a second
        // click add to the first. That is why each box holds its text twice and the body keeps 原文.
        pane.ck_sel->setChecked(true);
        pane.ck_zj->setChecked(true);
        body()->setText(QStringLiteral("原文"));
        pane.tvMain_NodeClick(pane.tvMain->topLevelItem(0));
        pane.tvMain_NodeClick(pane.tvMain->topLevelItem(0));
        frmbook_sel *sel = frmbook_sel::loaded();
        QVERIFY(sel && sel->isVisible());
        QCOMPARE(sel->c_text[0]->Text(), QStringLiteral("所见\r\n所见"));
        QCOMPARE(sel->c_text[1]->Text(), QStringLiteral("描述\r\n描述"));
        QCOMPARE(body()->Text(), QStringLiteral("原文"));
    }

    void paneOpensItsWindows()
    {
        // The edition code only matters while the pane is built, so it is cleared again right
        // after.
        appState().g_edition_code = QStringLiteral("hx");
        frmBook pane;
        appState().g_edition_code.clear();
        pane.cmd_gs->click();
        QVERIFY(w_hxjs::loaded() && w_hxjs::loaded()->isVisible());
        pane.exbt_mbgl->click();
        QPointer<frmbgl> manager = frmbgl::loaded();
        QVERIFY(manager && manager->isVisible());
        QCOMPARE(manager->open_class, pane.g_template_class);
        // The manager is deleted here because cleanup() handles only the selector and calculator.
        delete manager;
    }

    // ---- Cardiac calculator -----------------------------------------------------------------

    void fixed2_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("half up") << 0.125 << QStringLiteral("0.13");
        // Halves round away from zero, so -0.125 gives -0.13, not -0.12.
        QTest::newRow("half away from zero") << -0.125 << QStringLiteral("-0.13");
        // The double nearest 1.005 lies a little below it. The result 1.01 shows rounding follows
        // the decimal value as written.
        QTest::newRow("as written") << 1.005 << QStringLiteral("1.01");
        QTest::newRow("third") << 80.0 / 60.0 << QStringLiteral("1.33");
        QTest::newRow("pads") << 0.4 << QStringLiteral("0.40");
        QTest::newRow("carry") << 9.999 << QStringLiteral("10.00");
        QTest::newRow("tiny") << 0.004 << QStringLiteral("0.00");
        // A negative value that rounds to zero loses its sign.
        QTest::newRow("tiny negative") << -0.004 << QStringLiteral("0.00");
        QTest::newRow("large") << 123456.0 << QStringLiteral("123456.00");
        // A value that is not finite gives an empty string.
        QTest::newRow("infinite") << qInf() << QString();
    }
    void fixed2()
    {
        QFETCH(double, value);
        QTEST(formatFixed2(value), "expected");
    }

    void cardiacLines_data()
    {
        QTest::addColumn<QStringList>("inputs");   // Ema Ama SV HR LVIDd LVIDs
        QTest::addColumn<QStringList>("results");  // E/A CO EF FS
        QTest::addColumn<QString>("lines");
        // E/A = 80 / 60 = 1.33 and CO = 70 × 75 / 1000 = 5.25. EF = (50³ − 30³) / 50³ = 98000 /
        // 125000 = 0.78, and FS = (50 − 30) / 50 = 0.40. "080" is printed as 80.
        QTest::newRow("all pairs")
            << QStringList{"080", "60", "70", "75", "50", "30"}
            << QStringList{"1.33", "5.25", "0.78", "0.40"}
            << QStringLiteral("Ema     80     Ama     60     E/A     1.33\r\n"
                              "SV      70     HR     75      CO     5.25\r\n"
                              "LVIDd   50     LVIDs   30      EF     0.78      FS     0.40\r\n");
        // Inputs are read as numbers: "4.50" prints as 4.5, and "12mm" as 12. E/A = 4.5 / 12 =
        // 0.375, which gives 0.38. Pairs with a blank side give no line.
        QTest::newRow("trailing zeros and letters")
            << QStringList{"4.50", "12mm", "", "75", "", ""}
            << QStringList{"0.38", "", "", ""}
            << QStringLiteral("Ema     4.5     Ama     12     E/A     0.38\r\n");
        // Ema 0 drops the E/A line. LVIDd is blank, so LVIDs alone gives nothing.
        QTest::newRow("zero leaves its pair out")
            << QStringList{"0", "60", "70", "75", "", "30"}
            << QStringList{"", "5.25", "", ""}
            << QStringLiteral("SV      70     HR     75      CO     5.25\r\n");
        // Nothing forces LVIDs below LVIDd. EF = (27000 − 125000) / 27000 = −3.63 and FS = (30 −
        // 50) / 30 = −0.67.
        QTest::newRow("LVIDs larger")
            << QStringList{"", "", "", "", "30", "50"}
            << QStringList{"", "", "-3.63", "-0.67"}
            << QStringLiteral("LVIDd   30     LVIDs   50      EF     -3.63      FS     -0.67\r\n");
        // 1e200 cubed is infinite, so neither EF nor FS is given and the LVID line is left out.
        QTest::newRow("cube overflows") << QStringList{"", "", "", "", "1e200", "1"}
                                        << QStringList{"", "", "", ""} << QString();
    }
    void cardiacLines()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, results);
        const CardiacResults r = calculateCardiac(
            {inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5]});
        QCOMPARE((QStringList{r.ea, r.co, r.ef, r.fs}), results);
        QTEST(r.lines(), "lines");
    }

    void calculatorWritesBeforeTheBody()
    {
        QVERIFY(ini_write(QStringLiteral("公式窗口位置"), QStringLiteral("left"), QStringLiteral("-300"),
                          st->setIni()));
        w_hxjs *calc = w_hxjs::instance();
        // A stored left of -300 is brought back to x 0.
        QCOMPARE(calc->x(), 0);
        calc->t_ema->setText(QStringLiteral("80"));
        calc->t_ama->setText(QStringLiteral("60"));
        calc->cmd_js->click();
        QCOMPARE(calc->t_ea->text(), QStringLiteral("1.33"));
        // Results are read-only once computed.
        QVERIFY(!calc->t_ea->isEnabled());

        // The body's own text keeps its bold.
        appState().g_focus_text_index = 1;
        body(1)->setText(QStringLiteral("原文"));
        body(1)->setSelStart(0);
        body(1)->setSelLength(2);
        body(1)->setSelBold(true);
        QPointer<w_hxjs> closing(calc);
        // Writing puts the lines before the body's text and closes the calculator, which the
        // QPointer shows.
        calc->cmd_wirte->click();
        QTRY_VERIFY(!closing);
        QCOMPARE(body(1)->Text(),
                 QStringLiteral("Ema     80     Ama     60     E/A     1.33\r\n原文"));
        const int start = int(body(1)->Text().indexOf(QStringLiteral("原文")));
        body(1)->setSelStart(start);
        body(1)->setSelLength(2);
        // The inserted lines must not take over the bold of the existing text.
        QCOMPARE(body(1)->SelBold(), std::optional<bool>(true));
        // The window's top is stored on close; it just must not be -1.
        QVERIFY(ini_read(QStringLiteral("公式窗口位置"), QStringLiteral("top"), st->setIni())
                != QStringLiteral("-1"));

        // No complete pair: the body stays as it was.
        w_hxjs *empty = w_hxjs::instance();
        const QString before = body(1)->Text();
        empty->cmd_wirte->click();
        QCOMPARE(body(1)->Text(), before);
    }

    // ---- Report text menu -------------------------------------------------------------------

    void sizeItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("size");
        QTest::newRow("五号") << "mnuFont5" << 10.5;
        QTest::newRow("小四") << "mnuFontx4" << 12.0;
        QTest::newRow("四号") << "mnuFont4" << 14.0;
        QTest::newRow("三号") << "mnuFont3" << 16.0;
    }
    void sizeItems()
    {
        QFETCH(QString, item);
        QFETCH(double, size);
        frmBook pane;
        body()->setText(QStringLiteral("abcdef"));
        body()->setSelStart(1);
        body()->setSelLength(2);
        // Characters 1–2 get size 20 and the selection is moved to character 4. The check below
        // then shows the menu item sizes the whole body, not just the selection.
        body()->setSelFontSize(20);
        body()->setSelStart(4);
        body()->setSelLength(1);
        pane.mnuTxt->findChild<QAction *>(item)->trigger();
        QCOMPARE(sizesIn(body()), QSet<double>{size});
        // The chosen size is also stored in set.ini and made the box's base font.
        QCOMPARE(ini_read(QStringLiteral("诊断框字体"), QStringLiteral("value"), st->setIni()),
                 QString::number(size));
        QCOMPARE(body()->font().pointSizeF(), size);

        // 刷新 gives a mixed body the base font's size again; the caret stays, the selection goes.
        body()->setSelStart(0);
        body()->setSelLength(1);
        body()->setSelFontSize(30);
        body()->setSelStart(3);
        body()->setSelLength(2);
        // Refresh brings the mixed size 30 back to the base size.
        pane.mnuTxt->mnurefrech->trigger();
        QCOMPARE(sizesIn(body()), QSet<double>{size});
        body()->setSelStart(3);
        pane.mnuTxt->mnurefrech->trigger();
        // With only a caret, refresh keeps its place and leaves no selection.
        QCOMPARE(body()->SelStart(), 3);
        QCOMPARE(body()->SelLength(), 0);
    }

    void rightPressedBodyIsTheTarget()
    {
        frmBook pane;
        body(0)->setText(QStringLiteral("零"));
        body(1)->setText(QStringLiteral("一二三"));
        body(1)->setSelStart(1);
        body(1)->setSelLength(1);
        // Focus names body 0, but the menu was opened on body 1, so body 1 is what its commands
        // act on.
        appState().g_focus_text_index = 0;
        QApplication::clipboard()->setText(QStringLiteral("旧"));
        QVERIFY(editorHooks().textMenu);
        // The popup opens for body 1 with copy enabled, then is closed so its actions can be
        // triggered directly.
        editorHooks().textMenu(report, 1, QPoint(10, 10), true, true);
        QVERIFY(pane.mnuTxt->menu_copy->isEnabled());
        pane.mnuTxt->close();
        pane.mnuTxt->menu_copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("二"));

        // Paste replaces the selection with plain text only.
        auto *mime = new QMimeData;
        mime->setText(QStringLiteral("粘"));
        mime->setHtml(QStringLiteral("<b>粘</b>"));
        QApplication::clipboard()->setMimeData(mime);
        pane.mnuTxt->menu_paste->trigger();
        // Only the plain text of the clipboard is pasted, so the pasted character is not bold.
        QCOMPARE(body(1)->Text(), QStringLiteral("一粘三"));
        body(1)->setSelStart(1);
        body(1)->setSelLength(1);
        QCOMPARE(body(1)->SelBold(), std::optional<bool>(false));

        // An empty selection leaves the clipboard as it was.
        body(1)->setSelStart(0);
        pane.mnuTxt->menu_copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("粘"));
        QCOMPARE(body(0)->Text(), QStringLiteral("零"));
    }

    // The owner of the clipboard answers two format queries, then is gone: the paste asks it
    // once (its formats, then the text) and the text lands; with the owner gone before the
    // paste, nothing is read and the selection stays.
    void menuPasteLooksOnce()
    {
        frmBook pane;
        body(1)->setText(QStringLiteral("一二三"));
        editorHooks().textMenu(report, 1, QPoint(10, 10), false, true);
        pane.mnuTxt->close();
        for (const bool leaves : {false, true}) {
            body(1)->setSelStart(1);
            body(1)->setSelLength(1);
            // LeavingData(2) answers two format queries. The first pass pastes normally and
            // replaces 二. In the second, the owner is gone before the paste, so 贴 stays selected
            // and nothing is replaced.
            auto *data = new LeavingData(2);
            QApplication::clipboard()->setMimeData(data);
            if (leaves)
                data->leave();
            pane.mnuTxt->menu_paste->trigger();
        }
        QCOMPARE(body(1)->Text(), QStringLiteral("一贴入三"));
    }

    void externalTexts()
    {
        // The edition code decides at construction which items show: mnuxbjg shown and mnuXFont
        // hidden.
        appState().g_edition_code = QStringLiteral("qy");
        frmBook pane;
        appState().g_edition_code.clear();
        QVERIFY(pane.mnuTxt->mnuxbjg->isVisible());
        QVERIFY(!pane.mnuTxt->mnuXFont->isVisible());
        const QString tk = st->path(QStringLiteral("tknote.rtf"));
        const QString xb = st->path(QStringLiteral("xbfxjg.rtf"));
        writeRtf(tk, QStringLiteral("图库"));
        writeRtf(xb, QStringLiteral("细胞"));

        pane.mnuTxt->menu_tktext->trigger();
        // The picture-library text is inserted on a new line and its file deleted, so a second
        // trigger adds nothing.
        QCOMPARE(body()->Text(), QStringLiteral("\r\n图库"));
        QVERIFY(!QFile::exists(tk));
        pane.mnuTxt->menu_tktext->trigger();
        QCOMPARE(body()->Text(), QStringLiteral("\r\n图库"));
        pane.mnuTxt->mnuxbjg->trigger();
        pane.mnuTxt->mnuxbjg->trigger();
        // The cell text's file is kept, so each trigger adds it again.
        QCOMPARE(body()->Text(), QStringLiteral("\r\n图库\r\n细胞\r\n细胞"));
        QVERIFY(QFile::exists(xb));

        // A text that cannot be read stays for another try.
        QVERIFY(QDir().mkpath(tk));
        pane.mnuTxt->menu_tktext->trigger();
        QVERIFY(QFileInfo(tk).isDir());
    }

    // 字体: the font dialog, then the colour dialog, each preset from the selection (a dialog
    // the seam accepts gives its preset back). A cancelled font dialog changes nothing and asks
    // no colour; a cancelled colour dialog keeps the colours.
    void fontDialog_data()
    {
        QTest::addColumn<bool>("fontTaken");
        QTest::addColumn<bool>("colourTaken");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("font cancelled") << false << true << QStringList{"font"};
        QTest::newRow("colour cancelled") << true << false << QStringList{"font", "color"};
        QTest::newRow("both taken") << true << true << QStringList{"font", "color"};
    }
    void fontDialog()
    {
        QFETCH(bool, fontTaken);
        QFETCH(bool, colourTaken);
        frmBook pane;
        body()->setText(QStringLiteral("字体"));
        body()->setSelStart(0);
        body()->setSelLength(1);
        body()->setSelColor(Qt::red);
        // The selection now holds one red character and one in the text colour, so its colour is
        // mixed.
        body()->setSelLength(2);   // one red character, one in the box's text colour
        // Only dialogs asked from here on are counted.
        const int before = int(DialogSeam::asked().size());
        DialogSeam::queueAccept(fontTaken);
        DialogSeam::queueAccept(colourTaken);
        pane.mnuTxt->mnuXFont->trigger();
        QStringList asked;
        for (int i = before; i < DialogSeam::asked().size(); ++i)
            asked << DialogSeam::asked()[i].kind;
        QTEST(asked, "asked");
        QCOMPARE(body()->SelBold(), std::optional<bool>(false));
        const std::optional<QColor> plain = body()->palette().color(QPalette::Text);
        // When both dialogs are taken, the colour preset, the box's text colour, is applied to
        // both characters. Otherwise the red one keeps the selection's colour mixed.
        QCOMPARE(body()->SelColor(), fontTaken && colourTaken ? plain : std::nullopt);
    }
};

QTEST_MAIN(TestWritingAids)
#include "tst_writingaids.moc"
