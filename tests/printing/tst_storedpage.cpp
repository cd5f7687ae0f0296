// A stored report printed from its files draws the page the report window draws from the same
// files: the description read by the file loader and the one the window gives of its widgets
// print the same picture, the same text at the same places on the same pages, and the bodies
// break into the same display lines. A new page starts from the window's own design.
#include "common/pagediff.h"
#include "model/appstate.h"
#include "model/pagebuild.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "printing/storedpage_fixture.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QPrinter>
#include <QtTest>

using namespace storedpage;
using pdftools::placedWords;

namespace {

void compareText(const PageText &a, const PageText &b, const char *what)
{
    QVERIFY2(a.rect == b.rect && a.text == b.text && a.font == b.font && a.color == b.color,
             qPrintable(QStringLiteral("%1: %2 %3 / %4 %5 / %6 %7 / %8 %9").arg(QLatin1String(what), a.text, b.text)
                            .arg(a.font.toString(), b.font.toString())
                            .arg(QDebug::toString(a.rect), QDebug::toString(b.rect), a.color.name(), b.color.name())));
}

} // namespace

class TestStoredPage : public QObject {
    Q_OBJECT
private:
    pdftools::PdfFolder pdfOut;
    std::unique_ptr<StationFixture> st;

    QString printed(const ReportPage &page, const QString &name) { return pdfOut.printed(page, name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pdfOut.start(300));
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QVERIFY(ini_write(QStringLiteral("tm"), QStringLiteral("value"), QStringLiteral("-1"), st->setIni()));
    }
    void cleanup()
    {
        db_close();
        resetAppState();
        st.reset();
    }

