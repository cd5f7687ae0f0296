/*
 * Builds the report page that is drawn and printed from a parsed layout, and turns a live page
 * back into layout keys for saving. freshPageDesign gives the defaults every element starts from.
 * buildReportPage, through layOutPage, lays out each kind of element from its keys; later elements
 * of a kind start as a copy of the first one, and bodies are filled by a callback. layOutLivePage
 * writes every computed place back into the layout. liveReportPage refills that page from an
 * ExamDocument, and liveSavedLayout and liveSavedFiles convert the page back into a layout and the
 * body files that are written.
 */
#include "model/pagebuild.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/bounded.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/textlines.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>
#include <functional>

namespace {

// Rounds to the nearest pixel, halves away from zero: 12.5 gives 13 and -0.5 gives -1.
int px(double v) { return int(std::lround(v)); }

QString strip(QString s)
{
    // Picture references may be written with backslashes; "sub\a.bmp" becomes "sub/a.bmp" before
    // it is joined onto a folder path.
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// Font of an element from its keys. A key that is absent keeps what the element had; a size
// of -1 or less and a name of "-1" are refused the same way.
QFont fontFrom(QFont f, const LayoutFont &lf)
{
    // A blank name or "-1" keeps the family the element started with.
    if (!isMinusOne(lf.name) && !lf.name.trimmed().isEmpty())
        f.setFamily(lf.name.trimmed());
    // layoutBool gives nothing for an absent or unreadable key, and the start font's setting then
    // stays.
    if (const auto b = layoutBool(lf.italic)) f.setItalic(*b);
    if (const auto s = layoutNumber(lf.size); s && *s > 0) f.setPointSizeF(*s);
    if (const auto b = layoutBool(lf.strike)) f.setStrikeOut(*b);
    if (const auto b = layoutBool(lf.bold)) f.setBold(*b);
    if (const auto b = layoutBool(lf.underline)) f.setUnderline(*b);
    return f;
}

void colorFrom(QColor *c, const QString &raw)
{
    // A colour key that does not parse leaves *c unchanged, so the element keeps the colour it was
    // copied from.
    if (const auto v = layoutColor(raw))
        *c = *v;
}

// A caption, an annotation label or a record caption: text, place, font, colour; as wide and
// high as its text.
void applyText(PageText *t, const LayoutElement &e)
{
    // The NAME key is the shown text; a TOP or LEFT key that does not parse keeps the coordinate
    // of the element this one was copied from.
    t->text = layoutText(e.name);
    int x = t->rect.x(), y = t->rect.y();
    if (const auto v = layoutNumber(layoutText(e.top))) y = px(*v);
    if (const auto v = layoutNumber(layoutText(e.left))) x = px(*v);
    t->font = fontFrom(t->font, e.font);
    colorFrom(&t->color, e.font.color);
    // The font is applied before this measurement so that the rectangle fits the text in its final
    // font.
    t->rect = QRect(QPoint(x, y), captionSize(t->font, t->text));
    t->visible = true;
}

// A box, a body: place from LEFT/TOP, size from WIDTH/HEIGHT unless -1.
QRect boxRect(QRect r, const LayoutElement &e)
{
    int x = r.x(), y = r.y();
    if (const auto v = layoutNumber(layoutText(e.top))) y = px(*v);
    if (const auto v = layoutNumber(layoutText(e.left))) x = px(*v);
    int w = r.width(), h = r.height();
    // WIDTH or HEIGHT of "-1", unreadable or negative keeps the start size; 0 is accepted, and
    // "250.4" gives 250.
    if (!isMinusOne(e.width))
        if (const auto v = layoutNumber(e.width); v && *v >= 0) w = px(*v);
    if (!isMinusOne(e.height))
        if (const auto v = layoutNumber(e.height); v && *v >= 0) h = px(*v);
    return QRect(x, y, w, h);
}

// Like boxRect but with the four keys passed one by one and no "-1" test; a negative width or
// height still fails the >= 0 check and keeps the start size.
QRect pictureRect(QRect r, const QString &l, const QString &t, const QString &wd, const QString &h)
{
    int x = r.x(), y = r.y();
    if (const auto v = layoutNumber(layoutText(l))) x = px(*v);
    if (const auto v = layoutNumber(layoutText(t))) y = px(*v);
    int width = r.width(), height = r.height();
    if (const auto v = layoutNumber(wd); v && *v >= 0) width = px(*v);
    if (const auto v = layoutNumber(h); v && *v >= 0) height = px(*v);
    return QRect(x, y, width, height);
}

// Gives a null pixmap for a missing or unreadable file; callers test isNull() to tell whether it
// could be shown.
QPixmap pictureFile(const QString &file)
{
    QPixmap pm;
    if (QFileInfo::exists(file))
        pm.load(file);
    return pm;
}

// The box wraps 30 pixels short of its right edge, as it was laid out.
int wrapWidth(const QRect &rect) { return rect.width() - 30 > 0 ? rect.width() - 30 : qMax(1, rect.width()); }

// A body as its box holds it: its bytes (when there are any) read into a document in the box's
// font, laid out at the box's wrap width; the font of its caret at the start.
PageBody describeBody(const QRect &rect, const QFont &font, const QColor &color, const QByteArray &data, int wrap)
{
    // The document is local: only the derived text, lines and caret font leave this function.
    QTextDocument doc;
    textlines::prepareBoxDocument(&doc, font);
    // A null array (no stored file, or a template) leaves the document empty; an empty but
    // non-null array is still read.
    if (!data.isNull())
        readBodyBytes(data, &doc);
    // Layout must run at the wrap width before lines and the line of every character are taken
    // from it.
    textlines::layOut(&doc, wrap);

    PageBody b;
    b.rect = rect;
    b.visible = true;
    b.text = textlines::controlText(&doc);
    // points is the box's own size, kept apart from the caret's size below, which comes from the
    // body's content.
    b.points = font.pointSizeF();
    const QTextCharFormat caret = QTextCursor(&doc).charFormat();
    // The format at position 0, filled in from the document default, is what new typing would
    // take; an empty family or a size of 0 or less falls back to the box font.
    const QFont shown = caret.font().resolve(doc.defaultFont());
    b.fontName = shown.family().isEmpty() ? font.family() : shown.family();
    b.fontSize = shown.pointSizeF() > 0 ? shown.pointSizeF() : font.pointSizeF();
    // Only an explicit foreground colour at the caret overrides the box colour.
    b.color = caret.hasProperty(QTextFormat::ForegroundBrush) ? caret.foreground().color() : color;
    b.lines = textlines::allLines(&doc);
    // One entry per character of text, so it must be taken after text is set.
    b.lineOfChar = textlines::lineOfEveryChar(&doc, int(b.text.size()));
    return b;
}

} // namespace

// Gives a null array when there is no body file, it cannot be opened or reading fails, so
// describeBody leaves that body empty.
QByteArray storedBodyBytes(const QString &examDir, const QString &templ, int index)
{
    const QString file = existingBodyFile(examDir, templ, index);
    if (file.isEmpty())
        return QByteArray();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QByteArray();
    // An existing empty file gives "" instead of a null array, so it still counts as a stored
    // body.
    return data.isNull() ? QByteArray("") : data;
}

// RTF is tried first; only bytes readRtf refuses are shown as GBK plain text.
void readBodyBytes(const QByteArray &data, QTextDocument *doc)
{
    if (readRtf(data, doc))
        return;
    QString text = fromGbk(data);
    // CRLF is replaced before lone CR, otherwise "a\r\nb" would become two line breaks;
    // "a\r\nb\rc" ends as "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc->setPlainText(text);
}

QSize captionSize(const QFont &font, const QString &text)
{
    // The size depends only on font and text: tabs are expanded and each line break adds a line of
    // height.
    const QFontMetrics fm(font);
    // As a label measures its plain text (top-aligned: a centred text rounds its height differently).
    return fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, text).size();
}

