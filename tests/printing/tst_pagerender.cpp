// Drawing page elements onto a picture and onto a printer page: scaling, font rules, the
// attributes one element leaves for the next, and the line drawers of rich text.
#include "model/reportpage.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "printing/pagerender.h"
#include "printing/pdftools.h"
#include "report/pagedescription.h"

#include <QPainter>
#include <QPrinter>
#include <QtTest>

using namespace pagerender;

class TestPageRender : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { registerFontSubstitutions(); }

    // The rule on the paper as exact as its size is defined: taken in whole points (A4 595,
    // JIS B5 516) every printed size was a few hundredths off.
    void fontRule_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("divisor");
        QTest::addColumn<double>("expected");
        QTest::newRow("A4 caption") << int(QPageSize::A4) << false << 10.5 << CaptionDivisor << 12.148;
        QTest::newRow("A4 box") << int(QPageSize::A4) << false << 12.0 << BoxDivisor << 12.002;
        QTest::newRow("B5 caption") << int(QPageSize::JisB5) << false << 10.5 << CaptionDivisor << 10.529;
        QTest::newRow("B5 box") << int(QPageSize::JisB5) << false << 12.0 << BoxDivisor << 10.401;
        QTest::newRow("A4 landscape caption") << int(QPageSize::A4) << true << 10.5 << CaptionDivisor << 17.182;
    }
    void fontRule()
    {
        QFETCH(int, paper);
        QFETCH(bool, landscape);
        QFETCH(double, size);
        QFETCH(double, divisor);
        QFETCH(double, expected);
        const QPageLayout layout(QPageSize(QPageSize::PageSizeId(paper)),
                                 landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
        const double printed = printerFontSize(size, paperWidthTwips(layout), divisor);
        QVERIFY2(qAbs(printed - expected) < 0.001, qPrintable(QString::number(printed, 'f', 4)));
    }

    void pictureLines_data()
    {
        QTest::addColumn<QStringList>("display");
        QTest::addColumn<double>("height");
        QTest::addColumn<QStringList>("printed");
        const QStringList ten{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        QTest::newRow("100 high: 7 lines") << ten << 100.0 << QStringList{"1", "2", "3", "4", "5", "6", "7"};
        QTest::newRow("96 high: 6 lines") << ten << 96.0 << QStringList{"1", "2", "3", "4", "5", "6"};
        // The empty line behind a printed one is passed over; a second one in a row prints.
        QTest::newRow("empty lines") << QStringList{"a", "", "b", "", "", "c", ""} << 200.0
                                     << QStringList{"a", "b", "", "c", ""};
        QTest::newRow("trailing blanks") << QStringList{"a  ", "   ", "b"} << 200.0
                                         << QStringList{"a", "b"};
    }
    void pictureLines()
    {
        QFETCH(QStringList, display);
        QFETCH(double, height);
        QFETCH(QStringList, printed);
        QCOMPARE(pagerender::pictureLines(display, height), printed);
    }

    void scalingAndCarriedAttributes()
    {
        // A surface twice as wide as the page: each axis scales on its own.
        QImage img(1506, 1097, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PageSurface s(&p, false);
        QCOMPARE(s.sx(753), 1506.0);
        QCOMPARE(s.sy(1097), 1097.0);

        QPixmap red(50, 50);
        red.fill(Qt::red);
        draw_picture_control(s, PagePicture{QRect(0, 0, 100, 100), QString(), red, true});

        QFont bold(QStringLiteral("宋体"));
        bold.setPointSizeF(10.5);
        bold.setBold(true);
        bold.setItalic(true);
        draw_caption_control(s, PageText{QRect(300, 300, 40, 20), QStringLiteral("粗体"), bold, Qt::black, {}, true});
        QCOMPARE(s.font.pointSizeF(), 10.5);   // a picture keeps element sizes

        QFont plain(QStringLiteral("宋体"));
        plain.setPointSizeF(12);
        draw_text_control(s, PageText{QRect(100, 200, 100, 21), QStringLiteral("框"), plain, Qt::black, {}, true});
        QVERIFY(s.font.bold());                // taken from the caption drawn before
        QVERIFY(s.font.italic());
        QCOMPARE(s.font.pointSizeF(), 12.0);
        // Text started at the scaled (108, 203) and moved one line down to the left edge.
        QCOMPARE(s.pos.x(), 0.0);
        QVERIFY(qAbs(s.pos.y() - (s.sy(203) + s.lineHeight())) < 0.01);

        // A label at (10, 20) of an annotation picture at (300, 400).
        draw_hint_label(s, PageText{QRect(310, 420, 40, 20), QStringLiteral("注"), plain, Qt::black, QColor(0, 0, 255), true});
        p.end();

        // A square slot prints as a 200 × 100 rectangle.
        QCOMPARE(img.pixelColor(199, 99), QColor(Qt::red));
        QCOMPARE(img.pixelColor(201, 50), QColor(Qt::white));
        QCOMPARE(img.pixelColor(100, 101), QColor(Qt::white));
        // The label's back colour fills from the scaled (315, 423).
        QCOMPARE(img.pixelColor(qCeil(s.sx(315)) + 1, 424), QColor(0, 0, 255));
        QCOMPARE(img.pixelColor(qFloor(s.sx(315)) - 2, 424), QColor(Qt::white));
        QCOMPARE(img.pixelColor(qCeil(s.sx(315)) + 1, 421), QColor(Qt::white));
    }

    void hintPictureAlwaysPainted()
    {
        QImage img(753, 1097, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        PageSurface s(&p, false);
        draw_hint_picture(s, PagePicture{QRect(10, 10, 50, 50), QString(), QPixmap(), true});
        draw_picture_control(s, PagePicture{QRect(100, 100, 50, 50), QString(), QPixmap(), true});
        p.end();
        QCOMPARE(img.pixelColor(30, 30), QColor(Qt::white));
        QCOMPARE(img.pixelColor(120, 120), QColor(Qt::black));
    }

    void printerLinesFollowTheBox()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(QStringLiteral("lines.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));

        QWidget page;
        page.resize(753, 1097);
        RichTextBox box(&page);
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(12);
        box.setFont(f);
        box.setGeometry(54, 100, 160, 200);
        box.setText(QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥天地玄黄宇宙洪荒\r\n日月"));
        QVERIFY(box.LineCount() >= 3);
        QStringList expected;
        for (int i = 0; i < box.LineCount(); ++i)
            expected << box.LineText(i);

        QPainter p(&printer);
        PageSurface s(&p, true, paperWidthTwips(printer.pageLayout()));
        draw_rich_text(s, pagedescription::body(&box));
        p.end();

        const auto words = pdftools::words(pdf);
        QStringList printed;
        QVector<double> tops;
        for (const auto &w : words) {
            printed << w.text;
            tops << w.box.top();
        }
        QCOMPARE(printed, expected);               // the box's own breaks, one text each
        for (int i = 1; i < tops.size(); ++i)
            QVERIFY(tops[i] > tops[i - 1]);
        // Every line, the last of a paragraph too, is a line and a 2.4-point gap below the
        // one before, as the box shows them.
        const double step = tops[1] - tops[0];
        QVERIFY(qAbs(step - (12.0 * 11906 / 11904 + 2.4)) < 0.3);
        for (int i = 2; i < tops.size(); ++i)
            QVERIFY(qAbs(tops[i] - tops[i - 1] - step) < 0.5);
        // Left edge at the scaled Left on the printable area.
        const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Point);
        const double left = paint.left() + paint.width() * 54 / 753;
        QVERIFY2(qAbs(words.first().box.left() - left) < 2, qPrintable(QString::number(words.first().box.left())));
    }
};

QTEST_MAIN(TestPageRender)
#include "tst_pagerender.moc"
