#include "printing/pagerender.h"

#include "model/reportpage.h"

#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace pagerender {

double printerFontSize(double elementPoints, double paperTwips, double divisor)
{
    return paperTwips * elementPoints / divisor;
}

double paperWidthTwips(const QPageLayout &layout)
{
    // In the unit the common sizes are defined in: the size in points is rounded to whole
    // points (A4 595 for 595.3), which put every printed font size off by a few hundredths.
    return layout.fullRect(QPageLayout::Millimeter).width() * 1440.0 / 25.4;
}

namespace {

// Calls draw with the painter set to draw text in font at its exact size: the font it is
// drawn in, the scale the painter was given for it and where the text's top left corner is
// in the painter's coordinates then.
template<typename Draw>
void atExactSize(QPainter &painter, const QFont &font, const QPointF &topLeft, Draw draw)
{
    const QPaintDevice *d = painter.device();
    const bool paper = d && d->devType() == QInternal::Printer;
    const double pixels =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * (d ? d->logicalDpiY() : 96) / 72.0;
    const int whole = qMax(1, qRound(pixels));
    if (!paper || pixels == whole) {
        painter.setFont(font);
        draw(font, 1.0, topLeft);
        return;
    }
    QFont f = font;
    f.setPixelSize(whole);
    const double k = pixels / whole;
    painter.save();
    painter.translate(topLeft);
    painter.scale(k, k);
    painter.setFont(f);
    draw(f, k, QPointF(0, 0));
    painter.restore();
}

} // namespace

void drawText(QPainter &painter, const QFont &font, const QPointF &topLeft, const QString &text)
{
    atExactSize(painter, font, topLeft, [&](const QFont &f, double, const QPointF &at) {
        painter.drawText(QPointF(at.x(), at.y() + QFontMetricsF(f, painter.device()).ascent()), text);
    });
}

void drawText(QPainter &painter, const QFont &font, const QRectF &rect, int flags, const QString &text)
{
    atExactSize(painter, font, rect.topLeft(), [&](const QFont &, double k, const QPointF &at) {
        painter.drawText(QRectF(at, rect.size() / k), flags, text);
    });
}

QStringList pictureLines(const QStringList &displayLines, double boxHeight)
{
    QStringList lines;
    for (QString l : displayLines) {
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
        lines.append(l);
    }
    lines.append(QString());

    const double limit = boxHeight / 16.0;
    QStringList out;
    bool afterPrinted = false;
    for (const QString &l : std::as_const(lines)) {
        if (l.isEmpty() && afterPrinted) {
            afterPrinted = false;
            continue;
        }
        if (!(out.size() < limit))
            break;
        out.append(l);
        afterPrinted = true;
    }
    return out;
}

} // namespace pagerender

using namespace pagerender;

PageSurface::PageSurface(QPainter *painter, bool isPrinter, double paperTwips)
    : m_painter(painter), m_printer(isPrinter), m_paperTwips(paperTwips)
{
    if (QPaintDevice *d = painter->device()) {
        m_scaleW = d->width();
        m_scaleH = d->height();
    }
    font = painter->font();
}

double PageSurface::sx(double pageX) const { return m_scaleW * pageX / PageScaleWidth; }
double PageSurface::sy(double pageY) const { return m_scaleH * pageY / PageScaleHeight; }

double PageSurface::lineHeight() const
{
    // The em height of the font, what the report's 宋体 has always measured as its text
    // height: a printed body line plus its 2.4-point gap then takes the height that the line
    // takes in the report's box, whatever leading the installed font adds.
    const QPaintDevice *d = m_painter->device();
    return font.pointSizeF() * (d ? d->logicalDpiY() : 96) / 72.0;
}

void PageSurface::textOut(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList parts = text.split(breaks);
    m_painter->setFont(font);
    m_painter->setPen(foreColor);
    for (const QString &part : parts) {
        if (!part.isEmpty())
            pagerender::drawText(*m_painter, font, pos, part);
        pos = QPointF(0, pos.y() + lineHeight());
    }
}

QSize PageSurface::pictureSize(const QRectF &rect) const
{
    const QPaintDevice *d = m_painter->device();
    const double dpi = d ? qMax(1, d->logicalDpiX()) : 96.0;
    const double k = qMin(1.0, PictureDpi / dpi);
    return QSize(qMax(1, qRound(rect.width() * k)), qMax(1, qRound(rect.height() * k)));
}