// The first body's point size from the set file's 诊断框字体 key; "-1", no bounded value or a size of 0
// or less gives 12.0.
double firstBodyPoints()
{
    const QString file = setIniPath();
    const QString size = ini_read(QStringLiteral("诊断框字体"), QStringLiteral("value"), file);
    const auto pt = size == QLatin1String("-1") ? std::nullopt : boundedNumber(layoutNumber(size), bounds::kFontPoints, file);
    return pt && *pt > 0 ? *pt : 12.0;
}

PageDesign freshPageDesign()
{
    const QFont app = QGuiApplication::font();
    const QPalette pal = QGuiApplication::palette();
    // 宋体 is filled in from the application font for anything it leaves unset, then given 10.5
    // points.
    QFont base105 = QFont(QStringLiteral("宋体"), 10).resolve(app);
    base105.setPointSizeF(10.5);
    // Every text element starts hidden at (0,0), 100 by 30, in the window text colour; the layout
    // keys move and show it.
    const PageText text{QRect(0, 0, 100, 30), QString(), base105, pal.color(QPalette::WindowText), QColor(), false};
    PageText box = text;
    // Value boxes copy the caption default but use the palette's text colour instead of its window
    // text colour.
    box.color = pal.color(QPalette::Text);

    PageDesign d;
    d.label = text;
    d.fieldCaption = text;
    d.dan = box;
    d.dan.rect = QRect(0, 0, 100, 21);
    d.fieldValue = box;
    d.fieldValue.rect = QRect(0, 0, 100, 20);
    d.body = QRect(0, 0, 300, 100);
    d.still = QRect(0, 0, 320, 240);
    d.line = QRect(0, 0, 100, 2);
    // The logo and the annotation diagram start hidden with no picture; placeLogoAndHint shows
    // them when the layout does.
    d.logo = {QRect(0, 0, 64, 64), QString(), QPixmap(), false};
    d.hint = {QRect(0, 0, 140, 140), QString(), QPixmap(), false};

    // The first body's size is the template panel's setting.
    d.bodyFont = app;
    d.bodyFont.setPointSizeF(firstBodyPoints());
    d.bodyColor = pal.color(QPalette::Text);

    QFont noteFont = QFont(QStringLiteral("宋体")).resolve(app);
    noteFont.setPointSizeF(10.5);
    noteFont.setBold(true);
    const QString note = QStringLiteral("标注");
    // The annotation label's default is sized to its own default text "标注".
    d.hintLabel = {QRect(QPoint(0, 0), captionSize(noteFont, note)), note, noteFont, QColor(0xFF, 0xFF, 0),
                   QColor(0, 0, 0xFF), false};

    // The footer: set_info/cp.txt, at the foot of every page.
    d.footer = text;
    // The footer uses the plain application font and is visible even when cp.txt cannot be read;
    // its text then stays empty.
    d.footer.font = app;
    d.footer.rect = QRect(40, 1060, 100, 30);
    d.footer.visible = true;
    const QString footer = appPath(QStringLiteral("set_info/cp.txt"));
    QFile f(footer);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        QTextDocument doc;
        // cp.txt may be RTF or GBK plain text; only CRLF is turned into a line break here.
        if (!readRtf(data, &doc))
            doc.setPlainText(fromGbk(data).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        d.footer.text = textlines::controlText(&doc);
        // The footer's rectangle is resized to fit its text, keeping its place at (40,1060).
        d.footer.rect.setSize(captionSize(d.footer.font, d.footer.text));
    }
    return d;
}

