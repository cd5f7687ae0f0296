#pragma once
// A report page as printing draws it: every element of the 753 × 1097 design page with its
// place, font, colour, text or picture and whether it is shown, in the order the elements
// are drawn, and what the printout needs besides (examination number, folders, layout).
// The report window describes the page it shows; a stored report is described from its
// files. Printing draws from the description only, so it never needs a window.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QDate;

// A caption, a one-line box, a record caption or value, an annotation label, the footer.
struct PageText {
    QRect rect;              // design-page pixels (an annotation label: on the page, not in its picture)
    QString text;
    QFont font;
    QColor color;            // the text
    QColor background;       // annotation labels: the box under the text
    bool visible = false;
};

// A picture slot, a rule or signature line, the logo, the annotation picture.
struct PagePicture {
    QRect rect;
    QString file;            // the still (slots) or line picture (lines) the element names, as stored
    QPixmap picture;         // what the element shows; printed when the file cannot be read
    bool visible = false;
};

// A rich-text body with the lines it shows at its width.
struct PageBody {
    QRect rect;
    bool visible = false;
    QString text;            // paragraphs joined by CR LF
    double points = 12;      // the box's font size (the first body's overflow rule)
    // The font the body prints in: that of its selection (its caret when nothing is selected).
    QString fontName;
    double fontSize = 12;
    QColor color = Qt::black;
    QStringList lines;       // display lines, one more (empty) past the last
    QVector<int> lineOfChar; // display line of each character of text
};

struct ReportPage {
    QVector<PageText> labels;         // captions
    QVector<PageText> dans;           // one-line boxes
    QVector<PageBody> bodies;
    QVector<PagePicture> stills;      // picture slots
    QVector<PagePicture> lines;       // rules and signatures
    QVector<PageText> fieldCaptions;  // "<column>："
    QVector<PageText> fieldValues;    // their value boxes, same index
    PagePicture logo;
    PagePicture hint;                 // annotation picture
    QVector<PageText> hintLabels;
    PageText footer;

    QString windowTag;       // the report window described ("" for a stored report)
    QString examId;          // in the barcode and the name of a PDF
    QString imageDir;        // the folder of the stills the slots name
    QString layoutPath;      // the layout whose [打印分页] places the second page
    QString templ;           // the template the bodies are named after
    // A saved report printed from its files: the printer's own paper, stills before lines,
    // no footer, the barcode 10 mm above the bottom instead of 20.
    bool storedReport = false;
};

// The size in points a one-line value (a one-line box, a record value) is shown and printed
// in: points, its font's own, or smaller where text at that size is wider than its box (less
// kValueMargin), so that it never runs over the caption beside it; never below kLeastValuePoints,
// where a value still too wide is cut at its box's right edge. Measured on the design page.
// A font's size in points (a pixel size on the design page's 96 to the inch; 9 when unset).
double fontPoints(const QFont &f);
constexpr int kValueMargin = 10;          // the printed text starts 8 in; 2 keep it off the edge
constexpr double kLeastValuePoints = 5.0;
double fittedValuePoints(const QString &text, const QFont &font, double points, int boxWidth);

// The date of printing put into the record values captioned "报告时间：" when the station
// takes the report time as the time of printing; the indexes of fieldValues changed.
QVector<int> stampPrintDate(ReportPage *page, const QDate &day);
