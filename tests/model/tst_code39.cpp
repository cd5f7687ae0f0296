// The Code 39 pattern table, the symbol layout, the report barcode text and the drawn barcode
// read back by a real decoder.
#include "model/code39.h"
#include "platform/dialogs.h"
#include "printing/pdftools.h"

#include <QPainter>
#include <QtTest>

class TestCode39 : public QObject {
    Q_OBJECT
private:
    // Draws a barcode on a white picture of the given resolution, 60 × 30 mm.
    static QImage drawn(const QString &text, int dpi, bool showText = true, int heightMm = 10)
    {
        QImage img(qRound(60 / 25.4 * dpi), qRound(30 / 25.4 * dpi), QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(dpi / 0.0254));
        img.setDotsPerMeterY(qRound(dpi / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        // Whatever the drawing before left, bars and text print black.
        p.setPen(Qt::red);
        QFont f = p.font();
        f.setItalic(true);
        p.setFont(f);
        print_code39(p, text, 8, 10, heightMm, showText);
        return img;
    }
    // Rows [first, last] of the darkest column run in column x.
    static QPair<int, int> darkRows(const QImage &img, int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                if (first < 0) first = y;
                last = y;
            }
        return {first, last};
    }

private Q_SLOTS:
    void init()
    {
        DialogSeam::setScripted(true);
        DialogSeam::reset();
    }

    void table_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("entry");
        QTest::newRow("0") << "0" << "001100100";
        QTest::newRow("1") << "1" << "100010100";
        QTest::newRow("A") << "A" << "100010010";
        QTest::newRow("Z") << "Z" << "011001000";
        QTest::newRow("-") << "-" << "000111000";
        QTest::newRow("%") << "%" << "000000111";
        QTest::newRow("$") << "$" << "000001110";
        QTest::newRow("*") << "*" << "001101000";
    }
    void table()
    {
        QFETCH(QString, ch);
        QFETCH(QString, entry);
        QCOMPARE(code39::pattern(code39::tableIndex(ch.at(0))), entry);
    }

    void tableIsCode39()
    {
        // Forty distinct entries; every character but "%" and "$" has two wide bars and one
        // wide space, those two have none and three.
        QSet<QString> seen;
        for (int i = 0; i < 40; ++i) {
            const QString p = code39::pattern(i);
            QCOMPARE(p.size(), 9);
            seen.insert(p);
            const int wideBars = int(p.left(5).count(QLatin1Char('1')));
            const int wideSpaces = int(p.mid(5).count(QLatin1Char('1')));
            if (i == 37 || i == 38)
                QVERIFY(wideBars == 0 && wideSpaces == 3);
            else
                QVERIFY2(wideBars == 2 && wideSpaces == 1, qPrintable(QString::number(i)));
        }
        QCOMPARE(seen.size(), 40);
        QCOMPARE(code39::tableIndex(QLatin1Char('.')), -1);
        QCOMPARE(code39::tableIndex(QLatin1Char('a')), -1);
        QCOMPARE(code39::pattern(40), QString());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("invalid");
        QTest::newRow("report") << "24095" << "*24095*" << "";
        QTest::newRow("lower case") << "ab-1" << "*AB-1*" << "";
        QTest::newRow("starred") << "*AB*" << "*AB*" << "";
        QTest::newRow("inner star") << "A*B" << "*A*B*" << "";
        QTest::newRow("star alone") << "*" << "*" << "";
        QTest::newRow("unsupported") << "1.2 x" << "*12X*" << ". ";
        QTest::newRow("empty") << "" << "" << "";
    }
    void layout()
    {
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(QString, invalid);
        const code39::Layout l = code39::layout(text);
        QCOMPARE(l.symbolText, symbol);
        QCOMPARE(l.invalid, invalid);
        QCOMPARE(l.glyphs.size(), symbol.size());
        QCOMPARE(l.bars.size(), 5 * symbol.size());
        // Standard widths: 3 wide × 30 + 6 narrow × 10 + gap 10 = 160 twips a character.
        QCOMPARE(l.width, 160 * int(symbol.size()));
        for (int i = 0; i < l.glyphs.size(); ++i) {
            QCOMPARE(l.glyphs[i].left, 160 * i);
            QCOMPARE(l.bars[5 * i].left, 160 * i);
        }
        for (const code39::Bar &b : l.bars)
            QVERIFY(b.width == 10 || b.width == 30);
    }