namespace {

// Elements after the first start from the first one as the layout left it.
template <typename T>
T startFrom(const QVector<T> &all, const T &first)
{
    // Because the first element already holds its own keys, a second label without a FONTSIZE key
    // takes the first label's size, not the design's.
    return all.isEmpty() ? first : all.first();
}

// Labels are sized to their text; boxes (dan) take their size from WIDTH and HEIGHT through
// boxRect.
void addTexts(ReportPage &page, const ReportLayout &l, const PageDesign &d)
{
    for (const LayoutElement &e : l.label) {
        PageText t = startFrom(page.labels, d.label);
        applyText(&t, e);
        page.labels.append(t);
    }
    for (const LayoutElement &e : l.dan) {
        PageText t = startFrom(page.dans, d.dan);
        t.text = layoutText(e.name);
        t.font = fontFrom(t.font, e.font);
        colorFrom(&t.color, e.font.color);
        t.rect = boxRect(t.rect, e);
        t.visible = true;
        page.dans.append(t);
    }
}

// Body i in its place: what fills it.
using BodyFill = std::function<PageBody(int i, const QRect &rect)>;

// Body i is filled with index i in layout order, the same numbering liveSavedFiles uses for body
// files.
void addBodies(ReportPage &page, const ReportLayout &l, const PageDesign &d, const BodyFill &fill)
{
    for (int i = 0; i < l.text.size(); ++i) {
        // The first body starts from the design's rectangle and every later one from the first
        // body's.
        const QRect r = boxRect(page.bodies.isEmpty() ? d.body : page.bodies.first().rect, l.text[i]);
        page.bodies.append(fill(i, r));
    }
}

void addPictures(ReportPage &page, const ReportLayout &l, const PageSource &src, const PageDesign &d,
                 const QString &appDir)
{
    // Stills are only loaded when the image folder exists as a directory.
    const bool imageDir = !src.imageDir.isEmpty() && QFileInfo(src.imageDir).isDir();
    for (const LayoutElement &e : l.image) {
        PagePicture p;
        p.rect = pictureRect(page.stills.isEmpty() ? d.still : page.stills.first().rect, e.left, e.top, e.width, e.height);
        p.visible = true;
        // Only an opened report loads its stills from its image folder; a template's stills stay
        // empty at their place.
        if (src.opened && imageDir && !isMinusOne(e.picture) && !e.picture.isEmpty()) {
            p.picture = pictureFile(src.examDir + QStringLiteral("image/") + strip(e.picture));
            // The reference is kept only when the picture loaded, so a still that cannot be read
            // is saved back without a file.
            if (!p.picture.isNull())
                p.file = e.picture;
        }
        page.stills.append(p);
    }
    for (const LayoutElement &e : l.line) {
        PagePicture p;
        p.rect = pictureRect(page.lines.isEmpty() ? d.line : page.lines.first().rect, e.left, e.top, e.width, e.height);
        p.visible = true;
        if (!isMinusOne(e.picture) && !e.picture.isEmpty()) {
            // Line pictures come from the application's line folder, for templates and opened
            // reports alike.
            p.picture = pictureFile(appDir + QStringLiteral("line/") + strip(e.picture));
            // A picture that cannot be shown keeps its reference.
            p.file = e.picture;
        }
        page.lines.append(p);
    }
}

// A record field's value box takes the layout's value font over the design's.
void applyValueFont(PageText *val, const LayoutFont &f)
{
    // Only size, name, bold, underline and colour are taken; "-1" or an unreadable key keeps the
    // value box's setting.
    if (!isMinusOne(f.size))
        if (const auto v = layoutNumber(f.size); v && *v > 0) val->font.setPointSizeF(*v);
    if (!isMinusOne(f.name) && !f.name.trimmed().isEmpty())
        val->font.setFamily(f.name.trimmed());
    if (!isMinusOne(f.bold))
        if (const auto b = layoutBool(f.bold)) val->font.setBold(*b);
    if (!isMinusOne(f.underline))
        if (const auto b = layoutBool(f.underline)) val->font.setUnderline(*b);
    colorFrom(&val->color, f.color);
}

// Each field adds one caption and one value box, so both lists stay the same length as the
// layout's field list.
void addFields(ReportPage &page, const ReportLayout &l, const PageDesign &d)
{
    for (const LayoutElement &e : l.field) {
        PageText cap = startFrom(page.fieldCaptions, d.fieldCaption);
        PageText val = startFrom(page.fieldValues, d.fieldValue);
        // A later value box copies the first one's rectangle and font but not its text.
        if (!page.fieldValues.isEmpty())
            val.text.clear();
        applyText(&cap, e);
        // With a WIDTH key the caption gets "：" and the value box fills the rest: WIDTH 200 with a
        // 60-pixel caption at (100,50) gives a value box at (160,48), 140 wide; any remainder of
        // 10 or less gives 10.
        if (!isMinusOne(e.width)) {
            cap.text = layoutText(e.name) + QStringLiteral("：");
            cap.rect.setSize(captionSize(cap.font, cap.text));
            const int w = px(layoutNumber(e.width).value_or(0)) - cap.rect.width();
            val.rect = QRect(cap.rect.x() + cap.rect.width(), cap.rect.y() - 2, w - 1 < 10 ? 10 : w, val.rect.height());
        }
        applyValueFont(&val, e.valueFont);
        val.visible = true;
        // A stored field value replaces the text; liveReportPage can replace it again from the
        // document.
        if (!isMinusOne(e.fieldValue))
            val.text = e.fieldValue;
        page.fieldCaptions.append(cap);
        page.fieldValues.append(val);
    }
}

// The annotation diagram drawn on white at the size of its place.
QPixmap hintDiagram(const QString &file, const QSize &size)
{
    // Missing or unreadable files give a null pixmap; the diagram is stretched to fill size
    // without keeping its proportions.
    QImage diagram;
    if (!QFileInfo::exists(file) || !diagram.load(file))
        return QPixmap();
    QPixmap canvas(size);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRect(QPoint(0, 0), size), diagram);
    // The painter must end before the canvas is returned.
    painter.end();
    return canvas;
}

