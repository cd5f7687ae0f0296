/*
 * Turns a barcode text into Code 39 bar geometry in twips and paints it with a QPainter.
 * tableIndex maps a character to its row in the pattern table, pattern splits that row into five
 * bars and four spaces, and layout walks the starred, capitalised text to place every bar and
 * character label. print_code39 converts the caller's millimetres to twips, asks layout for the
 * geometry, and scales it into whole device pixels before filling the bars and drawing the labels.
 * A character with no pattern gets no bars, and print_code39 returns how many there were.
 */
#include "model/code39.h"


#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace code39 {

namespace {

// Standard Code 39 in symbol order: bar, space, bar, space ... bar ("1" wide).
constexpr const char *kSymbolOrder[40] = {
    "000110100", "100100001", "001100001", "101100000", "000110001", // 0-4
    "100110000", "001110000", "000100101", "100100100", "001100100", // 5-9
    "100001001", "001001001", "101001000", "000011001", "100011000", // A-E
    "001011000", "000001101", "100001100", "001001100", "000011100", // F-J
    "100000011", "001000011", "101000010", "000010011", "100010010", // K-O
    "001010010", "000000111", "100000110", "001000110", "000010110", // P-T
    "110000001", "011000001", "111000000", "010010001", "110010000", // U-Y
    "011010000", "010000101", "000101010", "010101000", "010010100", // Z - % $ *
};

} // namespace

int tableIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'*') return 39;
    if (u == u'$') return 38;
    if (u == u'%') return 37;
    if (u == u'-') return 36;
    // Digits and capitals are contiguous in UTF-16, so subtraction gives the index: 'C' gives 2 +
    // 10 = 12. Lower case falls through to -1, so callers capitalise first, as layout does.
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'Z') return u - u'A' + 10;
    return -1;
}

QString pattern(int index)
{
    if (index < 0 || index >= 40)
        return {};
    // Table rows alternate bar and space. For a row written "abcdefghi" the result is "acegi"
    // followed by "bdfh", matching the order the header documents.
    const char *s = kSymbolOrder[index];
    QString out(9, QLatin1Char('0'));
    for (int j = 0; j < 5; ++j)
        out[j] = QLatin1Char(s[2 * j]);
    for (int k = 0; k < 4; ++k)
        out[5 + k] = QLatin1Char(s[2 * k + 1]);
    return out;
}

Layout layout(const QString &text)
{
    Layout out;
    // An empty text returns an all-zero Layout with no start or stop stars. Otherwise "ab" becomes
    // "*AB*".
    QString t = text.toUpper();
    if (t.isEmpty())
        return out;
    if (!t.startsWith(QLatin1Char('*')))
        t.prepend(QLatin1Char('*'));
    if (!t.endsWith(QLatin1Char('*')))
        t.append(QLatin1Char('*'));

    int c = 0;
    for (const QChar ch : std::as_const(t)) {
        const QString p = pattern(tableIndex(ch));
        if (p.isEmpty()) {
            out.invalid.append(ch);
            // A skipped character advances c by nothing, not even the gap, so the next valid
            // character follows with no hole.
            continue;
        }
        out.symbolText.append(ch);
        out.glyphs.append({ch, c});
        for (int j = 0; j < 5; ++j) {
            // The cursor c advances by every element but records only bars. For a pattern with
            // three wide elements, one character spans 6 * 10 + 3 * 30 = 150 twips; GapTwips then
            // makes the advance 160.
            const int w = p[j] == QLatin1Char('0') ? NarrowTwips : WideTwips;
            out.bars.append({c, w});
            c += w;
            if (j < 4)
                c += p[5 + j] == QLatin1Char('0') ? NarrowTwips : WideTwips;
        }
        c += GapTwips;
    }
    out.width = c;
    return out;
}

int mmToTwips(double mm)
{
    // 1440 twips per 25.4 mm inch, so 10 mm is 566.93, which rounds to 567 twips.
    return int(std::nearbyint(mm * 1440.0 / 25.4));
}

} // namespace code39

QString reportBarcodeText(const QDate &printDate, const QString &examId)
{
    // Two-digit year and two-digit day of month, then the number with surrounding blanks removed.
    return printDate.toString(QStringLiteral("yydd")) + examId.trimmed();
}

QString code39InvalidCharMessage()
{
    return QStringLiteral("要打印的条形码字符串中包含无效字符！当前版本只支持字符 '0'-'9','A'-'Z','-','%','$'和'*'");
}

int print_code39(QPainter &printer, const QString &text, int x, int y, int height, bool showText)
{
    if (text.isEmpty())
        return 0;
    QPaintDevice *dev = printer.device();
    if (!dev)
        return 0;
    printer.save();
    // All geometry below is in device pixels, so any scaling or translation the caller set would
    // distort it. save/restore puts the caller's transform and font back.
    printer.resetTransform();

    const double dpiX = dev->logicalDpiX();
    const double dpiY = dev->logicalDpiY();
    const auto devX = [dpiX](double twips) { return twips * dpiX / 1440.0; };
    const auto devY = [dpiY](double twips) { return twips * dpiY / 1440.0; };

    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10);
    printer.setFont(font);

    const int X = code39::mmToTwips(x);
    const int Y = code39::mmToTwips(y);
    const int H = code39::mmToTwips(height);
    int B = H;
    const QFontMetricsF fm(font, dev);
    if (showText)
        B = H - int(std::nearbyint(fm.height() * 1440.0 / dpiY));

    const code39::Layout l = code39::layout(text);

    // Elements are whole device pixels, a wide one exactly three narrow ones, so that every
    // element of a kind prints equally wide at any resolution.
    const double top = std::round(devY(Y));
    const double bottom = std::round(devY(Y + B));
    // At 600 dpi a narrow element is 10 * 600 / 1440 = 4.17, so 4 px. unit is then 0.4, a wide
    // element 12 px, and the gap 4 px. Below about 72 dpi, qMax keeps a narrow element at 1 px.
    const double narrow = qMax(1.0, std::round(devX(code39::NarrowTwips)));
    const double unit = narrow / code39::NarrowTwips;   // device pixels per layout twip
    const double origin = std::round(devX(X));
    for (const code39::Bar &b : l.bars)
        printer.fillRect(QRectF(origin + b.left * unit, top, b.width * unit, bottom - top), Qt::black);
    if (showText) {
        printer.setPen(Qt::black);
        for (const code39::Glyph &g : l.glyphs)
            printer.drawText(QPointF(origin + g.left * unit, devY(Y + B) + fm.ascent()), QString(g.ch));
    }
    printer.restore();
    return int(l.invalid.size());
}