    void sameAsTheWindow_data()
    {
        QTest::addColumn<bool>("printTime");
        QTest::newRow("report time as saved") << false;
        QTest::newRow("report time is the time of printing") << true;
    }
    void sameAsTheWindow()
    {
        QFETCH(bool, printTime);
        appState().g_report_time_is_print_time = printTime;
        const QString folder = makeStoredReport(*st);
        QVERIFY(!folder.isEmpty());
        const QString layout = savedLayoutPath(folder, kTemplate);

        ReportPage fromFiles;
        QVERIFY(loadStoredPage(layout, folder, kTemplate, &fromFiles));
        QVERIFY(!loadStoredPage(folder + QStringLiteral("none_report.ini"), folder, kTemplate, &fromFiles));

        // The window laid out from the same files, as a stored report was once printed.
        w_rpt window(QStringLiteral("rpt_print"));
        const PageSource src = storedPageSource(layout, folder, kTemplate);
        window.loadPage(src);
        ReportPage fromWindow = window.page();
        fromWindow.windowTag.clear();
        fromWindow.imageDir = src.imageDir;
        fromWindow.layoutPath = layout;
        fromWindow.storedReport = true;
        fromFiles.examId = fromWindow.examId = QStringLiteral("7");

        // On screen the captions the description places take the size they take by
        // themselves, as before the window was laid out from a description.
        for (const QVector<QLabel *> *all : {&window.labels(), &window.fieldCaptions(), &window.annotationLabels()})
            for (const QLabel *m : *all)
                if (!m->isHidden())
                    QVERIFY2(m->size() == m->sizeHint(), qPrintable(m->text()));

        // The bodies: the same text, broken into the same display lines, in the same font.
        QCOMPARE(fromFiles.bodies.size(), 2);
        QVERIFY(fromFiles.bodies[0].lines.size() > 20);     // longer than its box: a second page
        for (int i = 0; i < 2; ++i) {
            const PageBody &a = fromWindow.bodies[i], &b = fromFiles.bodies[i];
            QCOMPARE(b.text, a.text);
            QCOMPARE(b.lines, a.lines);
            QCOMPARE(b.lineOfChar, a.lineOfChar);
            QCOMPARE(b.rect, a.rect);
            QCOMPARE(b.points, a.points);
            QCOMPARE(b.fontName, a.fontName);
            QCOMPARE(b.fontSize, a.fontSize);
            QCOMPARE(b.color, a.color);
        }
        for (int i = 0; i < fromFiles.labels.size(); ++i)
            compareText(fromFiles.labels[i], fromWindow.labels[i], "caption");
        for (int i = 0; i < fromFiles.dans.size(); ++i)
            compareText(fromFiles.dans[i], fromWindow.dans[i], "box");
        for (const auto &[files, window] : {std::pair{&fromFiles.stills, &fromWindow.stills}, std::pair{&fromFiles.lines, &fromWindow.lines}}) {
            QCOMPARE(files->size(), window->size());
            for (int i = 0; i < files->size(); ++i) {
                QCOMPARE((*files)[i].rect, (*window)[i].rect);
                QCOMPARE((*files)[i].file, (*window)[i].file);
            }
        }
        for (int i = 0; i < fromFiles.fieldCaptions.size(); ++i) {
            compareText(fromFiles.fieldCaptions[i], fromWindow.fieldCaptions[i], "caption");
            compareText(fromFiles.fieldValues[i], fromWindow.fieldValues[i], "value");
        }
        QCOMPARE(fromFiles.hintLabels.size(), 2);
        for (int i = 0; i < 2; ++i)
            compareText(fromFiles.hintLabels[i], fromWindow.hintLabels[i], "annotation");

        // The picture of the page, pixel for pixel.
        const QImage picture = renderPagePicture(fromFiles);
        QCOMPARE(changedArea(renderPagePicture(fromWindow), picture), QRect());

        // The printout: the date of printing in both, the same words at the same places on
        // two pages, and the same pixels.
        const QVector<int> stamped = stampPrintDate(&fromFiles, QDate::currentDate());
        QCOMPARE(stampPrintDate(&fromWindow, QDate::currentDate()), stamped);
        QCOMPARE(stamped.isEmpty(), !printTime);
        const QString a = printed(fromWindow, QStringLiteral("window.pdf"));
        const QString b = printed(fromFiles, QStringLiteral("files.pdf"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        QCOMPARE(pdftools::pageSizes(b).size(), 2);
        const QStringList words = placedWords(b);
        QCOMPARE(words, placedWords(a));
        const QString date = printTime ? shortDateZh(QDate::currentDate()) : QStringLiteral("2024/5/7");
        QVERIFY2(words.filter(QStringLiteral(" ") + date + QLatin1Char(' ')).size() == 1, qPrintable(words.join('\n')));
        for (int p = 1; p <= 2; ++p)
            QCOMPARE(changedArea(pdftools::raster(a, p, 100, 0, true), pdftools::raster(b, p, 100, 0, true)), QRect());
    }

    // A page with no layout keys keeps what a new report window's elements have.
    void freshDesignIsTheWindows()
    {
        w_rpt window(QStringLiteral("rpt_print"));
        const PageDesign w = window.design();
        const PageDesign d = freshPageDesign();
        compareText(d.label, w.label, "label");
        compareText(d.dan, w.dan, "box");
        compareText(d.fieldCaption, w.fieldCaption, "record caption");
        compareText(d.fieldValue, w.fieldValue, "record value");
        compareText(d.hintLabel, w.hintLabel, "annotation");
        compareText(d.footer, w.footer, "footer");
        QCOMPARE(d.hintLabel.background, w.hintLabel.background);
        QCOMPARE(d.body, w.body);
        QCOMPARE(d.bodyFont, w.bodyFont);
        QCOMPARE(d.bodyColor, w.bodyColor);
        QCOMPARE(d.still, w.still);
        QCOMPARE(d.line, w.line);
        QCOMPARE(d.logo.rect, w.logo.rect);
        QCOMPARE(d.hint.rect, w.hint.rect);
    }

    // A place, size, font size or Count beyond what the page can show is a damaged entry: the
    // page is built as if the key were absent, and the file is said to be damaged once however
    // often it is read. At the bound the value is taken.
    void valueBeyondThePage_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("beyond");
        QTest::addColumn<QString>("within");
        QTest::newRow("annotation picture width") << "hint" << "WIDTH0" << "2201" << "2200";
        QTest::newRow("annotation picture height, as planted") << "hint" << "HEIGHT0" << "40000" << "1000";
        QTest::newRow("still left") << "image" << "LEFT1" << "-2201" << "-2200";
        QTest::newRow("body height") << "text" << "HEIGHT1" << "2201" << "2200";
        QTest::newRow("label top") << "label" << "TOP1" << "2201" << "2200";
        QTest::newRow("label font size") << "label" << "FONTSIZE1" << "823" << "822";
        QTest::newRow("record value width") << "field" << "WIDTH1" << "1e300" << "2200";
        QTest::newRow("label count") << "label" << "Count" << "1001" << "";
    }
    void valueBeyondThePage()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, beyond);
        QFETCH(QString, within);
        const QString folder = makeStoredReport(*st);
        QVERIFY(!folder.isEmpty());
        const QString layout = savedLayoutPath(folder, kTemplate);
        const auto load = [&] {
            ReportPage page;
            [&] { QVERIFY(loadStoredPage(layout, folder, kTemplate, &page)); }();
            return page;
        };
        // The value the key gives the page.
        const auto given = [&](const ReportPage &p) -> double {
            if (section == QLatin1String("hint"))
                return key.startsWith(QLatin1String("WIDTH")) ? p.hint.rect.width() : p.hint.rect.height();
            if (section == QLatin1String("image"))
                return p.stills.value(0).rect.x();
            if (section == QLatin1String("text"))
                return p.bodies.value(0).rect.height();
            if (section == QLatin1String("field"))
                return p.fieldCaptions.value(0).rect.width() + p.fieldValues.value(0).rect.width();
            if (key == QLatin1String("Count"))
                return p.labels.size();
            return key.startsWith(QLatin1String("TOP")) ? p.labels.value(0).rect.y() : p.labels.value(0).font.pointSizeF();
        };

        QVERIFY(ini_delete(section, key, layout));
        const ReportPage absent = load();
        QVERIFY(DialogSeam::messages().isEmpty());

        QVERIFY(ini_write(section, key, beyond, layout));
        const ReportPage damaged = load();
        QCOMPARE(given(damaged), given(absent));
        if (section == QLatin1String("hint"))
            QCOMPARE(damaged.hint.picture.size(), absent.hint.picture.size());
        load();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(layout), qPrintable(DialogSeam::messages().first()));

        if (within.isEmpty())
            return;
        DialogSeam::reset();
        QVERIFY(ini_write(section, key, within, layout));
        const ReportPage taken = load();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(given(taken), within.toDouble());
    }
};

QTEST_MAIN(TestStoredPage)
#include "tst_storedpage.moc"