void placeLogoAndHint(ReportPage &page, const ReportLayout &l, const PageSource &src, const PageDesign &d,
                      const QString &appDir)
{
    // A missing visible key counts as shown; a present one shows only when it reads as true.
    const auto shown = [](const QString &raw) { return raw.isNull() || layoutBool(raw).value_or(false); };
    if (shown(l.ico.visible)) {
        page.logo.rect = pictureRect(page.logo.rect, l.ico.left, l.ico.top, l.ico.width, l.ico.height);
        page.logo.visible = true;
    }
    if (shown(l.hint.visible)) {
        page.hint.rect = pictureRect(page.hint.rect, l.hint.left, l.hint.top, l.hint.width, l.hint.height);
        page.hint.visible = true;
        // The picture is cleared first so that a diagram that cannot be loaded leaves no earlier
        // picture.
        page.hint.picture = QPixmap();
        const QString pic = l.hint.picture;
        if (!isMinusOne(pic) && !pic.isEmpty()) {
            page.hint.picture = hintDiagram(appDir + QStringLiteral("hint/") + strip(pic), page.hint.rect.size());
            // A diagram that cannot be shown keeps its reference.
            page.hint.file = pic;
        }
    }
    for (const LayoutElement &e : l.lbHint) {
        PageText t = startFrom(page.hintLabels, d.hintLabel);
        applyText(&t, e);
        page.hintLabels.append(t);
    }
    // Annotation labels sit in their picture: on the page they are moved with it.
    for (PageText &t : page.hintLabels)
        t.rect.translate(page.hint.rect.topLeft());
}

