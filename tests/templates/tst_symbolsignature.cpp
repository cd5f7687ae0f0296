// The symbol palette and the signature picker of the report: what the table makes of the
// buttons, where a symbol lands, and what the picker puts on the report and into layouts.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/w_zifu.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

class TestSymbolSignature : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StationFixture> st;
    w_rpt *report = nullptr;

    QStringList visibleCaptions(w_zifu *palette) const
    {
        QStringList captions;
        for (QPushButton *b : palette->C_String)
            if (!b->isHidden())
                captions << b->text();
        return captions;
    }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        report = loadStandardReport(*st);
        QVERIFY(report->c_text.size() >= 2);
    }
    void cleanup()
    {
        delete w_zifu::loaded();
        appState().g_symbols_open = false;
        delete report;
        report = nullptr;
        st.reset();
    }

    // ---- Symbol palette ---------------------------------------------------------------------

    void missingTableIsWrittenAndSymbolLandsAtTheCaret()
    {
        QFile::remove(w_zifu::tablePath());
        w_zifu *palette = w_zifu::instance();
        QCOMPARE(ini_read(QStringLiteral("字符"), QStringLiteral("COUNT"), w_zifu::tablePath()),
                 QStringLiteral("55"));
        const QStringList captions = visibleCaptions(palette);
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
        QCOMPARE(b52->y(), palette->C_String[0]->y() + 13 * (b52->height() + 2));
        QCOMPARE(b53->x(), b52->x() + b52->width() + 2);
        // The fourteen rows of the default table fit without scrolling.
        palette->show();
        QCOMPARE(palette->pic_box->verticalScrollBar()->maximum(), 0);

        // The body clicked last receives the symbol at its caret, whatever box had the focus.
        RichTextBox *body = report->c_text[1];
        body->setText(QStringLiteral("体温37"));
        body->setSelStart(4);
        body->setSelLength(0);
        appState().g_focus_text_index = 1;
        appState().g_focus_kind = QStringLiteral("dan");
        QApplication::clipboard()->setText(QStringLiteral("旧内容"));
        palette->C_String[38]->click();
        QCOMPARE(body->Text(), QStringLiteral("体温37℃"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("℃"));
        // A selection is replaced.
        body->setSelStart(0);
        body->setSelLength(2);
        palette->C_String[7]->click();
        QCOMPARE(body->Text(), QStringLiteral("±37℃"));
        // With no report the symbol still reaches the clipboard and nothing fails.
        appState().g_active_report = nullptr;
        palette->C_String[0]->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cm"));
        appState().g_active_report = report;
    }

    void tableMakesTheButtons_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("captions");
        const QStringList one{QString()};
        QTest::newRow("count missing") << "[字符]\r\nzifu1=a\r\n" << one;
        QTest::newRow("count 0") << "[字符]\r\nCOUNT=0\r\nzifu1=a\r\n" << one;
        QTest::newRow("count 1") << "[字符]\r\nCOUNT=1\r\nzifu1=a\r\n" << one;
        QTest::newRow("count not a number") << "[字符]\r\nCOUNT=abc\r\nzifu1=a\r\n" << one;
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
        f.write(toGbk(table));
        f.close();
        w_zifu *palette = w_zifu::instance();
        QCOMPARE(visibleCaptions(palette), captions);
    }

    void rowsThatDoNotFitScroll()
    {
        ini_write(QStringLiteral("字符"), QStringLiteral("COUNT"), QStringLiteral("81"), w_zifu::tablePath());
        w_zifu *palette = w_zifu::instance();
        palette->show();
        QCOMPARE(visibleCaptions(palette).size(), 80);
        QScrollBar *bar = palette->pic_box->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        palette->pic_box->ensureWidgetVisible(palette->C_String[79]);
        QVERIFY(bar->value() > 0);
    }

    void paletteFollowsThePaneAndKeepsItsPlace()
    {
        frmBook pane;
        pane.show();
        pane.cmd_zf->click();
        QPointer<w_zifu> palette = w_zifu::loaded();
        QVERIFY(palette && palette->isVisible());
        QVERIFY(appState().g_symbols_open);
        pane.hide();
        QVERIFY(!palette->isVisible());
        pane.show();
        QVERIFY(palette->isVisible());
        palette->move(150, 90);
        palette->close();
        QTRY_VERIFY(!palette);
        QVERIFY(!appState().g_symbols_open);
        QCOMPARE(ini_read(QStringLiteral("常用字符位置"), QStringLiteral("left"), st->setIni()),
                 QStringLiteral("2250"));
        QCOMPARE(ini_read(QStringLiteral("常用字符位置"), QStringLiteral("top"), st->setIni()),
                 QStringLiteral("1350"));
        // Hidden with the pane no more once closed; reopened at its place.
        pane.hide();
        pane.show();
        QVERIFY(!w_zifu::loaded());
        pane.cmd_zf->click();
        QCOMPARE(w_zifu::loaded()->pos(), QPoint(150, 90));
    }

    void editingTheTableWarnsOpensAndCloses()
    {
        QString opened;
        auto keep = frmbgl::openDocument();
        frmbgl::openDocument() = [&](const QString &path) { opened = path; };
        DialogSeam::reset();
        QPointer<w_zifu> palette = w_zifu::instance();
        palette->show();
        palette->cmd_zfset->click();
        frmbgl::openDocument() = keep;
        QCOMPARE(opened, w_zifu::tablePath());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages()[0].startsWith(QStringLiteral("【修改前郑重提示】")));
        QTRY_VERIFY(!palette);
    }
};

QTEST_MAIN(TestSymbolSignature)
#include "tst_symbolsignature.moc"
