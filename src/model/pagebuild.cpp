#include "model/pagebuild.h"

#include "model/appstate.h"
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

namespace {

int px(double v) { return int(std::lround(v)); }

QString strip(QString s)
{
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// Font of an element from its keys. A key that is absent keeps what the element had; a size
// of -1 or less and a name of "-1" are refused the same way.
QFont fontFrom(QFont f, const LayoutFont &lf)
{
    if (!isMinusOne(lf.name) && !lf.name.trimmed().isEmpty())
        f.setFamily(lf.name.trimmed());
    if (const auto b = layoutBool(lf.italic)) f.setItalic(*b);
    if (const auto s = layoutNumber(lf.size); s && *s > 0) f.setPointSizeF(*s);
    if (const auto b = layoutBool(lf.strike)) f.setStrikeOut(*b);
    if (const auto b = layoutBool(lf.bold)) f.setBold(*b);
    if (const auto b = layoutBool(lf.underline)) f.setUnderline(*b);
    return f;
}

void colorFrom(QColor *c, const QString &raw)
{
    if (const auto v = layoutColor(raw))
        *c = *v;
}

// A caption, an annotation label or a record caption: text, place, font, colour; as wide and
// high as its text.
void applyText(PageText *t, const LayoutElement &e)
{
    t->text = layoutText(e.name);
    int x = t->rect.x(), y = t->rect.y();
    if (const auto v = layoutNumber(layoutText(e.top))) y = px(*v);
    if (const auto v = layoutNumber(layoutText(e.left))) x = px(*v);
    t->font = fontFrom(t->font, e.font);
    colorFrom(&t->color, e.font.color);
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
    if (!isMinusOne(e.width))
        if (const auto v = layoutNumber(e.width); v && *v >= 0) w = px(*v);
    if (!isMinusOne(e.height))
        if (const auto v = layoutNumber(e.height); v && *v >= 0) h = px(*v);
    return QRect(x, y, w, h);
}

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

QPixmap pictureFile(const QString &file)
{
    QPixmap pm;
    if (QFileInfo::exists(file))
        pm.load(file);
    return pm;
}

// A body as its box holds it: the file (when there is one) read into a document in the box's
// font, laid out at the box's wrap width; the font of its caret at the start.
PageBody describeBody(const QRect &rect, const QFont &font, const QColor &color, const QByteArray &data)
{
    QTextDocument doc;
    textlines::prepareBoxDocument(&doc, font);
    if (!data.isNull())
        readBodyBytes(data, &doc);
    // The box wraps 30 pixels short of its right edge.
    const int wrap = rect.width() - 30 > 0 ? rect.width() - 30 : qMax(1, rect.width());
    textlines::layOut(&doc, wrap);

    PageBody b;
    b.rect = rect;
    b.visible = true;
    b.text = textlines::controlText(&doc);
    b.points = font.pointSizeF();
    const QTextCharFormat caret = QTextCursor(&doc).charFormat();
    const QFont shown = caret.font().resolve(doc.defaultFont());
    b.fontName = shown.family().isEmpty() ? font.family() : shown.family();
    b.fontSize = shown.pointSizeF() > 0 ? shown.pointSizeF() : font.pointSizeF();
    b.color = caret.hasProperty(QTextFormat::ForegroundBrush) ? caret.foreground().color() : color;
    b.lines = textlines::allLines(&doc);
    b.lineOfChar = textlines::lineOfEveryChar(&doc, int(b.text.size()));
    return b;
}

} // namespace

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
    return data.isNull() ? QByteArray("") : data;
}

void readBodyBytes(const QByteArray &data, QTextDocument *doc)
{
    if (readRtf(data, doc))
        return;
    QString text = fromGbk(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc->setPlainText(text);
}

QSize captionSize(const QFont &font, const QString &text)
{
    const QFontMetrics fm(font);
    // As a label measures its plain text (top-aligned: a centred text rounds its height differently).
    return fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::TextExpandTabs, text).size();
}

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
    QFont base105 = QFont(QStringLiteral("宋体"), 10).resolve(app);
    base105.setPointSizeF(10.5);
    const PageText text{QRect(0, 0, 100, 30), QString(), base105, pal.color(QPalette::WindowText), QColor(), false};
    PageText box = text;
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
    d.hintLabel = {QRect(QPoint(0, 0), captionSize(noteFont, note)), note, noteFont, QColor(0xFF, 0xFF, 0),
                   QColor(0, 0, 0xFF), false};

    // The footer: set_info/cp.txt, at the foot of every page.
    d.footer = text;
    d.footer.font = app;
    d.footer.rect = QRect(40, 1060, 100, 30);
    d.footer.visible = true;
    const QString footer = appPath(QStringLiteral("set_info/cp.txt"));
    QFile f(footer);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray data = f.readAll();
        QTextDocument doc;
        if (!readRtf(data, &doc))
            doc.setPlainText(fromGbk(data).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        d.footer.text = textlines::controlText(&doc);
        d.footer.rect.setSize(captionSize(d.footer.font, d.footer.text));
    }
    return d;
}