void PageSurface::pictureOut(const QImage &image, const QRectF &rect)
{
    if (image.isNull() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const QSize target = pictureSize(rect);
    m_painter->save();
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (image.width() > target.width() || image.height() > target.height())
        m_painter->drawImage(rect, image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        m_painter->drawImage(rect, image);
    m_painter->restore();
}

void PageSurface::fillTo(const QPointF &corner, const QColor &color)
{
    m_painter->fillRect(QRectF(pos, corner).normalized(), color);
    pos = corner;
}

// ---- Drawers --------------------------------------------------------------------------------

namespace {

void setSize(PageSurface &s, double elementPoints, double divisor)
{
    const double pt = s.isPrinter() ? printerFontSize(elementPoints, s.paperWidthTwips(), divisor) : elementPoints;
    s.font.setPointSizeF(qMax(0.5, pt));
}

QImage pictureOf(const PagePicture &picture)
{
    return picture.picture.isNull() ? QImage() : picture.picture.toImage();
}

} // namespace

QImage read_picture_file(const QString &file, const QSize &size)
{
    QImageReader reader(file);
    reader.setAutoTransform(false);
    const QSize full = reader.size();
    if (full.isValid() && size.width() >= 1 && size.height() >= 1
        && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.boundedTo(size));
    return reader.read();
}

QRectF element_rect(const PageSurface &s, const QRect &e)
{
    return QRectF(s.sx(e.x()), s.sy(e.y()), s.sx(e.width()), s.sy(e.height()));
}

void draw_caption_control(PageSurface &s, const PageText &c)
{
    s.pos = QPointF(s.sx(c.rect.x()), s.sy(c.rect.y()));
    const QFont &f = c.font;
    setSize(s, fontPoints(f), CaptionDivisor);
    s.font.setStrikeOut(f.strikeOut());
    s.font.setUnderline(f.underline());
    s.font.setItalic(f.italic());
    s.font.setBold(f.bold());
    s.font.setFamily(f.family());
    s.foreColor = c.color;
    s.textOut(c.text);
}

void draw_hint_label(PageSurface &s, const PageText &label)
{
    const double w = s.sx(label.rect.width());
    const double h = s.sy(label.rect.height());
    const QPointF at(s.sx(label.rect.x() + 5), s.sy(label.rect.y() + 3));
    s.pos = at;
    const QFont &f = label.font;
    s.font.setPointSizeF(fontPoints(f));
    s.font.setFamily(f.family());
    s.fillTo(at + QPointF(w, h), label.background);
    s.pos = at;
    s.foreColor = label.color;
    if (s.isPrinter())
        setSize(s, fontPoints(f), BoxDivisor);
    s.textOut(label.text);
}

void draw_text_control(PageSurface &s, const PageText &box)
{
    s.pos = QPointF(s.sx(box.rect.x() + 8), s.sy(box.rect.y() + 3));
    const QFont &f = box.font;
    // A value wider than its box is set smaller, as the page on screen shows it, and what
    // even the least size cannot hold is cut at the box's edge: it never runs over a caption.
    setSize(s, fittedValuePoints(box.text, f, fontPoints(f), box.rect.width()), BoxDivisor);
    s.font.setFamily(f.family());
    s.foreColor = box.color;
    QPainter &p = *s.painter();
    p.save();
    const QRectF r = element_rect(s, box.rect);
    p.setClipRect(QRectF(r.left(), 0, r.width(), s.sy(PageScaleHeight)), Qt::IntersectClip);
    s.textOut(box.text);
    p.restore();
}

void draw_picture_control(PageSurface &s, const PagePicture &picture, const QString &fullFile, const QImage &preread)
{
    const QRectF r = element_rect(s, picture.rect);
    QImage img = preread;
    if (img.isNull() && !fullFile.isEmpty())
        img = read_picture_file(fullFile, s.pictureSize(r));
    if (img.isNull())
        img = pictureOf(picture);
    if (img.isNull())
        return;
    s.pictureOut(img, r);
}

void draw_hint_picture(PageSurface &s, const PagePicture &hint)
{
    const QRectF r = element_rect(s, hint.rect);
    QImage img = pictureOf(hint);
    if (img.isNull()) {
        // A picture box with nothing drawn on it still paints its background.
        img = QImage(qMax(1, hint.rect.width()), qMax(1, hint.rect.height()), QImage::Format_RGB32);
        img.fill(Qt::white);
    }
    s.pictureOut(img, r);
}

void draw_rich_text(PageSurface &s, const PageBody &box)
{
    if (s.isPrinter())
        ptnew(s, box);
    else
        pt1(s, box);
}

void ptnew(PageSurface &s, const PageBody &box)
{
    const QString &text = box.text;
    if (text.isEmpty())
        return;
    s.pos.setY(s.sy(box.rect.y()));
    s.font.setFamily(box.fontName);
    s.foreColor = box.color;
    s.font.setBold(false);
    s.font.setPointSizeF(qMax(0.5, printerFontSize(box.fontSize, s.paperWidthTwips(), BoxDivisor)));
    const double lineSize = s.font.pointSizeF();

    const int L = int(text.size());
    const double left = s.sx(box.rect.x());
    int n = 0;
    QString t;
    int prevLine = 0;
    for (int p = 0; p <= L; ++p) {
        // The LF of a CR LF pair belongs to the line that its CR ends.
        const bool lf = p > 0 && p < L && text.at(p) == QLatin1Char('\n') && text.at(p - 1) == QLatin1Char('\r');
        const int line = p >= L ? -1 : lf ? prevLine : box.lineOfChar.value(p);
        prevLine = line;
        if (p == L || line == n + 1) {
            // The CR LF that ends a paragraph ends its last line and nothing more: printed as
            // a further line break it would space paragraphs apart that the box shows together.
            if (t.endsWith(QLatin1String("\r\n")))
                t.chop(2);
            s.pos.setX(left);
            s.textOut(t);
            s.font.setPointSizeF(PrinterLineGapPoints);
            s.pos.setX(left);
            s.textOut(QStringLiteral(" "));
            s.font.setPointSizeF(lineSize);
            t = p < L ? QString(text.at(p)) : QString();
            ++n;
        } else {
            t.append(text.at(p));
        }
    }
}

void pt1(PageSurface &s, const PageBody &box)
{
    if (box.text.isEmpty())
        return;
    QStringList display = box.lines;
    display.append(QString());   // the line past the last, as the box gives it

    s.pos.setY(s.sy(box.rect.y()));
    s.font.setPointSizeF(qMax(0.5, box.fontSize));
    s.font.setFamily(box.fontName);
    s.foreColor = box.color;

    const double top = s.pos.y();
    int k = 0;
    for (const QString &line : pictureLines(display, box.rect.height())) {
        s.pos = QPointF(s.sx(box.rect.x()), top + s.sy(PictureLinePitch) * k++);
        s.font.setPointSizeF(PictureTextPoints);
        s.textOut(line);
    }
}