// The page of a layout with its bodies filled by fill.
ReportPage layOutPage(const ReportLayout &l, const PageSource &src, const PageDesign &d, const QString &appDir,
                      const BodyFill &fill)
{
    // Logo and diagram start from the design's single elements; the other kinds start from empty
    // lists that the add functions fill.
    ReportPage page;
    page.layoutPath = src.layoutPath;
    page.imageDir = src.imageDir;
    page.templ = src.templ;
    page.footer = d.footer;
    page.logo = d.logo;
    page.hint = d.hint;
    addTexts(page, l, d);
    addBodies(page, l, d, fill);
    addPictures(page, l, src, d, appDir);
    addFields(page, l, d);
    placeLogoAndHint(page, l, src, d, appDir);
    return page;
}

} // namespace

// Bodies are read from their files only when src.opened is set, and each wraps at its box's wrap
// width.
ReportPage buildReportPage(const ReportLayout &l, const PageSource &src, const PageDesign &d, const QString &appDir)
{
    // An opened report's bodies are its files; a template's are empty.
    return layOutPage(l, src, d, appDir, [&](int i, const QRect &r) {
        const QByteArray data = src.opened ? storedBodyBytes(src.examDir, src.templ, i) : QByteArray();
        return describeBody(r, d.bodyFont, d.bodyColor, data, wrapWidth(r));
    });
}

// printOnly keeps readLiveLayout from resetting phrase tags or writing in the hospital name, and
// keeps liveReportPage from replacing record values.
PageSource storedPageSource(const QString &layoutPath, const QString &examDir, const QString &templ)
{
    PageSource src;
    src.layoutPath = layoutPath;
    src.opened = true;
    src.examDir = examDir;
    src.imageDir = examDir + QStringLiteral("image/");
    src.templ = templ;
    src.printOnly = true;
    return src;
}

// Fails only when the layout file is missing; bodies or stills that cannot be read just stay
// empty.
bool loadStoredPage(const QString &layoutPath, const QString &examDir, const QString &templ, ReportPage *page)
{
    if (!QFileInfo(layoutPath).isFile())
        return false;
    const PageSource src = storedPageSource(layoutPath, examDir, templ);
    *page = buildReportPage(readLiveLayout(src, appState().g_app_dir), src, freshPageDesign(), appState().g_app_dir);
    page->storedReport = true;
    return true;
}

// ---- The page of a live examination ------------------------------------------------------------

