// Printing the report window's page to PDF and into picture files: paper, placement and font
// sizes on paper, the second page of a long first body, the barcode read back by a decoder,
// the date of printing, the network report and the save-as picture, and the time one page takes.
#include "cases/quicksearch.h"
#include "common/filesizelimit.h"
#include "common/layoutfile.h"
#include "common/stationfixture.h"
#include "common/stillpictures.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/code39.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/pageview.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QtTest>
#include <optional>


namespace {

const QString kStd = QStringLiteral("标准图文报告");

QString paragraphs(int from, int to)
{
    QStringList p;
    for (int i = from; i <= to; ++i)
        p << QStringLiteral("段落%1").arg(i, 2, 10, QLatin1Char('0'));
    return p.join(QStringLiteral("\r\n"));
}

QString pdfMessage(const QString &file)
{
    return QStringLiteral("报告已打印为PDF文件：\n") + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

QByteArray head(const QString &file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

class TestReportPrint : public QObject {
    Q_OBJECT
private:
    QTemporaryDir out;
    QString pdf;
    std::unique_ptr<StationFixture> st;
    w_rpt *cur = nullptr;

    void setIni(const char *section, const QString &value)
    {
        QVERIFY(ini_write(QString::fromUtf8(section), QStringLiteral("value"), value, st->setIni()));
    }
    void setBody(const QString &text) { cur->body(0)->setText(text); }
    int fieldOf(const QString &caption) const
    {
        for (int i = 0; i < cur->fieldCaptions().size(); ++i)
            if (cur->fieldCaptions()[i]->text() == caption + QStringLiteral("："))
                return i;
        return -1;
    }
    QRectF paintRect() const { return reportPrinter()->pageLayout().paintRect(QPageLayout::Point); }
    // Page x and y of the design page to PDF points.
    QPointF onPaper(double x, double y) const
    {
        const QRectF r = paintRect();
        return {r.left() + r.width() * x / 753, r.top() + r.height() * y / 1097};
    }
    bool printed(w_rpt *report = nullptr)
    {
        QFile::remove(pdf);
        reportdocs::printReportWindow(report ? report : cur, prints);
        return QFileInfo::exists(pdf);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        pdf = out.filePath(QStringLiteral("report.pdf"));
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
        registerFontSubstitutions();
        QCOMPARE(reportPrinter()->outputFormat(), QPrinter::PdfFormat);
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
    }

    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QVERIFY(db_query(QStringLiteral("select * from zhu")));
        w_fieldwrite::instance();
        AppState &s = appState();
        placeNumber(currentDocument(), QStringLiteral("57"));
        placeStills(currentDocument(), st->path(QStringLiteral("57/image/")));
        QDir().mkpath(currentDocument().imageDir());
        currentDocument().setTemplate(kStd);
        s.g_layout_path = st->path(QStringLiteral("rpt_template/") + kStd + QStringLiteral(".ini"));
        cur = w_rpt::create(QStringLiteral("rpt_cur"));
        cur->s_loadrpt();
        reportPrinter()->setResolution(1200);
        setIni("zhi", QStringLiteral("0"));
        setIni("tm", QStringLiteral("-1"));
    }
    void cleanup()
    {
        delete cur;
        cur = nullptr;
        delete w_fieldwrite::loaded();
        resetAppState();
        st.reset();
    }

    void paper_data()
    {
        QTest::addColumn<QString>("zhi");
        QTest::addColumn<QSizeF>("points");
        QTest::newRow("A4") << "0" << QSizeF(595.3, 841.9);
        QTest::newRow("JIS B5") << "1" << QSizeF(515.9, 728.5);
        QTest::newRow("printer's paper") << "2" << QSizeF(612, 792);
        QTest::newRow("key missing") << "" << QSizeF(612, 792);
    }
    void paper()
    {
        QFETCH(QString, zhi);
        QFETCH(QSizeF, points);
        reportPrinter()->setPageSize(QPageSize(QPageSize::Letter));
        if (zhi.isEmpty()) {
            QFile f(st->setIni());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray all = f.readAll().replace("[zhi]", "[zhi_old]");
            f.resize(0);
            f.write(all);
        } else {
            setIni("zhi", zhi);
        }
        QVERIFY(printed());
        const auto sizes = pdftools::pageSizes(pdf);
        QCOMPARE(sizes.size(), 1);
        QVERIFY2(qAbs(sizes[0].width() - points.width()) < 1 && qAbs(sizes[0].height() - points.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(sizes[0].width()).arg(sizes[0].height())));
        QCOMPARE(DialogSeam::messages(), QStringList{pdfMessage(pdf)});
    }

    // Without a file named for it every printout is a PDF of its own under print/, earlier
    // ones kept, and the operator is told where each went.
    void eachPrintoutItsOwnFile()
    {
        qunsetenv("ES_PRINT_PDF");
        prints(cur->page());
        prints(cur->page());
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
        const QDir dir(st->path(QStringLiteral("print")));
        const QStringList files = dir.entryList({QStringLiteral("*")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        QStringList expected;
        for (const QString &f : files) {
            QVERIFY2(f.startsWith(QStringLiteral("57-")) && f.endsWith(QStringLiteral(".pdf")), qPrintable(f));
            QVERIFY(head(dir.filePath(f), 5) == "%PDF-");
            expected << pdfMessage(dir.filePath(f));
        }
        QStringList said = DialogSeam::messages();
        said.sort();
        expected.sort();
        QCOMPARE(said, expected);
    }

    void paperNotANumber()
    {
        setIni("zhi", QStringLiteral("A4"));
        QVERIFY(!printed());
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("打印出现错误！")});
    }

    // A PDF whose folder cannot be made, or that finds no room on the disk (a file size limit
    // stands in for the full disk): the printout fails and says which file, nothing is left
    // of it, and the date of printing does not stay on the page.
    void pdfNotWritten_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder cannot be made") << "folder";
        QTest::newRow("disk full") << "0";
        QTest::newRow("room for a part") << "4000";
    }
    void pdfNotWritten()
    {
        QFETCH(QString, how);
        QString target = pdf;
        if (how == QLatin1String("folder")) {
            QFile blocker(out.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            target = blocker.fileName() + QStringLiteral("/report.pdf");
            qputenv("ES_PRINT_PDF", QFile::encodeName(target));
        }
        const int i = fieldOf(QStringLiteral("报告时间"));
        QVERIFY(i >= 0);
        cur->fieldBoxes()[i]->setText(QStringLiteral("2000/1/1"));
        appState().g_report_time_is_print_time = true;
        QFile::remove(pdf);

        PrintOutcome done;
        {
            std::optional<FileSizeLimit> room;
            if (how != QLatin1String("folder")) {
                room.emplace(rlim_t(how.toInt()));
                QVERIFY(room->isValid());
            }
            done = reportdocs::printReportWindow(cur, prints);
        }
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));

        QVERIFY(!done.ok);
        QVERIFY(done.pdfFile.isEmpty());
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QString said = DialogSeam::messages().first();
        QVERIFY2(said.startsWith(QStringLiteral("报告没有能打印为PDF文件：\n") + QDir::toNativeSeparators(target)),
                 qPrintable(said));
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".part")));
        QCOMPARE(cur->fieldBoxes()[i]->text(), QStringLiteral("2000/1/1"));
        // With room again the same printout is made.
        DialogSeam::reset();
        QVERIFY2(printed(), qPrintable(DialogSeam::messages().join('|')));
        QCOMPARE(cur->fieldBoxes()[i]->text(), shortDateZh(QDate::currentDate()));
    }

    void placementAndFontSizes()
    {
        cur->boxes()[0]->setText(QStringLiteral("建议复查"));
        setBody(QStringLiteral("正文"));
        QVector<double> captionHeights;
        for (const QString &zhi : {QStringLiteral("0"), QStringLiteral("1")}) {
            setIni("zhi", zhi);
            QVERIFY(printed());
            const auto words = pdftools::words(pdf);
            const auto *title = pdftools::findWord(words, QStringLiteral("图文检查报告单"));
            const auto *caption = pdftools::findWord(words, QStringLiteral("建议："));
            const auto *box = pdftools::findWord(words, QStringLiteral("建议复查"));
            QVERIFY(title && caption && box);
            // Left edges on the scaled page positions (a one-line box 8 pixels in).
            QVERIFY(qAbs(title->box.left() - onPaper(292, 0).x()) < 1.5);
            QVERIFY(qAbs(caption->box.left() - onPaper(54, 0).x()) < 1.5);
            QVERIFY(qAbs(box->box.left() - onPaper(108, 0).x()) < 1.5);
            QVERIFY(qAbs(title->box.top() - onPaper(0, 64).y()) < 3);
            // Captions and boxes of the same 10.5 points: 11904 / 10290 apart on any paper.
            const double ratio = caption->box.height() / box->box.height();
            QVERIFY2(qAbs(ratio - 11904.0 / 10290.0) < 0.02, qPrintable(QString::number(ratio)));
            captionHeights << caption->box.height();
            // Each at its exact size (the caption and the box of 10.5 points, the body of 12),
            // not at a whole number of the printer's pixels near it (steps of 0.06 point).
            const auto *body = pdftools::findWord(words, QStringLiteral("正文"));
            QVERIFY(body);
            const auto runs = pdftools::textRuns(pdf);
            const double sizes[2][3] = {{12.148, 10.502, 12.002}, {10.529, 9.101, 10.401}};
            const int paper = zhi.toInt();
            int k = 0;
            for (const auto *word : {caption, box, body}) {
                const double printed = pdftools::printedSize(runs, *word);
                QVERIFY2(qAbs(printed - sizes[paper][k++]) < 0.005,
                         qPrintable(word->text + QLatin1Char(' ') + QString::number(printed, 'f', 4)));
            }
        }
        // Sizes follow the paper width: A4 11906 twips, JIS B5 10318.
        QVERIFY(qAbs(captionHeights[0] / captionHeights[1] - 11906.0 / 10318.0) < 0.02);
    }

    // A value wider than its box prints smaller, within its box, never over the caption beside
    // it, and the page shows it in that same size, whole, from its start; a value that fits
    // keeps its size. A record value (姓名, before the caption 性别) and a one-line box alike.
    void valueKeepsToItsBox_data()
    {
        QTest::addColumn<bool>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("姓名 of ten characters") << true << QStringLiteral("欧阳娜娜丽丽莎莎小美") << true;
        QTest::newRow("姓名 that fits") << true << QStringLiteral("张三丰") << false;
        QTest::newRow("one-line box too long")
            << false
            << QStringLiteral("已取活检送病理检查胃窦活检三块待复查胃体黏膜充血水肿建议一月后复查胃镜"
                              "十二指肠球部黏膜光滑无溃疡幽门开闭良好建议随访")
            << true;
    }
    void valueKeepsToItsBox()
    {
        QFETCH(bool, field);
        QFETCH(QString, text);
        QFETCH(bool, smaller);
        QLineEdit *box = field ? cur->fieldBoxes()[fieldOf(QStringLiteral("姓名"))] : cur->boxes()[0];
        const double own = box->font().pointSizeF();
        box->setText(text);
        QVERIFY(printed());
        const auto words = pdftools::words(pdf);
        const auto *word = pdftools::findWord(words, text);
        QVERIFY2(word, qPrintable(pdftools::pageText(words, 1)));
        const double right = onPaper(box->geometry().right() + 1, 0).x();
        QVERIFY2(word->box.right() <= right, qPrintable(QStringLiteral("%1 > %2").arg(word->box.right()).arg(right)));
        if (field) {
            const auto *next = pdftools::findWord(words, QStringLiteral("性别："));
            QVERIFY(next);
            QVERIFY(word->box.right() < next->box.left());
        }
        // The page shows the size printed (A4: 11906 twips by the box rule's 11904).
        const double shown = box->font().pointSizeF();
        QCOMPARE(shown < own - 0.01, smaller);
        const double printedSize = pdftools::printedSize(pdftools::textRuns(pdf), *word);
        QVERIFY2(qAbs(printedSize - shown * 11905.5 / 11904.0) < 0.01,
                 qPrintable(QStringLiteral("%1 %2").arg(printedSize).arg(shown)));
        QVERIFY(QFontMetricsF(box->font()).horizontalAdvance(text) <= box->width() - 6);
        QCOMPARE(box->cursorPosition(), 0);
        // What the page keeps and saves is the box's own font, not the size it shows.
        const ReportPage page = cur->pageView()->shownPage();
        QCOMPARE((field ? page.fieldValues.value(fieldOf(QStringLiteral("姓名"))) : page.dans.value(0)).font.pointSizeF(), own);
    }

    void splitRule_data()
    {
        QTest::addColumn<double>("points");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("split");
        QTest::newRow("6.5 rounds to 6: 7 lines split") << 12.0 << 130 << 7 << true;
        QTest::newRow("6 lines fit") << 12.0 << 130 << 6 << false;
        QTest::newRow("7.5 rounds to 8") << 12.0 << 150 << 8 << false;
        QTest::newRow("10.5 points") << 10.5 << 184 << 11 << true;
        QTest::newRow("16 points") << 16.0 << 277 << 10 << false;
        QTest::newRow("11 points never split") << 11.0 << 20 << 100 << false;
    }
    void splitRule()
    {
        QFETCH(double, points);
        QFETCH(int, height);
        QFETCH(int, lines);
        QFETCH(bool, split);
        const auto h = reportprint::firstBodyLineHeight(points);
        QCOMPARE(h && lines > reportprint::firstBodyCapacity(height, *h), split);

        // Paragraphs, not display lines, are cut; a closing CR LF leaves an empty last one.
        const auto parts = reportprint::split_first_page_text(QStringLiteral("a\r\nb\r\nc\r\n"), 2);
        QCOMPARE(parts.first, QStringLiteral("a\r\nb\r\n"));
        QCOMPARE(parts.second, QStringLiteral("c\r\n\r\n"));
        QVERIFY(!reportprint::secondPageHasText(QStringLiteral("\r\n \r\n  \r\n")));
    }

    void secondPage_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("laidOutFromSaved");
        QTest::addColumn<double>("areaTop");
        QTest::newRow("template's area") << false << false << 120.0;
        QTest::newRow("saved report: default area") << true << true << 315.0;
        // Another report's layout in use (the opened report in front): the page keeps the
        // area of the layout it was laid out from.
        QTest::newRow("other layout in use: template's area") << true << false << 120.0;
    }
    void secondPage()
    {
        QFETCH(bool, saved);
        QFETCH(bool, laidOutFromSaved);
        QFETCH(double, areaTop);
        if (saved) {
            // A saved layout carries no page-2 area.
            ReportLayout l;
            QVERIFY(readReportLayout(appState().g_layout_path, &l));
            appState().g_layout_path = out.filePath(QStringLiteral("saved_report.ini"));
            QFile::remove(appState().g_layout_path);
            QVERIFY(writeReportLayout(appState().g_layout_path, l));
            if (laidOutFromSaved)
                cur->s_loadrpt();
        }
        setBody(paragraphs(1, 30));                  // 12 points in a box 220 high: room for 11
        QVERIFY(printed());
        QCOMPARE(pdftools::pageSizes(pdf).size(), 2);
        const auto words = pdftools::words(pdf);
        const QString p1 = pdftools::pageText(words, 1);
        const QString p2 = pdftools::pageText(words, 2);
        QVERIFY(p1.contains(QStringLiteral("段落11")));
        QVERIFY(!p1.contains(QStringLiteral("段落12")));
        QVERIFY(p2.contains(QStringLiteral("段落12")) && p2.contains(QStringLiteral("段落30")));
        QVERIFY(!p2.contains(QStringLiteral("段落11")));
        QVERIFY(p1.contains(QStringLiteral("（第1页/共2页）")) && !p1.contains(QStringLiteral("第2页")));
        QVERIFY(p2.contains(QStringLiteral("（第2页/共2页）")));
        // The frame above and below the text area repeats; what lies in it does not.
        QVERIFY(p2.contains(QStringLiteral("图文检查报告单")));
        QVERIFY(!p2.contains(QStringLiteral("诊断意见：")));
        QVERIFY(p2.contains(QStringLiteral("本报告仅供临床参考")));
        // Page 2's text starts at the top left of its area; captions above and below the
        // area repeat, those in it do not.
        const auto *first = pdftools::findWord(words, QStringLiteral("段落12"), 2);
        QVERIFY(qAbs(first->box.left() - onPaper(54, 0).x()) < 1.5);
        QVERIFY(qAbs(first->box.top() - onPaper(0, areaTop).y()) < 4);
        // The marker at its label's place on both pages.
        const auto *mark = pdftools::findWord(words, QStringLiteral("第2页"), 2);
        QVERIFY(qAbs(mark->box.left() - onPaper(352, 0).x()) < 1.5);
    }

    void onePage_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("fits") << paragraphs(1, 11);
        QTest::newRow("rest is blank") << paragraphs(1, 11) + QStringLiteral("\r\n \r\n\r\n  \r\n");
    }
    void onePage()
    {
        QFETCH(QString, body);
        setBody(body);
        QVERIFY(printed());
        QCOMPARE(pdftools::pageSizes(pdf).size(), 1);
        const QString p1 = pdftools::pageText(pdftools::words(pdf), 1);
        QVERIFY(p1.contains(QStringLiteral("段落11")));
        QVERIFY(!p1.contains(QStringLiteral("页/共2页")));
    }

    void barcode_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("twoPages");
        QTest::newRow("300 dpi") << 300 << false << false;
        QTest::newRow("600 dpi") << 600 << false << false;
        QTest::newRow("opened report") << 600 << true << false;
        QTest::newRow("page 2") << 300 << false << true;
    }
    void barcode()
    {
        if (!pdftools::haveDecoder())
            QSKIP("zxing-cpp is not installed");
        QFETCH(int, dpi);
        QFETCH(bool, opened);
        QFETCH(bool, twoPages);
        setIni("tm", QStringLiteral("f"));
        // The barcode names the examination of the report printed, whichever is in front.
        reportInFront().setOpened(true);
        placeNumber(openedDocument(), QStringLiteral("123"));
        openedDocument().setTemplate(kStd);
        std::unique_ptr<w_rpt> open;
        if (opened) {
            open.reset(w_rpt::create(QStringLiteral("rpt_open")));
            open->s_loadrpt();
        }
        if (twoPages)
            setBody(paragraphs(1, 30));
        reportPrinter()->setResolution(dpi);
        QVERIFY(printed(open.get()));
        const int page = twoPages ? 2 : 1;
        const QString expected = reportBarcodeText(QDate::currentDate(), opened ? QStringLiteral("123") : QStringLiteral("57"));
        QCOMPARE(pdftools::decodeCode39(pdftools::raster(pdf, page, dpi, 40)), expected);
        QCOMPARE(cases::scannedExamNumber(expected).value_or(-1), opened ? 123 : 57);
    }

    void noBarcodeWhenOff()
    {
        if (!pdftools::haveDecoder())
            QSKIP("zxing-cpp is not installed");
        reportPrinter()->setResolution(300);
        QVERIFY(printed());
        QCOMPARE(pdftools::decodeCode39(pdftools::raster(pdf, 1, 300, 40)), QString());
    }

    void dateOfPrinting_data()
    {
        QTest::addColumn<bool>("rule");
        QTest::newRow("print time") << true;
        QTest::newRow("kept") << false;
    }
    void dateOfPrinting()
    {
        QFETCH(bool, rule);
        const int i = fieldOf(QStringLiteral("报告时间"));
        QVERIFY(i >= 0);
        cur->fieldBoxes()[i]->setText(QStringLiteral("2000/1/1"));
        appState().g_report_time_is_print_time = rule;
        QVERIFY(printed());
        const QString shown = rule ? shortDateZh(QDate::currentDate()) : QStringLiteral("2000/1/1");
        QCOMPARE(cur->fieldBoxes()[i]->text(), shown);
        QCOMPARE(w_fieldwrite::instance()->fieldText(QStringLiteral("报告时间")).left(shown.size()), shown);
        QVERIFY(pdftools::pageText(pdftools::words(pdf), 1).contains(shown));
    }

    void stillsFromTheirFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromFile");
        QTest::newRow("its file") << "1.bmp" << true;
        // A name that climbs out of the image folder names no still of the examination: the
        // slot's own copy is printed, the file out there is not read.
        QTest::newRow("named with ..") << "../1.bmp" << false;
    }
    void stillsFromTheirFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, fromFile);
        // The slot shows a small red copy; the page prints the blue still of its file.
        QImage still(1600, 1200, QImage::Format_RGB32);
        still.fill(QColor(0, 0, 255));
        QVERIFY(still.save(currentDocument().imageDir() + name, "JPEG"));
        QImage thumb(32, 24, QImage::Format_RGB32);
        thumb.fill(Qt::red);
        cur->setSlot(0, name, thumb);
        reportPrinter()->setResolution(300);
        QVERIFY(printed());
        const QImage page = pdftools::raster(pdf, 1, 150, 0, true);
        const QPointF mid = onPaper(214 + 160, 208 + 120) * 150 / 72;
        const QColor c = page.pixelColor(mid.toPoint());
        if (fromFile)
            QVERIFY2(c.blue() > 200 && c.red() < 60, qPrintable(c.name()));
        else
            QVERIFY2(c.red() > 200 && c.blue() < 60, qPrintable(c.name()));
        QVERIFY(QFileInfo(pdf).size() < 2 * 1024 * 1024);

        // The page picture draws the same file at its size.
        const QImage pic = renderPagePicture(cur->page());
        const QColor p = pic.pixelColor(qRound((214 + 160) * 750.0 / 753), qRound((208 + 120) * 1061.0 / 1097));
        if (fromFile)
            QVERIFY2(p.blue() > 240 && p.red() < 16 && p.green() < 16, qPrintable(p.name()));
        else
            QVERIFY2(p.red() > 240 && p.blue() < 16 && p.green() < 16, qPrintable(p.name()));
    }

    // Stills are embedded at 300 dpi of their printed size, not at the printer's 1200 dpi: a
    // page with six 1080p stills stays a small file.
    void sixFullHdStillsStaySmall()
    {
        while (cur->stillSlots().size() < 6)
            cur->add_imgbz();
        const QImage still = fullHdStill();
        for (int i = 0; i < 6; ++i) {
            const QString name = QString::number(i) + QStringLiteral(".bmp");
            QVERIFY(still.save(currentDocument().imageDir() + name, "JPEG", 75));
            cur->stillSlots()[i]->show();
            cur->setSlot(i, name, still.scaled(160, 90));
        }
        QVERIFY(printed());
        QVERIFY2(QFileInfo(pdf).size() < 600 * 1024, qPrintable(QString::number(QFileInfo(pdf).size())));
    }

    // The network report's body lines keep a clear gap between them.
    void pictureBodyLinesApart()
    {
        setBody(QStringLiteral("国国国国国国\r\n国国国国国国\r\n国国国国国国"));
        const QImage pic = renderPagePicture(cur->page());
        RichTextBox *b = cur->body(0);
        const int x0 = qRound(b->x() * 750.0 / 753), x1 = qRound((b->x() + 80) * 750.0 / 753);
        const int y0 = qRound(b->y() * 1061.0 / 1097), y1 = qRound((b->y() + 80) * 1061.0 / 1097);
        QVector<int> runs;       // clear rows between inked rows
        int clear = -1;
        for (int y = y0; y < y1; ++y) {
            bool ink = false;
            for (int x = x0; x < x1 && !ink; ++x)
                ink = qGray(pic.pixel(x, y)) < 200;
            if (ink) {
                if (clear > 0)
                    runs << clear;
                clear = 0;
            } else if (clear >= 0) {
                ++clear;
            }
        }
        QVERIFY2(runs.size() >= 2, qPrintable(QString::number(runs.size())));
        QVERIFY2(runs[0] >= 2 && runs[1] >= 2, qPrintable(QStringLiteral("%1 %2").arg(runs[0]).arg(runs[1])));
    }

    void networkReport_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "A2024-17" << "A2024-17.jpg";
        QTest::newRow("separators and ..") << "../x/y\\z" << "___x_y_z.jpg";
        QTest::newRow("control character") << QStringLiteral("a\tb\x01") << "a_b_.jpg";
        QTest::newRow("empty") << "" << (QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" id为57.jpg"));
    }
    void networkReport()
    {
        QFETCH(QString, number);
        QFETCH(QString, file);
        setIni("tm", QStringLiteral("f"));                 // pictures never carry the barcode
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), number));
        report_net(cur->page(), currentDocument());
        const QString path = st->path(QStringLiteral("report/")) + file;
        QVERIFY2(QFileInfo::exists(path), qPrintable(QDir(st->path(QStringLiteral("report"))).entryList().join(',')));
        QCOMPARE(QDir(st->path(QStringLiteral("report"))).entryList(QDir::Files).size(), 1);
        QCOMPARE(head(path, 3), QByteArray("\xFF\xD8\xFF"));
        const QImage img(path);
        QCOMPARE(img.size(), QSize(750, 1061));
        if (pdftools::haveDecoder())
            QCOMPARE(pdftools::decodeCode39(img), QString());
        QCOMPARE(DialogSeam::messages(), number.isEmpty()
                 ? QStringList{QStringLiteral("检查号内容为空，生成了默认命名的网络报告！")} : QStringList());

        // Again: asked first (the empty number is not told twice); No keeps the older file.
        DialogSeam::reset();
        QFile(path).resize(10);
        DialogSeam::queueAnswer(ID_NO);
        report_net(cur->page(), currentDocument());
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("是否更新已生成的网络报告？")});
        QCOMPARE(QFileInfo(path).size(), 10);
        DialogSeam::queueAnswer(ID_YES);
        report_net(cur->page(), currentDocument());
        QVERIFY(QFileInfo(path).size() > 10);
        if (number.isEmpty()) {
            // The next examination is told again.
            DialogSeam::reset();
            placeNumber(currentDocument(), QStringLiteral("58"));
            report_net(cur->page(), currentDocument());
            QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("检查号内容为空，生成了默认命名的网络报告！")});
        }
    }

    // Two numbers that come out as one file name: the second asks, naming the first, and No
    // keeps the first one's picture. A number too long for a file name is cut short with a
    // mark of its own; a picture that cannot be written is said.
    void networkReportNamesThatCollideOrRunLong()
    {
        setIni("tm", QStringLiteral("f"));
        const QString folder = st->path(QStringLiteral("report/"));
        auto owner = [](const QString &path) {
            return reportprint::networkReportOwner(QImageReader(path).text(QLatin1String(reportprint::kNetworkReportOwnerKey)));
        };
        // A number with edge blanks reads back whole: the same examination is not taken for
        // another one.
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral(" 123 ")));
        report_net(cur->page(), currentDocument());
        QCOMPARE(owner(folder + QStringLiteral(" 123 .jpg")), QStringLiteral(" 123 "));
        DialogSeam::queueAnswer(ID_NO);
        report_net(cur->page(), currentDocument());
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("是否更新已生成的网络报告？")});
        QVERIFY(QFile::remove(folder + QStringLiteral(" 123 .jpg")));
        DialogSeam::reset();

        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral("../../x")));
        report_net(cur->page(), currentDocument());
        const QStringList written = QDir(folder).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        const QString path = folder + written.first();
        QCOMPARE(owner(path), QStringLiteral("../../x"));

        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral("..\\..\\x")));
        DialogSeam::queueAnswer(ID_NO);
        report_net(cur->page(), currentDocument());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(QStringLiteral("检查号为“../../x”的检查")),
                 qPrintable(DialogSeam::messages().first()));
        QCOMPARE(owner(path), QStringLiteral("../../x"));
        DialogSeam::queueAnswer(ID_YES);
        report_net(cur->page(), currentDocument());
        QCOMPARE(owner(path), QStringLiteral("..\\..\\x"));

        DialogSeam::reset();
        const QString longNumber = QString(200, QChar(0x68C0));   // 600 bytes as a file name
        for (const QString &n : {longNumber, longNumber + QLatin1Char('1')}) {
            QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), n));
            report_net(cur->page(), currentDocument());
        }
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
        for (const QString &n : {longNumber, longNumber + QLatin1Char('1')}) {
            const QString file = reportprint::networkReportFileName(n) + QStringLiteral(".jpg");
            QVERIFY(QFile::encodeName(file).size() <= 255);
            QCOMPARE(owner(folder + file), n);
        }

        setWriteFaultForTesting([](const QString &p) { return p.contains(QStringLiteral("/report/")); });
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral("NEW1")));
        report_net(cur->page(), currentDocument());
        setWriteFaultForTesting({});
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().startsWith(QStringLiteral("网络报告没有能写入")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("NEW1.jpg")));
    }

    // Each examination names its own pictures, whichever report is in front.
    void namesOfTheExaminationHandedIn()
    {
        w_fieldopen *opened = w_fieldopen::instance();
        w_fieldwrite *current = w_fieldwrite::instance();
        QVERIFY(current->setFieldText(QStringLiteral("检查号"), QStringLiteral("CUR1")));
        QVERIFY(current->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三")));
        QVERIFY(opened->setFieldText(QStringLiteral("检查号"), QStringLiteral("OPEN1")));
        placeNumber(openedDocument(), QStringLiteral("321"));
        reportInFront().setOpened(true);
        report_net(cur->page(), currentDocument());
        report_net(cur->page(), openedDocument());
        QCOMPARE(QDir(st->path(QStringLiteral("report"))).entryList(QDir::Files),
                 (QStringList{QStringLiteral("CUR1.jpg"), QStringLiteral("OPEN1.jpg")}));
        QVERIFY(DialogSeam::messages().isEmpty());

        const QDate d(2024, 3, 9);
        QCOMPARE(reportprint::savePictureName(openedDocument(), d), QStringLiteral("2024-03-09 id为321"));
        QCOMPARE(reportprint::savePictureName(currentDocument(), d), QStringLiteral("张三2024-03-09"));
        delete opened;
    }

    void savePicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("jpg") << "page.jpg" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("bmp") << "page.bmp" << QByteArray("BM");
        QTest::newRow("other") << "page" << QByteArray("BM");
    }
    void savePicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        const QString path = out.filePath(name);
        QFile::remove(path);
        DialogSeam::queueText(path);
        prints_net(cur->page(), currentDocument(), cur);
        QCOMPARE(head(path, magic.size()), magic);
        QCOMPARE(QImage(path).size(), QSize(750, 1061));

        // An existing file is replaced only after Yes.
        QFile(path).resize(5);
        DialogSeam::queueText(path);
        DialogSeam::queueAnswer(ID_NO);
        prints_net(cur->page(), currentDocument(), cur);
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("当前同名文件已经存在，是否替换"));
        QCOMPARE(QFileInfo(path).size(), 5);

        DialogSeam::reset();
        prints_net(cur->page(), currentDocument(), cur);                                  // cancelled: nothing, no message
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void printDialog()
    {
        DialogSeam::queueAccept(false);
        QFile::remove(pdf);
        prt_dlg(cur->page(), cur);
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(DialogSeam::messages().isEmpty());
        DialogSeam::queueAccept(true);
        prt_dlg(cur->page(), cur);
        QVERIFY(QFileInfo::exists(pdf));

        // The file offered is the one a printout would write; the one chosen is written.
        DialogSeam::reset();
        QString offered;
        const QString chosen = out.filePath(QStringLiteral("chosen.pdf"));
        DialogSeam::whileNextAsked([&] {
            offered = reportPrinter()->outputFileName();
            reportPrinter()->setOutputFileName(chosen);
        });
        DialogSeam::queueAccept(true);
        QFile::remove(pdf);
        prt_dlg(cur->page(), cur);
        QCOMPARE(offered, QFileInfo(pdf).absoluteFilePath());
        QVERIFY(QFileInfo::exists(chosen));
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(DialogSeam::messages().last().contains(QDir::toNativeSeparators(chosen)));
        // The next printout without the dialog goes where it always does.
        QVERIFY(printed());
        QVERIFY(QFileInfo::exists(pdf));
    }

    void benchmarkOnePage()
    {
        setIni("tm", QStringLiteral("f"));
        setBody(paragraphs(1, 8));
        QImage still(1024, 768, QImage::Format_RGB32);
        still.fill(QColor(40, 120, 60));
        QVERIFY(still.save(currentDocument().imageDir() + QStringLiteral("1.bmp"), "JPEG"));
        cur->setSlot(0, QStringLiteral("1.bmp"), still);
        QBENCHMARK {
            prints(cur->page());
        }
        QVERIFY(QFileInfo::exists(pdf));
    }
};

QTEST_MAIN(TestReportPrint)
#include "tst_reportprint.moc"
