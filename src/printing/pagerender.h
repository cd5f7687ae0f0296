#pragma once
// Redrawing a report page element by element onto a printer page or an off-screen picture.
//
// Page elements are placed in pixels of the 753 × 1097 design page; each axis is stretched
// onto the whole drawing area on its own. The surface keeps a current position, font and
// text colour between drawers, as the printer object always did: a drawer that does not set
// an attribute leaves what the element drawn before it set (a one-line box drawn right after
// a bold caption prints bold). Callers choose the elements, their order and visibility.
#include <QColor>
#include <QRect>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QPageLayout;
class QPainter;
struct PageBody;
struct PagePicture;
struct PageText;

namespace pagerender {
constexpr double PageScaleWidth = 753.0;
constexpr double PageScaleHeight = 1097.0;
// Divisors of the printer font rule: paper width in twips × size / divisor.
constexpr double CaptionDivisor = 10290.0;
constexpr double BoxDivisor = 11904.0;
// The gap printed after every rich-text line on paper.
constexpr double PrinterLineGapPoints = 2.4;
// Every rich-text line on the off-screen picture.
constexpr double PictureTextPoints = 10.0;
// The resolution pictures are printed at, at most: more is not seen on paper but fills the
// spool file and the PDF.
constexpr double PictureDpi = 300.0;
// Page pixels from one rich-text line on the picture to the next: a box holds Height / 16
// lines there, and the pitch leaves room between lines that the em height alone does not.
constexpr double PictureLinePitch = 16.0;

// Size in points of an element's text on a printer whose paper is paperTwips wide.
double printerFontSize(double elementPoints, double paperTwips, double divisor);
// The width of the paper laid out, in twips, as exact as its size is defined (A4: 11905.5).
double paperWidthTwips(const QPageLayout &layout);

// Writes text in font with its top left corner at topLeft (the baseline one ascent below).
// On paper the text has the font's exact size: a font is set in whole device pixels (steps of
// 0.06 point at 1200 dpi), so there the text is set in the whole size nearest its own and the
// painter scaled for the text alone by what is left. On a screen or a picture it is drawn as
// the font sets it, in whole pixels, as sharp as they show it.
void drawText(QPainter &painter, const QFont &font, const QPointF &topLeft, const QString &text);
// The same for a text laid out in a rectangle as QPainter::drawText lays it out with flags.
void drawText(QPainter &painter, const QFont &font, const QRectF &rect, int flags, const QString &text);

// Which lines of a body the off-screen picture prints: the display lines (the line after the
// last one included, empty) with trailing blanks removed, then one more empty line; an empty
// line right after a printed line is passed over; printing stops before the line that would
// exceed boxHeight / 16 lines.
QStringList pictureLines(const QStringList &displayLines, double boxHeight);
} // namespace pagerender

// The output surface: a painter on a printer page (isPrinter) or on a picture.
class PageSurface {
public:
    // scale width and height are the painter device's extent in its own pixels; paperTwips is
    // the paper width of a printer (unused for a picture).
    PageSurface(QPainter *painter, bool isPrinter, double paperTwips = 0);

    QPainter *painter() const { return m_painter; }
    bool isPrinter() const { return m_printer; }
    double scaleWidth() const { return m_scaleW; }
    double scaleHeight() const { return m_scaleH; }
    double paperWidthTwips() const { return m_paperTwips; }

    double sx(double pageX) const;
    double sy(double pageY) const;

    QPointF pos;          // current position, surface pixels
    QFont font;           // current font
    QColor foreColor = Qt::black;

    // Writes text with its top left corner at the current position; then, and at each line
    // break inside the text, X returns to the left edge and Y moves down one line.
    void textOut(const QString &text);
    // Draws a picture stretched into a rectangle of surface pixels; a picture with more pixels
    // than pictureSize(rect) is first scaled down to that, so that a page printed at a high
    // resolution (or into a PDF) carries no more than a 300 dpi picture.
    void pictureOut(const QImage &image, const QRectF &rect);
    // The pixels a picture needs for a rectangle of surface pixels: the rectangle at 300 dots
    // per inch, or at the surface's resolution when that is lower.
    QSize pictureSize(const QRectF &rect) const;
    // Fills from the current position to corner (surface pixels) and moves there.
    void fillTo(const QPointF &corner, const QColor &color);
    // The line height of the current font on this surface.
    double lineHeight() const;

private:
    QPainter *m_painter;
    bool m_printer;
    double m_scaleW = 0, m_scaleH = 0, m_paperTwips = 0;
};

// ---- Drawers --------------------------------------------------------------------------------
// Each draws one element of a page description as the design page holds it; none tests
// visibility.

void draw_caption_control(PageSurface &s, const PageText &caption);
// An annotation label (its rect on the page): its box filled, then its text.
void draw_hint_label(PageSurface &s, const PageText &label);
void draw_text_control(PageSurface &s, const PageText &box);
// The picture of a picture element. fullFile, when it names a readable picture, is drawn in
// place of the element's own (possibly reduced) copy; preread, when not null, is that file's
// picture read beforehand by read_picture_file.
void draw_picture_control(PageSurface &s, const PagePicture &picture, const QString &fullFile = QString(),
                          const QImage &preread = QImage());
// The rectangle of a page element on the surface, in surface pixels.
QRectF element_rect(const PageSurface &s, const QRect &element);
// A picture file decoded no larger than size (a JPEG decoder then scales while it decodes).
// Touches nothing shared: printing reads the stills of a page on workers at the same time.
QImage read_picture_file(const QString &file, const QSize &size);
void draw_hint_picture(PageSurface &s, const PagePicture &hint);
// ptnew on a printer surface, pt1 on a picture.
void draw_rich_text(PageSurface &s, const PageBody &box);
void ptnew(PageSurface &s, const PageBody &box);
void pt1(PageSurface &s, const PageBody &box);