LayoutFont layoutFontKeys(const QFont &f, const QString &color)
{
    // The reverse of fontFrom: each font property becomes the text key that fontFrom reads back.
    LayoutFont lf;
    lf.name = f.family();
    lf.italic = formatBool(f.italic());
    lf.size = formatNumber(f.pointSizeF());
    lf.strike = formatBool(f.strikeOut());
    lf.bold = formatBool(f.bold());
    lf.underline = formatBool(f.underline());
    lf.color = color;
    return lf;
}

// A colour number the layout gave is written back unchanged when it still gives the shown colour;
// a colour changed since loading is written by formatColor.
QString colorNumberKey(const QColor &shown, const QString &number)
{
    if (const auto n = layoutNumber(number))
        if (const auto c = layoutColor(QString::number(qint64(*n))); c && *c == shown)
            return QString::number(qint64(*n));
    return formatColor(shown);
}

namespace {

void setPlace(LayoutElement &e, const QRect &r)
{
    e.left = formatNumber(r.x());
    e.top = formatNumber(r.y());
}

void setBox(LayoutElement &e, const QRect &r)
{
    setPlace(e, r);
    e.width = formatNumber(r.width());
    e.height = formatNumber(r.height());
}

void setSingle(LayoutSingle &s, const PagePicture &p)
{
    // The visible key is written as "true" or "false", which placeLogoAndHint reads back through
    // layoutBool.
    s.visible = p.visible ? QStringLiteral("true") : QStringLiteral("false");
    s.left = formatNumber(p.rect.x());
    s.top = formatNumber(p.rect.y());
    s.width = formatNumber(p.rect.width());
    s.height = formatNumber(p.rect.height());
}

// The colour number element i of a kind was shown with: its own, else its first element's
// (a later element starts as a copy of the first), else the one member 0 kept.
QString givenColor(const QVector<LayoutElement> &all, int i, const QString &kept,
                   LayoutFont LayoutElement::*font = &LayoutElement::font)
{
    // Element i's colour key is tried first, then element 0's; the first one that parses is
    // returned as a whole number, else kept.
    for (const QString &raw : {(all[i].*font).color, (all[0].*font).color})
        if (layoutColor(raw))
            return QString::number(qint64(layoutNumber(raw).value()));
    return kept;
}

// A tag of "-1" is written back as no tag.
QString tagOf(const LayoutElement &e) { return isMinusOne(e.tag) ? QString() : e.tag; }

// A caption, box, record caption or annotation label as a layout keeps it: its text, its place
// (from origin) and its font; element i of in gave its colour number.
LayoutElement textElement(const PageText &t, const QVector<LayoutElement> &in, int i, const QString &kept,
                          const QPoint &origin = QPoint())
{
    // origin is subtracted so that annotation labels are saved relative to the diagram.
    LayoutElement e;
    e.name = t.text;
    setPlace(e, t.rect.translated(-origin));
    e.font = layoutFontKeys(t.font, colorNumberKey(t.color, givenColor(in, i, kept)));
    return e;
}
// A readable TabIndex key is rounded and kept; otherwise kept is used, which for boxes is the
// design's index for the first one and 0 after it.
QString helpOf(const LayoutElement &e, int kept)
{
    if (!isMinusOne(e.tabIndex))
        if (const auto v = layoutNumber(e.tabIndex))
            return QString::number(px(*v));
    return QString::number(kept);
}

} // namespace

ReportLayout readLiveLayout(const PageSource &src, const QString &appDir)
{
    ReportLayout l;
    readReportLayout(src.layoutPath, &l);
    // A saved report shown for printing keeps the phrase tags and label texts it was saved with.
    if (!src.printOnly) {
        resetMissingPhraseTags(&l, src.layoutPath, appDir);
        // Each label tagged yymc takes the hospital name from the set file, unless that key is
        // "-1".
        const QString name = ini_read(QStringLiteral("医院名称"), QStringLiteral("value"), setIniPath());
        if (name != QLatin1String("-1"))
            for (LayoutElement &e : l.label)
                if (e.tag == QLatin1String("yymc"))
                    e.name = name;
    }
    // A template's annotation labels are the designer's: a new report starts without any.
    if (!src.opened)
        l.lbHint.clear();
    return l;
}