    void reportText()
    {
        QCOMPARE(reportBarcodeText(QDate(2024, 3, 9), QStringLiteral("57")), QStringLiteral("240957"));
        QCOMPARE(reportBarcodeText(QDate(2031, 12, 31), QStringLiteral("100234")), QStringLiteral("3131100234"));
        QCOMPARE(code39::mmToTwips(10), 567);
        QCOMPARE(code39::mmToTwips(257), 14570);
    }

    void decodes_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("300 dpi") << 300;
        QTest::newRow("600 dpi") << 600;
        QTest::newRow("1200 dpi") << 1200;
    }
    void decodes()
    {
        if (!pdftools::haveDecoder())
            QSKIP("zxing-cpp is not installed");
        QFETCH(int, dpi);
        const QString text = reportBarcodeText(QDate(2024, 3, 9), QStringLiteral("57"));
        QCOMPARE(pdftools::decodeCode39(drawn(text, dpi)), text);
        QCOMPARE(pdftools::decodeCode39(drawn(QStringLiteral("ab-xyz9"), dpi)), QStringLiteral("AB-XYZ9"));
    }

    void heightAndTextLine()
    {
        const int dpi = 600;
        const double pxPerMm = dpi / 25.4;
        // The first bar of the start star is narrow, the third wide: take the middle of bar 1.
        const int x = qRound(8 * pxPerMm + (5.0 * dpi / 1440.0));
        const auto bare = darkRows(drawn(QStringLiteral("1"), dpi, false), x);
        QVERIFY(qAbs(bare.first - 10 * pxPerMm) <= 2);
        QVERIFY(qAbs(bare.second + 1 - 20 * pxPerMm) <= 2);      // bars take the whole height

        const QImage withText = drawn(QStringLiteral("1"), dpi, true);
        const auto bars = darkRows(withText, x);
        QVERIFY(bars.second < bare.second - 2 * pxPerMm);         // the text line is under them
        // Text pixels lie between the end of the bars and about the bottom of the height.
        bool textBelow = false;
        for (int y = bars.second + 1; y < qRound(21 * pxPerMm) && !textBelow; ++y)
            for (int xx = qRound(8 * pxPerMm); xx < qRound(20 * pxPerMm); ++xx)
                if (qGray(withText.pixel(xx, y)) < 128) { textBelow = true; break; }
        QVERIFY(textBelow);
        for (int y = 0; y < withText.height(); ++y)
            for (int xx = 0; xx < withText.width(); ++xx) {
                const QColor c = withText.pixelColor(xx, y);
                QVERIFY(qAbs(c.red() - c.green()) < 40);
            }
    }

    void emptyAndInvalid()
    {
        QImage img(200, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QFont f(QStringLiteral("Serif"));
        f.setPointSize(33);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::red);
        print_code39(p, QString(), 1, 1, 10, true);
        QCOMPARE(p.font(), f);
        QCOMPARE(p.pen().color(), QColor(Qt::red));
        print_code39(p, QStringLiteral("12"), 1, 1, 10, true);     // state given back
        QCOMPARE(p.font(), f);
        QCOMPARE(p.pen().color(), QColor(Qt::red));
        QCOMPARE(print_code39(p, QStringLiteral("a.b c"), 1, 1, 10, true), 2);   // the printout tells each
        p.end();
        QVERIFY(DialogSeam::messages().isEmpty());
    }
};

QTEST_MAIN(TestCode39)
#include "tst_code39.moc"
