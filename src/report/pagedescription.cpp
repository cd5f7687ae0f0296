// The report window's page as printing draws it (model/reportpage.h), read from its widgets.
#include "report/pagedescription.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportpage.h"
#include "platform/rtf/richtextbox.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace {
bool shown(const QWidget *w) { return w && !w->isHidden(); }
// The box's own font while it shows a smaller one.
constexpr const char *kOwnFontProp = "ownBoxFont";
} // namespace

namespace pagedescription {

PageText caption(const QLabel *c)
{
    return {c->geometry(), c->text(), c->font(), c->palette().color(QPalette::WindowText), QColor(), shown(c)};
}

PageText box(const QLineEdit *b)
{
    return {b->geometry(), b->text(), boxFont(b), b->palette().color(QPalette::Text), QColor(), shown(b)};
}

QFont boxFont(const QLineEdit *b)
{
    const QVariant own = b->property(kOwnFontProp);
    return own.isValid() ? own.value<QFont>() : b->font();
}

void setBoxFont(QLineEdit *b, const QFont &font)
{
    b->setProperty(kOwnFontProp, QVariant());
    b->setFont(font);
    fitBox(b);
}

void fitBox(QLineEdit *b)
{
    const QFont own = boxFont(b);
    const double points = fontPoints(own);
    const double fitted = fittedValuePoints(b->text(), own, points, b->width());
    if (fitted < points) {
        QFont smaller = own;
        smaller.setPointSizeF(fitted);
        b->setProperty(kOwnFontProp, own);
        if (b->font() != smaller)
            b->setFont(smaller);
    } else if (b->property(kOwnFontProp).isValid()) {
        b->setProperty(kOwnFontProp, QVariant());
        b->setFont(own);
    }
    // Cut as the printout cuts it: from its start, not scrolled to its end.
    if (!b->hasFocus())
        b->setCursorPosition(0);
}

PagePicture picture(const QLabel *p)
{
    return picture(p, ctlTag(p));
}

PagePicture picture(const QLabel *p, const QString &file)
{
    return {p->geometry(), file, p->pixmap(), shown(p)};
}

// An annotation label placed on the page: its picture's place plus its own.
PageText hintLabel(const QLabel *label, const QWidget *hint)
{
    PageText t = caption(label);
    t.rect.translate(hint->pos());
    t.background = label->palette().color(QPalette::Window);
    return t;
}

BodySelectionFont selectionFont(const RichTextBox *b)
{
    BodySelectionFont out;
    out.size = fontPoints(b->font());
    out.color = b->palette().color(QPalette::Text);
    if (const auto n = b->SelFontName())
        out.name = *n;
    else
        out.name = b->textCursor().charFormat().font().family();
    if (const auto z = b->SelFontSize(); z && *z > 0)
        out.size = *z;
    if (const auto c = b->SelColor())
        out.color = *c;
    if (out.name.isEmpty())
        out.name = b->font().family();
    return out;
}

PageBody body(const RichTextBox *b)
{
    PageBody out;
    out.rect = b->geometry();
    out.visible = shown(b);
    out.text = b->Text();
    out.points = b->font().pointSizeF();
    const BodySelectionFont selection = selectionFont(b);
    out.fontName = selection.name;
    out.fontSize = selection.size;
    out.color = selection.color;
    const int n = b->LineCount();
    for (int i = 0; i < n; ++i)
        out.lines.append(b->LineText(i));
    out.lineOfChar.reserve(out.text.size());
    for (int p = 0; p < out.text.size(); ++p)
        out.lineOfChar.append(b->LineFromChar(p));
    return out;
}

} // namespace pagedescription

ReportPage w_rpt::page() const
{
    ReportPage pg = liveReportPage(examination(), m_view->live(), appState().g_app_dir, bodySelectionFonts());
    pg.windowTag = m_tag;
    return pg;
}

QVector<BodySelectionFont> w_rpt::bodySelectionFonts() const
{
    QVector<BodySelectionFont> fonts;
    for (int i = 0; i < m_view->live().layout.text.size() && i < bodyCount(); ++i)
        fonts.append(pagedescription::selectionFont(body(i)));
    return fonts;
}

PageDesign w_rpt::design() const
{
    return m_view->design();
}