namespace {

// Elements after the first start from the first one as the layout left it.
template <typename T>
T startFrom(const QVector<T> &all, const T &first)
{
    return all.isEmpty() ? first : all.first();
}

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

void addBodies(ReportPage &page, const ReportLayout &l, const PageSource &src, const PageDesign &d)
{
    for (int i = 0; i < l.text.size(); ++i) {
        const QRect r = boxRect(page.bodies.isEmpty() ? d.body : page.bodies.first().rect, l.text[i]);
        const QByteArray data = src.opened ? storedBodyBytes(src.examDir, src.templ, i) : QByteArray();
        page.bodies.append(describeBody(r, d.bodyFont, d.bodyColor, data));
    }
}

void addPictures(ReportPage &page, const ReportLayout &l, const PageSource &src, const PageDesign &d,
                 const QString &appDir)
{
    const bool imageDir = !src.imageDir.isEmpty() && QFileInfo(src.imageDir).isDir();
    for (const LayoutElement &e : l.image) {
        PagePicture p;
        p.rect = pictureRect(page.stills.isEmpty() ? d.still : page.stills.first().rect, e.left, e.top, e.width, e.height);
        p.visible = true;
        if (src.opened && imageDir && !isMinusOne(e.picture) && !e.picture.isEmpty()) {
            p.picture = pictureFile(src.examDir + QStringLiteral("image/") + strip(e.picture));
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

void addFields(ReportPage &page, const ReportLayout &l, const PageDesign &d)
{
    for (const LayoutElement &e : l.field) {
        PageText cap = startFrom(page.fieldCaptions, d.fieldCaption);
        PageText val = startFrom(page.fieldValues, d.fieldValue);
        if (!page.fieldValues.isEmpty())
            val.text.clear();
        applyText(&cap, e);
        if (!isMinusOne(e.width)) {
            cap.text = layoutText(e.name) + QStringLiteral("：");
            cap.rect.setSize(captionSize(cap.font, cap.text));
            const int w = px(layoutNumber(e.width).value_or(0)) - cap.rect.width();
            val.rect = QRect(cap.rect.x() + cap.rect.width(), cap.rect.y() - 2, w - 1 < 10 ? 10 : w, val.rect.height());
        }
        applyValueFont(&val, e.valueFont);
        val.visible = true;
        if (!isMinusOne(e.fieldValue))
            val.text = e.fieldValue;
        page.fieldCaptions.append(cap);
        page.fieldValues.append(val);
    }
}

// The annotation diagram drawn on white at the size of its place.
QPixmap hintDiagram(const QString &file, const QSize &size)
{
    QImage diagram;
    if (!QFileInfo::exists(file) || !diagram.load(file))
        return QPixmap();
    QPixmap canvas(size);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(QRect(QPoint(0, 0), size), diagram);
    painter.end();
    return canvas;
}

void placeLogoAndHint(ReportPage &page, const ReportLayout &l, const PageSource &src, const PageDesign &d,
                      const QString &appDir)
{
    const auto shown = [](const QString &raw) { return raw.isNull() || layoutBool(raw).value_or(false); };
    if (shown(l.ico.visible)) {
        page.logo.rect = pictureRect(page.logo.rect, l.ico.left, l.ico.top, l.ico.width, l.ico.height);
        page.logo.visible = true;
    }
    if (shown(l.hint.visible)) {
        page.hint.rect = pictureRect(page.hint.rect, l.hint.left, l.hint.top, l.hint.width, l.hint.height);
        page.hint.visible = true;
        page.hint.picture = QPixmap();
        const QString pic = l.hint.picture;
        if (!isMinusOne(pic) && !pic.isEmpty()) {
            page.hint.picture = hintDiagram(appDir + QStringLiteral("hint/") + strip(pic), page.hint.rect.size());
            // A diagram that cannot be shown keeps its reference.
            page.hint.file = pic;
        }
    }
    if (src.opened) {
        for (const LayoutElement &e : l.lbHint) {
            PageText t = startFrom(page.hintLabels, d.hintLabel);
            applyText(&t, e);
            page.hintLabels.append(t);
        }
    }
    // Annotation labels sit in their picture: on the page they are moved with it.
    for (PageText &t : page.hintLabels)
        t.rect.translate(page.hint.rect.topLeft());
}

} // namespace

ReportPage buildReportPage(const ReportLayout &l, const PageSource &src, const PageDesign &d, const QString &appDir)
{
    ReportPage page;
    page.layoutPath = src.layoutPath;
    page.imageDir = src.imageDir;
    page.templ = src.templ;
    page.footer = d.footer;
    page.logo = d.logo;
    page.hint = d.hint;
    addTexts(page, l, d);
    addBodies(page, l, src, d);
    addPictures(page, l, src, d, appDir);
    addFields(page, l, d);
    placeLogoAndHint(page, l, src, d, appDir);
    return page;
}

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

bool loadStoredPage(const QString &layoutPath, const QString &examDir, const QString &templ, ReportPage *page)
{
    if (!QFileInfo(layoutPath).isFile())
        return false;
    ReportLayout layout;
    readReportLayout(layoutPath, &layout);
    *page = buildReportPage(layout, storedPageSource(layoutPath, examDir, templ), freshPageDesign(), appState().g_app_dir);
    page->storedReport = true;
    return true;
}