LivePage layOutLivePage(const PageSource &src, const PageDesign &design, const QString &appDir, ReportPage *laidOut)
{
    LivePage live;
    live.source = src;
    live.design = design;
    live.layout = readLiveLayout(src, appDir);
    // Every layout element produces exactly one page element at the same index, so the index loops
    // below line up.
    const ReportPage page = buildReportPage(live.layout, src, design, appDir);
    // Every place written out: an element moved later moves alone.
    ReportLayout &l = live.layout;
    // Writing the computed place into each element means later elements no longer derive from the
    // first one when the page is laid out again.
    for (int i = 0; i < l.label.size(); ++i)
        setPlace(l.label[i], page.labels[i].rect);
    for (int i = 0; i < l.dan.size(); ++i)
        setBox(l.dan[i], page.dans[i].rect);
    for (int i = 0; i < l.text.size(); ++i) {
        setBox(l.text[i], page.bodies[i].rect);
        live.bodyFonts.append(design.bodyFont);
        // Each body's font and wrap width are fixed here, so liveReportPage lays out again with
        // the same values.
        live.bodyWraps.append(wrapWidth(page.bodies[i].rect));
    }
    for (int i = 0; i < l.image.size(); ++i)
        setBox(l.image[i], page.stills[i].rect);
    for (int i = 0; i < l.line.size(); ++i)
        setBox(l.line[i], page.lines[i].rect);
    for (int i = 0; i < l.field.size(); ++i)
        setPlace(l.field[i], page.fieldCaptions[i].rect);
    // Annotation labels are written back relative to the diagram, undoing the shift in
    // placeLogoAndHint.
    for (int i = 0; i < l.lbHint.size(); ++i)
        setPlace(l.lbHint[i], page.hintLabels[i].rect.translated(-page.hint.rect.topLeft()));
    if (laidOut)
        *laidOut = page;
    return live;
}

ReportPage liveReportPage(const ExamDocument &doc, const LivePage &live, const QString &appDir,
                          const QVector<BodySelectionFont> &selections)
{
    // Bodies, stills and record values are the document's, never a file's.
    PageSource src = live.source;
    // With opened off, addPictures loads no stills from files; stills and bodies are filled from
    // the document below.
    src.opened = false;
    src.imageDir = doc.imageDir();
    src.templ = doc.templ();
    const PageDesign &d = live.design;
    ReportPage page = layOutPage(live.layout, src, d, appDir, [&](int i, const QRect &r) {
        // A body with no stored font or wrap width takes the design font and its box's wrap width.
        const QFont font = live.bodyFonts.value(i, d.bodyFont);
        const int wrap = i < live.bodyWraps.size() ? live.bodyWraps[i] : wrapWidth(r);
        // A layout body beyond the document's bodies is laid out empty.
        PageBody b = describeBody(r, font, d.bodyColor, i < doc.bodyCount() ? doc.bodyRtf(i) : QByteArray(), wrap);
        // The font chosen at the body's selection replaces the caret font taken from its content.
        if (i < selections.size()) {
            b.fontName = selections[i].name;
            b.fontSize = selections[i].size;
            b.color = selections[i].color;
        }
        return b;
    });
    // Every still and line takes the document's slot file and picture, replacing whatever the
    // layout named.
    for (int i = 0; i < page.stills.size(); ++i) {
        page.stills[i].file = doc.slotFile(i);
        page.stills[i].picture = QPixmap::fromImage(doc.slotPicture(i));
    }
    for (int i = 0; i < page.lines.size(); ++i) {
        page.lines[i].file = doc.lineTag(i);
        page.lines[i].picture = QPixmap::fromImage(doc.linePicture(i));
    }
    // A record field shows its column's value in the document; a saved report printed as it
    // is keeps the values it holds.
    if (!live.source.printOnly) {
        for (int i = 0; i < page.fieldValues.size(); ++i) {
            const QString &caption = page.fieldCaptions[i].text;
            const QString colon = QStringLiteral("：");
            // Only captions laid out with a WIDTH key end in "："; other fields keep their stored
            // value.
            if (!caption.endsWith(colon))
                continue;
            // "姓名：" looks up the document's record value for "姓名"; a null value keeps the stored
            // one.
            const QString value = doc.recordValue(caption.chopped(colon.size()));
            if (!value.isNull())
                page.fieldValues[i].text = value;
        }
    }
    page.examId = doc.id();
    return page;
}

