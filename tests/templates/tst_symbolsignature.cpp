// The symbol palette and the signature picker of the report: what the table makes of the
// buttons, where a symbol lands, and what the picker puts on the report and into layouts.
#include "common/pagediff.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "printing/reportprint.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/w_dzqm.h"
#include "templates/w_zifu.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

class TestSymbolSignature : public QObject {
    Q_OBJECT
private:
    // Each test gets its own fixture from init() and loses it in cleanup(), so no file written by
    // one test is seen by the next.
    std::unique_ptr<StationFixture> st;
    // Owned by the test: cleanup() deletes it and sets it back to null.
    w_rpt *report = nullptr;

    // Collects the captions of the buttons that are not hidden, in C_String order. The tests
    // compare these captions, not C_String itself, because the palette can hold more buttons than
    // it shows.
    QStringList visibleCaptions(w_zifu *palette) const
    {
        QStringList captions;
        for (QPushButton *b : palette->C_String)
            if (!b->isHidden())
                captions << b->text();
        return captions;
    }

private slots:
    // Runs before every test: a fresh station fixture, an open database and the standard report.
    // Both sections use report->body(1) or later lines, so at least two bodies are required.
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        report = loadStandardReport(*st);
        QVERIFY(report->bodyCount() >= 2);
    }
    // Windows reached through loaded() and the picker hook are global and would outlive the test.
    // They are deleted and reset before the report and fixture go, so the next init() starts from
    // nothing. Deleting a null pointer from loaded() does nothing in C++.
    void cleanup()
    {
        delete w_dzqm::loaded();
        reportdocs::docHooks().signaturePicker = nullptr;
        delete w_zifu::loaded();
        // The open flag is cleared by hand because deleting the palette here is not the same as
        // the user closing it.
        appState().g_symbols_open = false;
        delete report;
        report = nullptr;
        st.reset();
    }

    // ---- Symbol palette ---------------------------------------------------------------------

    void missingTableIsWrittenAndSymbolLandsAtTheCaret()
    {
        // With no table on disk, instance() writes the default table before it builds the buttons.
        // The COUNT read right after shows that the table was written.
        QFile::remove(w_zifu::tablePath());
        w_zifu *palette = w_zifu::instance();
        QCOMPARE(ini_read(QStringLiteral("字符"), QStringLiteral("COUNT"), w_zifu::tablePath()),
                 QStringLiteral("55"));
        const QStringList captions = visibleCaptions(palette);
        // COUNT=55 gives 55 buttons, and 54 of them are shown. As the data rows below also show, a
        // table with COUNT=N shows N-1 buttons, read from zifu1 to zifu(N-1).
        QCOMPARE(captions.size(), 54);
        QCOMPARE(palette->C_String.size(), 55);
        QCOMPARE(captions.mid(4, 5), (QStringList{"×", "＝", "√", "±", "㈠"}));
        QCOMPARE(captions[17], QStringLiteral("㈩"));
        QCOMPARE(captions[18], QStringLiteral("Ⅰ"));
        QCOMPARE(captions[27], QStringLiteral("Ⅹ"));
        QCOMPARE(captions[38], QStringLiteral("℃"));
        QCOMPARE(captions[40], QStringLiteral("【"));
        QCOMPARE(captions.last(), QStringLiteral("0"));
        // Four a row: button 53 starts the 14th row beside button 52.
        QPushButton *b52 = palette->C_String[52], *b53 = palette->C_String[53];
        QCOMPARE(b52->x(), palette->C_String[0]->x());
        // Four buttons a row with a 2-pixel gap: 52 / 4 = 13 rows down and column 0, so its y is
        // the first button's y plus 13 × (height + 2). Button 53 is column 1 of the same row.
        QCOMPARE(b52->y(), palette->C_String[0]->y() + 13 * (b52->height() + 2));
        QCOMPARE(b53->x(), b52->x() + b52->width() + 2);
        // The fourteen rows of the default table fit without scrolling.
        palette->show();
        // 54 shown buttons at four a row make 14 rows, and a scroll bar maximum of 0 means all of
        // them fit.
        QCOMPARE(palette->pic_box->verticalScrollBar()->maximum(), 0);

        // The body clicked last receives the symbol at its caret, whatever box had the focus.
        RichTextBox *body = report->body(1);
        body->setText(QStringLiteral("体温37"));
        body->setSelStart(4);
        body->setSelLength(0);
        // The target comes from the global focus index and kind, not from Qt's focus widget.
        // Setting both here makes body 1 the last clicked body.
        appState().g_focus_text_index = 1;
        appState().g_focus_kind = QStringLiteral("dan");
        // The clipboard is filled first so the comparison below proves the click replaced it with
        // the symbol.
        QApplication::clipboard()->setText(QStringLiteral("旧内容"));
        palette->C_String[38]->click();
        // The caret stood at 4, the end of "体温37", so ℃ is appended there.
        QCOMPARE(body->Text(), QStringLiteral("体温37℃"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("℃"));
        // A selection is replaced.
        body->setSelStart(0);
        body->setSelLength(2);
        palette->C_String[7]->click();
        // Positions 0–1 ("体温") were selected and are replaced by button 7's ±, giving "±37℃".
        QCOMPARE(body->Text(), QStringLiteral("±37℃"));
        // With no report in front the symbol still reaches the clipboard and nothing fails.
        reportInFront().setOpened(true);
        palette->C_String[0]->click();
        // Button 0 carries "cm", so the clipboard shows the click still ran.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cm"));
        // The flag is global, so it is set back here; otherwise later tests would start with it
        // set.
        reportInFront().setOpened(false);
    }

    void tableMakesTheButtons_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("captions");
        // One button with an empty caption: the shape every unusable COUNT below gives.
        const QStringList one{QString()};
        QTest::newRow("count missing") << "[字符]\r\nzifu1=a\r\n" << one;
        QTest::newRow("count 0") << "[字符]\r\nCOUNT=0\r\nzifu1=a\r\n" << one;
        QTest::newRow("count 1") << "[字符]\r\nCOUNT=1\r\nzifu1=a\r\n" << one;
        QTest::newRow("count not a number") << "[字符]\r\nCOUNT=abc\r\nzifu1=a\r\n" << one;
        // COUNT=4 reads zifu1..zifu3; zifu2 is absent and its button shows -1 as its caption.
        QTest::newRow("missing key reads -1")
            << "[字符]\r\nCOUNT=4\r\nzifu1=a\r\nzifu3=c\r\n" << QStringList{"a", "-1", "c"};
        QTest::newRow("more keys than count")
            << "[字符]\r\nCOUNT=2\r\nzifu1=a\r\nzifu2=b\r\n" << QStringList{"a"};
    }
    void tableMakesTheButtons()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, captions);
        QFile f(w_zifu::tablePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The table is written as GBK bytes, with the file truncated first, so instance() reads
        // exactly this table and nothing left from before.
        f.write(toGbk(table));
        f.close();
        w_zifu *palette = w_zifu::instance();
        QCOMPARE(visibleCaptions(palette), captions);
    }

    void rowsThatDoNotFitScroll()
    {
        // COUNT=81 gives 80 buttons, which is 20 rows at four a row, more than the 14 that fit, so
        // the box must scroll.
        ini_write(QStringLiteral("字符"), QStringLiteral("COUNT"), QStringLiteral("81"), w_zifu::tablePath());
        w_zifu *palette = w_zifu::instance();
        palette->show();
        QCOMPARE(visibleCaptions(palette).size(), 80);
        QScrollBar *bar = palette->pic_box->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        palette->pic_box->ensureWidgetVisible(palette->C_String[79]);
        // Bringing button 79, in the last row, into view must move the bar off the top.
        QVERIFY(bar->value() > 0);
    }

    void paletteFollowsThePaneAndKeepsItsPlace()
    {
        frmBook pane;
        pane.show();
        // cmd_zf opens the palette and sets the global g_symbols_open flag.
        pane.cmd_zf->click();
        QPointer<w_zifu> palette = w_zifu::loaded();
        QVERIFY(palette && palette->isVisible());
        QVERIFY(appState().g_symbols_open);
        pane.hide();
        // The palette is hidden with the pane and shown again with it while it stays open.
        QVERIFY(!palette->isVisible());
        pane.show();
        QVERIFY(palette->isVisible());
        palette->move(150, 90);
        palette->close();
        // close() deletes the palette later, so QTRY waits until the QPointer has gone null.
        QTRY_VERIFY(!palette);
        QVERIFY(!appState().g_symbols_open);
        // Stored positions are the window position times 15: x 150 becomes 2250 and y 90 becomes
        // 1350.
        QCOMPARE(ini_read(QStringLiteral("常用字符位置"), QStringLiteral("left"), st->setIni()),
                 QStringLiteral("2250"));
        QCOMPARE(ini_read(QStringLiteral("常用字符位置"), QStringLiteral("top"), st->setIni()),
                 QStringLiteral("1350"));
        // Hidden with the pane no more once closed; reopened at its place.
        pane.hide();
        pane.show();
        // Once closed, showing the pane again brings nothing back; only cmd_zf makes a new
        // palette.
        QVERIFY(!w_zifu::loaded());
        pane.cmd_zf->click();
        // The new palette reads the stored 2250/1350 and lands back at (150, 90).
        QCOMPARE(w_zifu::loaded()->pos(), QPoint(150, 90));
    }

    // The table opens in the desktop's program; when the desktop has none, that is said too.
    void editingTheTableWarnsOpensAndCloses_data()
    {
        QTest::addColumn<bool>("editorFound");
        QTest::newRow("editor") << true;
        QTest::newRow("no editor") << false;
    }
    void editingTheTableWarnsOpensAndCloses()
    {
        QFETCH(bool, editorFound);
        QString opened;
        auto keep = frmbgl::openDocument();
        // The open call is replaced for this test: it records the path and reports whether an
        // editor was found. The original is put back right after the click, so any later code sees
        // the real one.
        frmbgl::openDocument() = [&](const QString &path, const std::function<void(bool)> &outcome) {
            opened = path;
            outcome(editorFound);
        };
        DialogSeam::reset();
        QPointer<w_zifu> palette = w_zifu::instance();
        palette->show();
        palette->cmd_zfset->click();
        frmbgl::openDocument() = keep;
        QCOMPARE(opened, w_zifu::tablePath());
        const QStringList said = DialogSeam::messages();
        // A warning is always shown first; a second message follows only when no program could
        // open the table.
        QCOMPARE(said.size(), editorFound ? 1 : 2);
        QVERIFY(said[0].startsWith(QStringLiteral("【修改前郑重提示】")));
        if (!editorFound)
            QCOMPARE(said[1], QStringLiteral("没有找到可以打开 %1 的程序。").arg(QDir::toNativeSeparators(w_zifu::tablePath())));
        // The palette closes in both cases; the QPointer shows its deletion.
        QTRY_VERIFY(!palette);
    }

    // ---- Signature picker -------------------------------------------------------------------

    // A click on a signature line opens the picker for it (other lines do nothing); the choice
    // shows on that line and on the printed page, and 设为默认签名 writes the template only with
    // the template right, a stored report's layout only with the right to modify reports.
    void signatureChosenForTheClickedLine()
    {
        reportdocs::reportMade(report);
        // The hook opens the picker directly with showFor(nullptr) instead of going through
        // whatever the report would normally call.
        reportdocs::docHooks().signaturePicker = [] { w_dzqm::showFor(nullptr); };
        int qm = -1;
        for (int i = 0; i < report->lines().size(); ++i)
            if (report->lineTag(i).startsWith(QLatin1String("qm")))
                qm = i;
        QVERIFY(qm > 0);
        QLabel *line = report->lines()[qm];
        QTest::mouseClick(report->lines()[0], Qt::LeftButton);
        QVERIFY(!w_dzqm::loaded());
        QTest::mouseClick(line, Qt::LeftButton);
        w_dzqm *picker = w_dzqm::loaded();
        QVERIFY(picker && picker->isVisible());
        // The clicked label and its index are kept in globals, and the picker's later choice is
        // applied through them.
        QCOMPARE(stationWindows().g_signature_line.data(), line);
        QCOMPARE(appState().g_signature_line_index, qm);
        QVERIFY(picker->Frame2->isHidden());
        // The picker opens with Frame2 hidden and Check1 unchecked, whatever was left from
        // earlier.
        QVERIFY(!picker->Check1->isChecked());

        // The folder's pictures of the listed kinds, whatever the case of their ending.
        QImage sig(90, 30, QImage::Format_RGB32);
        sig.fill(Qt::blue);
        QVERIFY(sig.save(w_dzqm::folder() + QStringLiteral("张医生.jpg"), "JPG"));
        // The GIF is an empty file and is listed by its ending alone, in upper case. The .txt file
        // is a kind that is not listed.
        for (const char *name : {"李医生.GIF", "说明.txt"}) {
            QFile f(w_dzqm::folder() + QString::fromUtf8(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // choose() fills File1 again from the folder. 签名.jpg comes with the fixture's folder.
        picker->choose();
        QStringList listed;
        for (int i = 0; i < picker->File1->count(); ++i)
            listed << picker->File1->item(i)->text();
        QVERIFY(listed.contains(QStringLiteral("签名.jpg")) && listed.contains(QStringLiteral("张医生.jpg")));
        QVERIFY(listed.contains(QStringLiteral("李医生.GIF")) && !listed.contains(QStringLiteral("说明.txt")));

        // Nothing previewed: the line keeps its picture, the flag is set, nothing is written.
        const QString layout = appState().g_layout_path;
        // Layout keys are 1-based, so line index qm is stored under picture(qm+1).
        const QString key = QStringLiteral("picture%1").arg(qm + 1);
        const QString before = ini_read(QStringLiteral("line"), key, layout);
        const QImage shownBefore = line->pixmap().toImage();
        currentDocument().setModified(false);
        picker->Check1->setChecked(true);
        picker->Command3->click();
        QVERIFY(!w_dzqm::loaded());
        QCOMPARE(line->pixmap().toImage(), shownBefore);
        QVERIFY(currentDocument().modified());
        // Even with Check1 set, nothing is written when no file is selected; the document is only
        // marked modified.
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), before);

        const QImage pageBefore = renderPagePicture(report->page());
        appState().g_right_templates = false;
        DialogSeam::reset();
        picker = w_dzqm::showFor(nullptr);
        picker->File1->setCurrentRow(int(listed.indexOf(QStringLiteral("张医生.jpg"))));
        // The preview loads the selected file, so its size is the saved 90×30.
        QCOMPARE(picker->pic_see->pixmap().size(), sig.size());
        picker->Check1->setChecked(true);
        picker->Command3->click();
        QCOMPARE(report->lineTag(qm), QStringLiteral("qm\\张医生.jpg"));
        QCOMPARE(line->pixmap().size(), sig.size());
        // Without the template right, the line and its tag change, a single message is shown, and
        // the layout is left as it was.
        QCOMPARE(DialogSeam::messages().size(), 1);   // the missing right
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), before);
        // The printed page shows the new signature where the line stands, and nothing else changed.
        const QRect changed = changedArea(pageBefore, renderPagePicture(report->page()));
        QVERIFY(!changed.isEmpty());
        // The change to the page must lie within the line's rectangle, widened by 2 pixels on each
        // side.
        QVERIFY(onPage(line->geometry()).adjusted(-2, -2, 2, 2).contains(changed));
        {
            // The page draws the signature from its file, whatever the screen shows.
            const QPixmap onScreen = line->pixmap();
            QPixmap red(line->size());
            red.fill(Qt::red);
            // A red pixmap is put on the label while the page is drawn. A blue centre then proves
            // the page reads the file, and the loose thresholds allow for JPEG blur. The old
            // pixmap is put back at once.
            line->setPixmap(red);
            const QColor c = renderPagePicture(report->page()).pixelColor(onPage(line->geometry()).center());
            line->setPixmap(onScreen);
            QVERIFY2(c.blue() > 200 && c.red() < 60, qPrintable(c.name()));
        }

        appState().g_right_templates = true;
        picker = w_dzqm::showFor(nullptr);
        picker->File1->setCurrentRow(int(listed.indexOf(QStringLiteral("张医生.jpg"))));
        picker->Check1->setChecked(true);
        // A double-click on the item works like Command3 and closes the picker. With the template
        // right and Check1 set, the default is written into the template layout.
        emit picker->File1->itemDoubleClicked(picker->File1->currentItem());
        QVERIFY(!w_dzqm::loaded());
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), QStringLiteral("qm\\张医生.jpg"));

        // A stored report's layout takes a default only with the right to modify stored reports.
        const QString saved = st->path(QStringLiteral("2026-1/7/标准图文报告_report.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(saved).absolutePath()));
        // A copy of the template layout stands in as a stored report's layout, and g_layout_path
        // points at it.
        QVERIFY(QFile::copy(layout, saved));
        appState().g_layout_path = saved;
        for (const bool right : {false, true}) {
            appState().g_right_modify_report = right;
            DialogSeam::reset();
            picker = w_dzqm::showFor(nullptr);
            picker->File1->setCurrentRow(int(listed.indexOf(QStringLiteral("签名.jpg"))));
            picker->Check1->setChecked(true);
            picker->Command3->click();
            // Without the right: one message, and the copy keeps 张医生.jpg from the template. With
            // the right: no message, and 签名.jpg is written.
            QCOMPARE(DialogSeam::messages().size(), right ? 0 : 1);
            QCOMPARE(ini_read(QStringLiteral("line"), key, saved),
                     right ? QStringLiteral("qm\\签名.jpg") : QStringLiteral("qm\\张医生.jpg"));
        }
        // Writing into the stored layout left the template layout untouched.
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), QStringLiteral("qm\\张医生.jpg"));

        // A signature whose file is gone keeps its reference on the page and in the save.
        QVERIFY(QFile::remove(w_dzqm::folder() + QStringLiteral("张医生.jpg")));
        appState().g_layout_path = layout;
        // The layout is loaded again after the file was removed. The tag and the layout entry must
        // both still name the missing file.
        report->s_loadrpt();
        QCOMPARE(report->lineTag(qm), QStringLiteral("qm\\张医生.jpg"));
        QCOMPARE(report->currentLayout().line[qm].picture, QStringLiteral("qm\\张医生.jpg"));
    }

    // Adding copies a picture in (replacing one of the same name); deleting asks, needs the
    // template right, never takes 签名.jpg, and resets the opening line's key only when it
    // names the deleted file.
    void signatureFiles()
    {
        stationWindows().g_signature_line = report->lines()[0];
        appState().g_signature_line_index = 4;
        const QString layout = appState().g_layout_path;
        w_dzqm *picker = w_dzqm::showFor(nullptr);
        // Command5 shows Frame2, which holds the add and delete buttons.
        picker->Command5->click();
        QVERIFY(!picker->Frame2->isHidden());

        QImage a(20, 10, QImage::Format_RGB32), b(40, 10, QImage::Format_RGB32);
        a.fill(Qt::red);
        b.fill(Qt::green);
        const QString outside = st->path(QStringLiteral("outside/王医生.bmp"));
        QVERIFY(QDir().mkpath(QFileInfo(outside).absolutePath()) && a.save(outside, "BMP"));
        // A 40×10 file of the same name is already in the folder, so the copy has to replace it.
        QVERIFY(b.save(w_dzqm::folder() + QStringLiteral("王医生.bmp"), "BMP"));
        DialogSeam::reset();
        DialogSeam::queueText(outside);
        picker->Command1->click();
        // The folder file now has the outside picture's 20×10 size, so it was replaced.
        QCOMPARE(QImage(w_dzqm::folder() + QStringLiteral("王医生.bmp")).size(), a.size());
        DialogSeam::queueText(QString());
        picker->Command1->click();
        DialogSeam::queueText(st->path(QStringLiteral("outside/none.jpg")));
        picker->Command1->click();
        // The empty answer is silent and the missing file gives one message; no file named after
        // it appears.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("得不到图片，请检查原因！")});
        QVERIFY(!QFileInfo::exists(w_dzqm::folder() + QStringLiteral("none.jpg")));

        // Refreshes the list, selects the exact name if it is there, and returns whether it was
        // found.
        auto select = [picker](const QString &name) {
            picker->choose();
            const auto found = picker->File1->findItems(name, Qt::MatchExactly);
            if (!found.isEmpty())
                picker->File1->setCurrentItem(found.first());
            return !found.isEmpty();
        };
        const QString key = QStringLiteral("picture5");
        QVERIFY(ini_write(QStringLiteral("line"), key, QStringLiteral("qm\\王医生.bmp"), layout));
        DialogSeam::reset();
        QVERIFY(select(QStringLiteral("签名.jpg")));
        picker->Command2->click();
        // 签名.jpg is refused with a message, before any question is asked.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("默认项目，不能删除！")});
        QVERIFY(QFile::exists(w_dzqm::folder() + QStringLiteral("签名.jpg")));

        appState().g_right_templates = false;
        QVERIFY(select(QStringLiteral("王医生.bmp")));
        picker->Command2->click();
        // Without the template right, the delete does nothing.
        QVERIFY(QFile::exists(w_dzqm::folder() + QStringLiteral("王医生.bmp")));
        appState().g_right_templates = true;
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        picker->Command2->click();
        // The question is asked once. Answering no keeps the file.
        QCOMPARE(DialogSeam::asked().size(), 1);
        QVERIFY(QFile::exists(w_dzqm::folder() + QStringLiteral("王医生.bmp")));
        DialogSeam::queueAnswer(ID_YES);
        picker->Command2->click();
        QVERIFY(!QFile::exists(w_dzqm::folder() + QStringLiteral("王医生.bmp")));
        // The key named the deleted file, so it falls back to qm\签名.jpg, and the list no longer
        // shows the file.
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), QStringLiteral("qm\\签名.jpg"));
        QVERIFY(picker->File1->findItems(QStringLiteral("王医生.bmp"), Qt::MatchExactly).isEmpty());

        // Only the key that named the file is reset; 签名.JPG is no protected name.
        QVERIFY(ini_write(QStringLiteral("line"), key, QStringLiteral("qm\\张医生.jpg"), layout));
        // Protection compares the exact name, so 签名.JPG, which differs only in case, can be
        // deleted.
        QVERIFY(a.save(w_dzqm::folder() + QStringLiteral("签名.JPG"), "JPG"));
        QVERIFY(select(QStringLiteral("签名.JPG")));
        DialogSeam::queueAnswer(ID_YES);
        picker->Command2->click();
        QVERIFY(!QFile::exists(w_dzqm::folder() + QStringLiteral("签名.JPG")));
        // picture5 named another file, so it stays unchanged.
        QCOMPARE(ini_read(QStringLiteral("line"), key, layout), QStringLiteral("qm\\张医生.jpg"));

        // The place is kept in set.ini when the picker closes.
        picker->move(300, 150);
        picker->close();
        // The stored left is 300 × 15 = 4500, the same scaling as the palette.
        QCOMPARE(ini_read(QStringLiteral("电子签名窗口"), QStringLiteral("left"), st->setIni()), QStringLiteral("4500"));
    }
};

QTEST_MAIN(TestSymbolSignature)
#include "tst_symbolsignature.moc"
