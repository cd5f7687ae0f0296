#pragma once
// Code 39 barcode of a printed report, and the text it carries.
//
// The report barcode reads "YYDD" (two-digit year, two-digit day of the month of printing)
// followed by the examination number; the quick-search pane drops the first four characters
// of a scanned code and opens the examination of the number that remains.
//
// Element widths are those of standard Code 39 (narrow bar and space 10 twips, wide bar and
// space 30 twips, 10 twips between characters), so that common scanners and decoders read the
// symbol at every printer resolution.
#include <QChar>
#include <QDate>
#include <QString>
#include <QVector>

class QPainter;

namespace code39 {

constexpr int NarrowTwips = 10;
constexpr int WideTwips = 30;
constexpr int GapTwips = 10;

// Index of a character in the pattern table: "0"-"9" 0-9, "A"-"Z" 10-35, "-" 36, "%" 37,
// "$" 38, "*" 39; -1 for any other character.
int tableIndex(QChar c);
// Nine characters "0"/"1": the five bars left to right, then the four spaces between them
// ("1" wide). Empty for an index outside 0..39.
QString pattern(int index);

struct Bar {
    int left = 0;    // twips from the left edge of the symbol
    int width = 0;   // twips
};
struct Glyph {
    QChar ch;
    int left = 0;    // twips: the left edge of the character's own bars
};
struct Layout {
    QString symbolText;      // capitals, with the "*" start and stop characters
    QVector<Bar> bars;
    QVector<Glyph> glyphs;   // one per encoded character, stars included
    QString invalid;         // characters that have no pattern, in text order
    int width = 0;           // twips, the gap after the last character included
};

// Capitalises the text, adds a missing "*" before and after it and lays out its bars.
// A character without a pattern is left out of the symbol (no bars, no text).
Layout layout(const QString &text);

// Rounds a millimetre value to whole twips, halves to the even neighbour.
int mmToTwips(double mm);

} // namespace code39

// "YYDD" of the date followed by the examination number.
QString reportBarcodeText(const QDate &printDate, const QString &examId);

// The message shown once for every character of a barcode text that Code 39 cannot carry.
QString code39InvalidCharMessage();

// Draws the barcode with its text line on the page the painter is drawing. x, y and height
// are millimetres from the top left corner of the painter's device (the printable area of a
// printer page); height covers the bars and, with showText, the text line under them.
// An empty text draws nothing. The painter's state is given back as it was. Returns how many
// characters were left out (the caller shows code39InvalidCharMessage() once for each).
int print_code39(QPainter &printer, const QString &text, int x, int y, int height, bool showText);