ReportLayout liveSavedLayout(const ExamDocument &doc, const LivePage &live, const QString &appDir,
                             const QVector<BodySelectionFont> &selections)
{
    // The page is built again from the document so the saved keys match what is shown.
    const ReportPage page = liveReportPage(doc, live, appDir, selections);
    const ReportLayout &in = live.layout;
    const PageDesign &d = live.design;
    ReportLayout l;
    for (int i = 0; i < in.label.size(); ++i) {
        LayoutElement e = textElement(page.labels[i], in.label, i, d.labelColor);
        e.tag = tagOf(in.label[i]);
        l.label.append(e);
    }
    for (int i = 0; i < in.dan.size(); ++i) {
        LayoutElement e = textElement(page.dans[i], in.dan, i, d.danColor);
        setBox(e, page.dans[i].rect);
        // Only the first box falls back to the design's tab index; later ones fall back to 0.
        e.tabIndex = helpOf(in.dan[i], i == 0 ? d.danTabIndex : 0);
        e.tag = tagOf(in.dan[i]);
        l.dan.append(e);
    }
    for (int i = 0; i < in.text.size(); ++i) {
        const PageBody &b = page.bodies[i];
        LayoutElement e;
        setBox(e, b.rect);
        // The body colour is written by formatColor, not as an inherited colour number.
        e.font = layoutFontKeys(live.bodyFonts.value(i, d.bodyFont), formatColor(b.color));
        // The box draws in the application's font (the look of its text comes from its body
        // file), but the layout keeps the name it was given.
        const QString name = in.text[i].font.name.trimmed();
        if (!isMinusOne(name) && !name.isEmpty())
            e.font.name = name;
        e.tag = tagOf(in.text[i]);
        l.text.append(e);
    }
    // Stills and lines keep only their rectangle and file reference.
    for (const auto &[pictures, out] : {std::pair{&page.stills, &l.image}, std::pair{&page.lines, &l.line}})
        for (const PagePicture &p : *pictures) {
            LayoutElement e;
            setBox(e, p.rect);
            e.picture = p.file;
            out->append(e);
        }
    for (int i = 0; i < in.field.size(); ++i) {
        const PageText &cap = page.fieldCaptions[i], &val = page.fieldValues[i];
        LayoutElement e = textElement(cap, in.field, i, d.fieldCaptionColor);
        // The "：" added by addFields is removed so that it is not added twice when the layout is
        // read again.
        if (e.name.endsWith(QStringLiteral("：")))
            e.name.chop(1);
        e.valueFont = layoutFontKeys(
            val.font, colorNumberKey(val.color, givenColor(in.field, i, d.fieldValueColor, &LayoutElement::valueFont)));
        e.fieldValue = val.text;
        e.tabIndex = helpOf(in.field[i], 0);
        e.tag = tagOf(in.field[i]);
        // WIDTH is caption width plus value width, which addFields splits again: 60 plus 140 gives
        // 200.
        e.width = formatNumber(cap.rect.width() + val.rect.width());
        l.field.append(e);
    }
    setSingle(l.ico, page.logo);
    setSingle(l.hint, page.hint);
    l.hint.picture = page.hint.file;
    for (int i = 0; i < in.lbHint.size(); ++i)
        l.lbHint.append(textElement(page.hintLabels[i], in.lbHint, i, d.hintLabelColor, page.hint.rect.topLeft()));
    return l;
}

bool liveSavedFiles(const ExamDocument &doc, const LivePage &live, const QString &appDir, SavedFiles *files,
                    QString *error, const QVector<BodySelectionFont> &selections)
{
    // The list is rebuilt from scratch on every call.
    files->clear();
    // The document's bodies the page shows, numbered as the saved layout numbers its
    // elements, so that a body cannot shift into its neighbour's place when the report is
    // opened again.
    for (int i = 0; i < doc.bodyCount() && i < live.layout.text.size(); ++i)
        files->append({bodyFilePath(doc.dir(), doc.templ(), i), doc.bodyRtf(i)});
    // The layout is written to the report's own path under the exam folder; on failure error
    // describes why and false is returned.
    const QString layoutPath = savedLayoutPath(doc.dir(), doc.templ());
    QByteArray layout;
    if (!reportLayoutBytes(layoutPath, liveSavedLayout(doc, live, appDir, selections), &layout, error))
        return false;
    files->append({layoutPath, layout});
    return true;
}
