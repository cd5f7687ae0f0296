/*
 * Builds and keeps the report page's widgets: a viewport with two scroll bars, a fixed-size white
 * page inside it, and arrays of labels, one-line boxes, rich text bodies, captions with value
 * boxes, picture slots and lines, plus a logo and an annotation picture with its labels. Each
 * array keeps a hidden member 0, made by the constructor, that later members copy their look from;
 * clear drops every other member. load lays out the live page from its source into m_live and
 * shows each element from the ReportPage that comes with it. The operator's changes update both
 * the widgets and m_live.layout, and shownLayout, shownPage and design read the widgets back for
 * the save and for printing.
 */
#include "report/pageview.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "report/pagedescription.h"
#include "report/w_rpt.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <cmath>

namespace {

// Holds the layout colour number that setForeColor gave a control. newLabel and newLineEdit copy
// it from member 0, and givenColor reads it back.
const char *kColorProp = "colorNumber";
// The font name a body's layout gave: the box draws in the application's font (the look of
// its text comes from its body file), but the saved layout keeps the name it was given.
const char *kLayoutFontNameProp = "layoutFontName";

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int px(double v) { return int(std::lround(v)); }

void setForeColor(QWidget *w, const QString &raw, QPalette::ColorRole role)
{
    // A raw value layoutColor cannot read leaves both the palette and the colour number as they
    // were.
    const auto c = layoutColor(raw);
    if (!c)
        return;
    QPalette p = w->palette();
    p.setColor(role, *c);
    // A box's colour also goes to WindowText, so both roles agree.
    if (role == QPalette::Text)
        p.setColor(QPalette::WindowText, *c);
    w->setPalette(p);
    // Stored as the parsed number; givenColor turns it back into digits for the save.
    w->setProperty(kColorProp, layoutNumber(raw).value());
}

// The colour number a control was last given ("" when none).
QString givenColor(const QWidget *w)
{
    const QVariant v = w->property(kColorProp);
    // The stored number is truncated to a whole number, so 255.0 gives "255". A control that was
    // never given a colour gives "".
    return v.isValid() ? QString::number(qint64(v.toDouble())) : QString();
}

// The colour number a control is written with.
QString colorText(const QWidget *w, const QColor &shown) { return colorNumberKey(shown, givenColor(w)); }

LayoutFont fontKeys(const QFont &f, const QString &color) { return layoutFontKeys(f, color); }

// The institution label and its hint share one rule; set.ini is read once per label.
QString institutionName()
{
    // The caller treats "-1" as no name set.
    return ini_read(QStringLiteral("医院名称"), QStringLiteral("value"), setIniPath());
}

QFont pageFont()
{
    // The font is made at 10 points and then set to the fractional 10.5, which the integer
    // constructor cannot take.
    QFont f(QStringLiteral("宋体"), 10);
    f.setPointSizeF(10.5);
    return f;
}

// ---- What the save writes, element by element ----------------------------------------------

void setGeometryKeys(const QWidget *w, LayoutElement &e)
{
    e.left = formatNumber(w->x());
    e.top = formatNumber(w->y());
    e.width = formatNumber(w->width());
    e.height = formatNumber(w->height());
}

LayoutElement labelElement(const QLabel *w, const QString &name)
{
    LayoutElement e;
    e.name = name;
    // A label writes only its left and top, not its size; fieldElement adds a width for fields.
    e.left = formatNumber(w->x());
    e.top = formatNumber(w->y());
    const QColor c = w->palette().color(QPalette::WindowText);
    e.font = fontKeys(w->font(), colorText(w, c));
    return e;
}

LayoutElement boxElement(const QLineEdit *w)
{
    LayoutElement e;
    // A box's name key is its text.
    e.name = w->text();
    setGeometryKeys(w, e);
    e.font = fontKeys(pagedescription::boxFont(w), colorText(w, w->palette().color(QPalette::Text)));
    // The Enter order is kept in the control's help context.
    e.tabIndex = QString::number(ctlHelpContext(w));
    e.tag = ctlTag(w);
    return e;
}

LayoutElement bodyElement(const RichTextBox *w)
{
    LayoutElement e;
    setGeometryKeys(w, e);
    // A selection of several colours has none of its own: the box's text colour stands in.
    const QColor c = w->SelColor().value_or(w->palette().color(QPalette::Text));
    e.font = fontKeys(w->font(), formatColor(c));
    // The name the layout gave wins over the box's own font family, which is the application's.
    if (const QVariant name = w->property(kLayoutFontNameProp); name.isValid())
        e.font.name = name.toString();
    // A body's tag is kept in its tooltip (see loadBodies).
    e.tag = w->toolTip();
    return e;
}

LayoutElement pictureElement(const QLabel *w, const QString &file)
{
    LayoutElement e;
    setGeometryKeys(w, e);
    e.picture = file;
    return e;
}

// A record caption with its value box (when it has one); the width covers both.
LayoutElement fieldElement(const QLabel *cap, const QLineEdit *val)
{
    QString name = cap->text();
    // A trailing full-width colon is dropped, so "姓名：" is saved as "姓名".
    if (name.endsWith(QStringLiteral("：")))
        name.chop(1);
    LayoutElement e = labelElement(cap, name);
    if (!val) {
        // A caption without a value box writes its own width only.
        e.width = formatNumber(cap->width());
        return e;
    }
    e.valueFont = fontKeys(pagedescription::boxFont(val), colorText(val, val->palette().color(QPalette::Text)));
    e.fieldValue = val->text();
    e.tabIndex = QString::number(ctlHelpContext(val));
    e.tag = ctlTag(val);
    // The width covers both widgets: a caption 60 wide and a value 100 wide give "160".
    e.width = formatNumber(cap->width() + val->width());
    return e;
}

void setSingleKeys(const QLabel *w, LayoutSingle &s)
{
    // Visibility is written as the strings "true" and "false".
    s.visible = w->isHidden() ? QStringLiteral("false") : QStringLiteral("true");
    s.left = formatNumber(w->x());
    s.top = formatNumber(w->y());
    s.width = formatNumber(w->width());
    s.height = formatNumber(w->height());
}

// The visible members of an array, each as the save writes it.
template <typename T, typename F>
void appendShown(const QVector<T *> &array, QVector<LayoutElement> &out, F element)
{
    // Hidden members, including an unused member 0, are skipped. Each output entry's index is
    // therefore the member's place among the shown ones, not in the array.
    for (const T *w : array)
        if (!w->isHidden())
            out.append(element(w));
}

} // namespace

// ---- Making the page ---------------------------------------------------------------------------

ReportPageView::ReportPageView(QWidget *window)
    : QObject(window)
{
    // The viewport comes first because it makes m_page, which every member below is a child of.
    buildViewport(window);
    buildTextMembers();
    buildPictureMembers();
    buildAnnotationPicture();
    // Stays hidden until showInstitutionHint places it under a label that still shows the
    // placeholder name.
    m_institutionHint = new QLabel(QStringLiteral("温馨提示:医院名称可到“选项-系统设置”里修改"), m_page);
    m_institutionHint->setObjectName(QStringLiteral("Label4"));
    m_institutionHint->adjustSize();
    m_institutionHint->hide();
}

void ReportPageView::buildViewport(QWidget *window)
{
    m_viewport = new QWidget(window);
    m_viewport->setObjectName(QStringLiteral("pic_box"));
    m_viewport->setAutoFillBackground(true);

    m_page = new QWidget(m_viewport);
    m_page->setObjectName(QStringLiteral("pic_dsgn"));
    // The page keeps PageWidth × PageHeight whatever the window size; the scroll bars move it
    // inside the viewport.
    m_page->setFixedSize(PageWidth, PageHeight);
    m_page->setAutoFillBackground(true);
    QPalette pagePal = m_page->palette();
    pagePal.setColor(QPalette::Window, Qt::white);
    m_page->setPalette(pagePal);

    m_vs = new QScrollBar(Qt::Vertical, m_viewport);
    m_vs->setObjectName(QStringLiteral("VS1"));
    m_hs = new QScrollBar(Qt::Horizontal, m_viewport);
    m_hs->setObjectName(QStringLiteral("HS1"));
    for (QScrollBar *b : {m_vs, m_hs}) {
        b->setSingleStep(500);
        b->setPageStep(500);
        b->setMinimum(0);
    }
    // The horizontal bar stays hidden until fit finds the page wider than the view.
    m_hs->hide();
    // Each scroll value moves the page by its negative: a value of 500 puts the page's top at
    // -500.
    connect(m_vs, &QScrollBar::valueChanged, this, [this](int v) { m_page->move(m_page->x(), -v); });
    connect(m_hs, &QScrollBar::valueChanged, this, [this](int v) { m_page->move(-v, m_page->y()); });
}

// Member 0 of the labels, boxes, bodies, captions and value boxes, hidden.
void ReportPageView::buildTextMembers()
{
    const QFont font = pageFont();
    auto *lab = new QLabel(m_page);
    lab->setObjectName(QStringLiteral("c_label"));
    lab->setFont(font);
    lab->hide();
    m_labels = {lab};

    auto *dan = new QLineEdit(m_page);
    // Each keystroke refits the box and writes its text into the live layout (boxTyped).
    connect(dan, &QLineEdit::textChanged, this, [this, dan] { boxTyped(dan); });
    dan->setObjectName(QStringLiteral("c_dan"));
    dan->setFrame(false);
    dan->setFont(font);
    // Default size, copied by newLineEdit to the members made later.
    dan->setGeometry(0, 0, 100, 21);
    dan->hide();
    m_boxes = {dan};

    auto *body = new RichTextBox(m_page);
    body->setObjectName(QStringLiteral("c_text"));
    body->setFrameShape(QFrame::NoFrame);
    body->setGeometry(0, 0, 300, 100);
    body->hide();
    m_bodies = {body};

    auto *cap = new QLabel(m_page);
    cap->setObjectName(QStringLiteral("c_field"));
    cap->setFont(font);
    cap->hide();
    m_captions = {cap};

    auto *val = new QLineEdit(m_page);
    connect(val, &QLineEdit::textChanged, this, [this, val] { boxTyped(val); });
    val->setObjectName(QStringLiteral("t_field"));
    val->setFrame(false);
    val->setFont(font);
    val->setGeometry(0, 0, 100, 20);
    val->setAutoFillBackground(true);
    QPalette valPal = val->palette();
    // The grey base marks value boxes; clearTextMembers restores it after a page colour or layout
    // changes it.
    valPal.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    val->setPalette(valPal);
    val->hide();
    m_values = {val};
}

// Member 0 of the slots and lines, and the logo, hidden.
void ReportPageView::buildPictureMembers()
{
    auto *slot = new QLabel(m_page);
    slot->setObjectName(QStringLiteral("c_image"));
    slot->setScaledContents(true);
    slot->setFrameShape(QFrame::Box);
    slot->setLineWidth(1);
    slot->setToolTip(QStringLiteral("双击放大，右击清除"));
    slot->setGeometry(0, 0, 320, 240);
    slot->hide();
    m_slots = {slot};

    auto *line = new QLabel(m_page);
    line->setObjectName(QStringLiteral("c_line"));
    line->setScaledContents(true);
    line->setGeometry(0, 0, 100, 2);
    line->hide();
    m_lines = {line};

    m_logo = new QLabel(m_page);
    m_logo->setObjectName(QStringLiteral("c_ico"));
    m_logo->setScaledContents(true);
    m_logo->setGeometry(0, 0, 64, 64);
    m_logo->hide();
}

void ReportPageView::buildAnnotationPicture()
{
    m_hint = new QLabel(m_page);
    m_hint->setObjectName(QStringLiteral("c_hint"));
    m_hint->setScaledContents(true);
    m_hint->setToolTip(QStringLiteral("左单击加标注,右单击删标注,按住CTRL左单击修改标注库"));
    m_hint->setGeometry(0, 0, 140, 140);
    m_hint->hide();

    auto *note = new QLabel(QStringLiteral("标注"), m_hint);
    note->setObjectName(QStringLiteral("lb_hint"));
    QFont noteFont(QStringLiteral("宋体"));
    noteFont.setPointSizeF(10.5);
    noteFont.setBold(true);
    note->setFont(noteFont);
    note->setAutoFillBackground(true);
    QPalette notePal = note->palette();
    notePal.setColor(QPalette::Window, QColor(0, 0, 0xFF));
    notePal.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0));
    note->setPalette(notePal);
    note->adjustSize();
    note->hide();
    m_hintLabels = {note};
}

void ReportPageView::buildFooter()
{
    m_footer = new QLabel(m_page);
    m_footer->setObjectName(QStringLiteral("lb_cpinfo"));
    m_footer->move(40, 1060);
    // The reader is a hidden child of the window, used only to turn the footer file into plain
    // text. loadFooter, shownPage and design all use the widgets made here.
    m_footerReader = new RichTextBox(m_viewport->parentWidget());
    m_footerReader->setObjectName(QStringLiteral("rtxt"));
    m_footerReader->hide();
}

void ReportPageView::loadFooter()
{
    const QString footer = appPath(QStringLiteral("set_info/cp.txt"));
    // The footer label keeps its text when the file is absent or cannot be loaded.
    if (QFileInfo::exists(footer) && m_footerReader->LoadFile(footer)) {
        m_footer->setText(m_footerReader->Text());
        m_footer->adjustSize();
    }
}

void ReportPageView::fit(const QRect &contents)
{
    // pageViewGeometry works the viewport, bar places, visibility and maxima out from the contents
    // size, the page size and the bars' thickness.
    const PageViewGeometry g = pageViewGeometry(contents.size(), QSize(PageWidth, PageHeight),
                                                m_vs->sizeHint().width(), m_hs->sizeHint().height());
    m_viewport->setGeometry(g.viewport);
    m_vs->setGeometry(g.vs);
    m_hs->setGeometry(g.hs);
    m_hs->setVisible(g.hsVisible);
    m_vs->setMaximum(g.vsMax);
    m_hs->setMaximum(g.hsMax);
    // A hidden horizontal bar is set back to 0, which moves the page back to x 0 through
    // valueChanged.
    if (!g.hsVisible)
        m_hs->setValue(0);
    // The bars are raised above the page, their sibling in the viewport, so the page never covers
    // them.
    m_vs->raise();
    m_hs->raise();
}

namespace {
// The scroll value that shows [start, end) in a view of length visible now at value.
int scrolledTo(int value, int visible, int start, int end)
{
    // Start above the view: scroll up to it. With value 100, visible 400 and area [50, 80), the
    // result is 50.
    if (start < value)
        return start;
    if (end > value + visible)
        return std::min(start, end - visible);
    return value;
}
} // namespace

void ReportPageView::showArea(const QRect &area)
{
    // An empty area leaves the scroll where it is.
    if (area.isEmpty())
        return;
    // In view is what lies left of the vertical bar and above the horizontal one.
    const int height = m_hs->isHidden() ? m_viewport->height() : m_hs->y();
    // QRect's bottom() is inclusive, so one past it closes the half-open range.
    m_vs->setValue(scrolledTo(m_vs->value(), height, area.top(), area.bottom() + 1));
    // Only a shown horizontal bar is moved; the width in view ends at the vertical bar.
    if (!m_hs->isHidden())
        m_hs->setValue(scrolledTo(m_hs->value(), m_vs->x(), area.left(), area.right() + 1));
}

QRect ReportPageView::areaInView() const
{
    const int height = m_hs->isHidden() ? m_viewport->height() : m_hs->y();
    const int width = m_vs->isHidden() ? m_viewport->width() : m_vs->x();
    // The page's offset is the negative of its position in the viewport.
    return QRect(-m_page->x(), -m_page->y(), width, height);
}

// ---- Members of a build ----------------------------------------------------------------------

QLabel *ReportPageView::newLabel(QVector<QLabel *> &array, QWidget *parent)
{
    // Member 0 must exist. The new label copies its font, palette, text, geometry and colour
    // number, and is parented to the page or to the annotation picture.
    QLabel *m0 = array[0];
    auto *l = new QLabel(parent);
    l->setObjectName(m0->objectName());
    l->setFont(m0->font());
    l->setPalette(m0->palette());
    l->setAutoFillBackground(m0->autoFillBackground());
    l->setText(m0->text());
    l->setGeometry(m0->geometry());
    l->setProperty(kColorProp, m0->property(kColorProp));
    l->hide();
    array.append(l);
    // memberMade lets the window hook up the new member.
    emit memberMade(l);
    return l;
}

QLineEdit *ReportPageView::newLineEdit(QVector<QLineEdit *> &array)
{
    QLineEdit *m0 = array[0];
    auto *e = new QLineEdit(m_page);
    connect(e, &QLineEdit::textChanged, this, [this, e] { boxTyped(e); });
    e->setObjectName(m0->objectName());
    e->setFrame(m0->hasFrame());
    // Takes member 0's own font, not a smaller one that fitBox may be showing.
    e->setFont(pagedescription::boxFont(m0));
    e->setPalette(m0->palette());
    e->setAutoFillBackground(m0->autoFillBackground());
    e->setGeometry(m0->geometry());
    e->setProperty(kColorProp, m0->property(kColorProp));
    e->hide();
    array.append(e);
    emit memberMade(e);
    return e;
}

RichTextBox *ReportPageView::newTextBox()
{
    RichTextBox *m0 = m_bodies[0];
    auto *b = new RichTextBox(m_page);
    b->setObjectName(m0->objectName());
    b->setFrameShape(m0->frameShape());
    b->setFont(m0->font());
    b->setPalette(m0->palette());
    b->setGeometry(m0->geometry());
    b->hide();
    m_bodies.append(b);
    emit memberMade(b);
    return b;
}

QLabel *ReportPageView::newPicture(QVector<QLabel *> &array)
{
    QLabel *m0 = array[0];
    auto *p = new QLabel(m_page);
    p->setObjectName(m0->objectName());
    p->setScaledContents(true);
    p->setFrameShape(m0->frameShape());
    p->setLineWidth(m0->lineWidth());
    p->setToolTip(m0->toolTip());
    p->setGeometry(m0->geometry());
    p->hide();
    array.append(p);
    emit memberMade(p);
    return p;
}

template <typename T>
void ReportPageView::dropMembers(QVector<T *> &array)
{
    // Every member but member 0 goes. It is unparented at once, so it leaves the page's children
    // now, and is deleted later by the event loop.
    while (array.size() > 1) {
        T *m = array.takeLast();
        m->hide();
        m->setParent(nullptr);
        m->deleteLater();
    }
}

void ReportPageView::clear()
{
    dropMembers(m_hintLabels);
    // Member 0 of each array is only hidden, so it stays as the pattern for the next build.
    m_hintLabels[0]->hide();
    clearTextMembers();
    clearPictureMembers();
    m_logo->hide();
    m_hint->hide();
}

void ReportPageView::clearTextMembers()
{
    dropMembers(m_boxes);
    m_boxes[0]->hide();
    // A tag or Enter order from the page before does not carry over to a layout that gives none.
    setCtlTag(m_boxes[0], QString());
    setCtlHelpContext(m_boxes[0], 0);

    dropMembers(m_labels);
    m_labels[0]->hide();
    setCtlTag(m_labels[0], QString());

    dropMembers(m_bodies);
    m_bodies[0]->hide();
    m_bodies[0]->clear();
    m_bodies[0]->setToolTip(QString());

    dropMembers(m_captions);
    dropMembers(m_values);
    m_captions[0]->hide();
    m_values[0]->hide();
    // The grey base a page colour may have changed is restored.
    QPalette p = m_values[0]->palette();
    p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    m_values[0]->setPalette(p);
    setCtlTag(m_values[0], QString());
    setCtlHelpContext(m_values[0], 0);
}

void ReportPageView::clearPictureMembers()
{
    dropMembers(m_slots);
    m_slots[0]->hide();
    m_slots[0]->clear();

    dropMembers(m_lines);
    m_lines[0]->hide();
}

// ---- Building the page -----------------------------------------------------------------------

ReportPageView::Pictures ReportPageView::load(const PageSource &src)
{
    m_institutionHint->hide();
    clear();

    // Places, fonts, texts and pictures come from the page the layout describes; the view
    // adds what only it keeps (tags, Enter order, colour numbers, the body files' formatting).
    ReportPage page;
    // layOutLivePage fills page and returns the live layout. design() supplies member 0s' look,
    // which clear kept. The loads below index page's arrays in step with the layout's.
    m_live = layOutLivePage(src, design(), appState().g_app_dir, &page);
    const ReportLayout &l = m_live.layout;

    // Each element is raised as it is loaded, so later kinds stack above earlier ones; fields end
    // above bodies, and lines are lowered below all.
    loadLabels(l, page, src.printOnly);
    loadBoxes(l, page);
    loadBodies(l, page);
    Pictures shown;
    shown.stills = loadStills(l, page);
    shown.lines = loadLines(l, page);
    loadFields(l, page);
    if (page.logo.visible)
        showPicture(m_logo, page.logo);
    loadAnnotationPicture(l, page);
    // A page laid out anew (a new examination, another template, a stored report) is shown
    // from its top, where its header is, not where the page before was scrolled to.
    m_vs->setValue(0);
    m_hs->setValue(0);
    return shown;
}

void ReportPageView::loadLabels(const ReportLayout &l, const ReportPage &page, bool printOnly)
{
    for (int i = 0; i < l.label.size(); ++i) {
        QLabel *m = i == 0 ? m_labels[0] : newLabel(m_labels, m_page);
        const LayoutElement &e = l.label[i];
        showText(m, page.labels[i], e.font.color);
        if (!isMinusOne(e.tag))
            setCtlTag(m, e.tag);
        // A label tagged "yymc" gets the institution hint, except on a print-only load.
        if (ctlTag(m) == QLatin1String("yymc") && !printOnly)
            showInstitutionHint(m);
        m->raise();
    }
}

void ReportPageView::loadBoxes(const ReportLayout &l, const ReportPage &page)
{
    for (int i = 0; i < l.dan.size(); ++i) {
        QLineEdit *m = i == 0 ? m_boxes[0] : newLineEdit(m_boxes);
        // Members from newLineEdit start with no tag or Enter order, so an element without those
        // keys leaves them empty.
        if (i > 0) {
            setCtlTag(m, QString());
            setCtlHelpContext(m, 0);
        }
        const LayoutElement &e = l.dan[i];
        showBox(m, page.dans[i], e.font.color);
        if (!isMinusOne(e.tabIndex))
            if (const auto v = layoutNumber(e.tabIndex)) setCtlHelpContext(m, px(*v));
        if (!isMinusOne(e.tag))
            setCtlTag(m, e.tag);     // tags without a phrase file were reset above
        m->raise();
    }
}

void ReportPageView::loadBodies(const ReportLayout &l, const ReportPage &page)
{
    for (int i = 0; i < l.text.size(); ++i) {
        RichTextBox *m = i == 0 ? m_bodies[0] : newTextBox();
        if (i > 0)
            m->setToolTip(QString());
        const LayoutElement &e = l.text[i];
        const QRect r = page.bodies[i].rect;
        m->setGeometry(r);
        // The right margin is the width less 30, never below 0: a width of 200 gives 170, a width
        // of 20 gives 0.
        m->setRightMargin(std::max(0, r.width() - 30));
        const QString fontName = e.font.name.trimmed();
        // A layout font name of "-1" or blank keeps none, and bodyElement then writes the box
        // font's own name.
        m->setProperty(kLayoutFontNameProp, isMinusOne(fontName) || fontName.isEmpty() ? QVariant() : QVariant(fontName));
        m->show();
        if (!isMinusOne(e.tag))
            m->setToolTip(e.tag);
        // The body is left empty here; its text is not set by load.
        m->clear();
        m->raise();
    }
}

QVector<ExamDocument::Picture> ReportPageView::loadStills(const ReportLayout &l, const ReportPage &page)
{
    // One per slot member: a layout without slots keeps member 0, unshown.
    QVector<ExamDocument::Picture> stills(std::max<qsizetype>(1, l.image.size()));
    // Member 0 is cleared even when the layout has no slots, so no old picture stays on it.
    m_slots[0]->clear();
    for (int i = 0; i < l.image.size(); ++i) {
        QLabel *m = i == 0 ? m_slots[0] : newPicture(m_slots);
        m->clear();
        const PagePicture &p = page.stills[i];
        showPicture(m, p);
        // A still that cannot be shown leaves its slot empty.
        if (!p.picture.isNull())
            stills[i] = {p.file, p.picture.toImage()};
    }
    return stills;
}

QVector<ExamDocument::Picture> ReportPageView::loadLines(const ReportLayout &l, const ReportPage &page)
{
    QVector<ExamDocument::Picture> lines(std::max<qsizetype>(1, l.line.size()));
    for (int i = 0; i < l.line.size(); ++i) {
        QLabel *m = i == 0 ? m_lines[0] : newPicture(m_lines);
        // Nothing of the layout shown before stays on a line.
        m->clear();
        const PagePicture &p = page.lines[i];
        showPicture(m, p);
        // A picture that cannot be shown keeps its reference: the save keeps naming it,
        // and a signature line stays one that a signature can be chosen for.
        lines[i] = {p.file, p.picture.toImage()};
        // Lines go below every other element.
        m->lower();
    }
    return lines;
}

void ReportPageView::loadFields(const ReportLayout &l, const ReportPage &page)
{
    for (int i = 0; i < l.field.size(); ++i) {
        // Captions and values are made in pairs, so m_captions[i] and m_values[i] belong together;
        // shownLayout relies on this.
        QLabel *cap = i == 0 ? m_captions[0] : newLabel(m_captions, m_page);
        QLineEdit *val = i == 0 ? m_values[0] : newLineEdit(m_values);
        if (i > 0) {
            setCtlTag(val, QString());
            setCtlHelpContext(val, 0);
        }
        const LayoutElement &e = l.field[i];
        showText(cap, page.fieldCaptions[i], e.font.color);
        // The value takes the colour of its own font keys, not the caption's.
        showBox(val, page.fieldValues[i], e.valueFont.color);
        if (!isMinusOne(e.tabIndex))
            if (const auto v = layoutNumber(e.tabIndex)) setCtlHelpContext(val, px(*v));
        if (!isMinusOne(e.tag))
            setCtlTag(val, e.tag);
        cap->raise();
        val->raise();
    }
}

void ReportPageView::loadAnnotationPicture(const ReportLayout &l, const ReportPage &page)
{
    if (page.hint.visible) {
        // showPicture only places and shows the label; it is cleared before the pixmap so a null
        // picture leaves nothing old.
        showPicture(m_hint, page.hint);
        m_hint->clear();
        if (!page.hint.picture.isNull())
            m_hint->setPixmap(page.hint.picture);
        // A diagram that cannot be shown keeps its reference, so the save still names it.
        if (!page.hint.file.isEmpty())
            setCtlTag(m_hint, page.hint.file);
    }
    for (int i = 0; i < page.hintLabels.size(); ++i) {
        // The labels are children of the annotation picture, so they show only while it does.
        QLabel *m = i == 0 ? m_hintLabels[0] : newLabel(m_hintLabels, m_hint);
        // The labels sit in their picture.
        PageText t = page.hintLabels[i];
        // Page coordinates become the picture's own: a picture at (100, 200) and a label at (130,
        // 210) give (30, 10). This is the inverse of hintLabel.
        t.rect.translate(-page.hint.rect.topLeft());
        showText(m, t, l.lbHint[i].font.color);
    }
}

// ---- Applying the keys of one element ------------------------------------------------------------

void ReportPageView::showText(QLabel *label, const PageText &t, const QString &rawColor)
{
    label->setText(t.text);
    label->setFont(t.font);
    // The colour is set before the geometry so the label shows in it at once.
    setForeColor(label, rawColor, QPalette::WindowText);
    label->setGeometry(t.rect);
    label->show();
}

void ReportPageView::showBox(QLineEdit *box, const PageText &t, const QString &rawColor)
{
    box->setText(t.text);
    setForeColor(box, rawColor, QPalette::Text);
    box->setGeometry(t.rect);
    // The font comes after the text and geometry because setBoxFont fits the box, and the fit
    // measures the new text against the new width.
    pagedescription::setBoxFont(box, t.font);
    box->show();
}

void ReportPageView::showPicture(QLabel *picture, const PagePicture &p)
{
    // The pixmap is left to the caller.
    picture->setGeometry(p.rect);
    picture->show();
}

void ReportPageView::showInstitutionHint(QLabel *label)
{
    // The hint shows only while the label still has the placeholder name.
    if (label->text() == QStringLiteral("某某医院")) {
        // Placed just under the label.
        m_institutionHint->move(label->x(), label->y() + label->height());
        m_institutionHint->show();
        m_institutionHint->raise();
    }
}

void ReportPageView::showInstitutionName()
{
    m_institutionHint->hide();
    const QString name = institutionName();
    for (int i = 0; i < m_labels.size(); ++i) {
        QLabel *l = m_labels[i];
        if (ctlTag(l) != QLatin1String("yymc"))
            continue;
        // "-1" means no name set: the label keeps its text, and the hint shows again if that text
        // is still the placeholder.
        if (name != QLatin1String("-1"))
            setCaption(i, name);
        showInstitutionHint(l);
    }
}

void ReportPageView::setPageColour(const QColor &colour)
{
    auto fill = [&colour](QWidget *w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    fill(m_page);
    // Captions and labels take the same fill so they match the page; boxes, values and bodies keep
    // their own.
    for (QLabel *l : std::as_const(m_captions))
        fill(l);
    for (QLabel *l : std::as_const(m_labels))
        fill(l);
}

// ---- Slot row of a standard template ---------------------------------------------------------

// The same order of lines is used to put the result back.
SlotRowPage ReportPageView::slotRowPage(QVector<QLabel *> *lines) const
{
    SlotRowPage page;
    // Every slot counts, hidden member 0 too, while only shown lines do. Those lines are appended
    // to lines in the same order so placeSlotRow can put each one back.
    for (QLabel *s : m_slots)
        page.cells.append(s->geometry());
    for (QLabel *l : m_lines)
        if (!l->isHidden()) {
            lines->append(l);
            page.lines.append(l->geometry());
        }
    page.text0Visible = !m_bodies[0]->isHidden();
    page.text0 = m_bodies[0]->geometry();
    return page;
}

namespace {
void setBoxKeys(LayoutElement &e, const QRect &r)
{
    e.left = formatNumber(r.x());
    e.top = formatNumber(r.y());
    e.width = formatNumber(r.width());
    e.height = formatNumber(r.height());
}
} // namespace

void ReportPageView::placeSlotRow(const SlotRowPage &page, const QVector<QLabel *> &lines)
{
    ReportLayout &l = m_live.layout;
    for (int i = 0; i < m_slots.size(); ++i) {
        m_slots[i]->setGeometry(page.cells[i]);
        // Layout keys are written only while the layout has one image per slot member; otherwise
        // only the widget moves.
        if (i < l.image.size() && l.image.size() == m_slots.size())
            setBoxKeys(l.image[i], page.cells[i]);
    }
    // The lines shown are the layout's lines.
    for (int i = 0; i < lines.size(); ++i) {
        lines[i]->setGeometry(page.lines[i]);
        // The same rule as for slots: keys are written only when the shown lines are exactly the
        // layout's lines.
        if (lines.size() == l.line.size())
            setBoxKeys(l.line[i], page.lines[i]);
    }
    m_bodies[0]->setGeometry(page.text0);
    if (!l.text.isEmpty())
        setBoxKeys(l.text[0], page.text0);
}

// ---- The operator's changes of the page -----------------------------------------------------------

void ReportPageView::setCaption(int i, const QString &text)
{
    // value() gives null for an index out of range, and that is ignored.
    QLabel *label = m_labels.value(i);
    if (!label)
        return;
    label->setText(text);
    // The label is resized to captionSize of its font and the new text.
    label->resize(captionSize(label->font(), text));
    if (i < m_live.layout.label.size())
        m_live.layout.label[i].name = text;
}

void ReportPageView::setBoxTag(int i, const QString &tag)
{
    setCtlTag(m_boxes.value(i), tag);
    if (i >= 0 && i < m_live.layout.dan.size())
        m_live.layout.dan[i].tag = tag;
}

void ReportPageView::boxTyped(QLineEdit *box)
{
    pagedescription::fitBox(box);
    ReportLayout &l = m_live.layout;
    // The box is looked for among the boxes first, then among the values. A box in neither is only
    // fitted.
    if (const int i = int(m_boxes.indexOf(box)); i >= 0 && i < l.dan.size())
        l.dan[i].name = box->text();
    else if (const int j = int(m_values.indexOf(box)); j >= 0 && j < l.field.size())
        l.field[j].fieldValue = box->text();
}

void ReportPageView::setBodyFont(int i, const QFont &font)
{
    RichTextBox *b = m_bodies.value(i);
    if (!b)
        return;
    b->setFont(font);
    // bodyFonts is kept in step with the bodies where it has an entry.
    if (i < m_live.bodyFonts.size())
        m_live.bodyFonts[i] = font;
}

void ReportPageView::growBodies()
{
    for (int i = 0; i < m_bodies.size(); ++i) {
        RichTextBox *b = m_bodies[i];
        // Each body grows by one pixel each way, 300×100 becoming 301×101, and the new geometry
        // goes into the layout.
        b->resize(b->width() + 1, b->height() + 1);
        if (i < m_live.layout.text.size())
            setBoxKeys(m_live.layout.text[i], b->geometry());
    }
}

QLabel *ReportPageView::addAnnotationLabel(const QString &text, const QPoint &pos)
{
    // Member 0 is used again when it is free.
    QLabel *first = m_hintLabels[0];
    // A hidden member 0 is free.
    const bool reused = first->isHidden();
    QLabel *label = reused ? first : newLabel(m_hintLabels, m_hint);
    label->setText(text);
    label->adjustSize();
    label->move(pos);
    label->show();
    label->raise();

    LayoutElement e;
    e.name = text;
    e.left = formatNumber(pos.x());
    e.top = formatNumber(pos.y());
    e.font = fontKeys(label->font(), colorText(label, label->palette().color(QPalette::WindowText)));
    // A reused member 0 comes first in m_hintLabels, so it goes first in lbHint. The layout order
    // then matches the order of shown labels, which removeAnnotationLabel relies on.
    if (reused)
        m_live.layout.lbHint.prepend(e);
    else
        m_live.layout.lbHint.append(e);
    return label;
}

void ReportPageView::removeAnnotationLabel(QLabel *label)
{
    if (!label || label->isHidden())
        return;
    // Its place among the labels shown is its place in the layout.
    int shown = 0;
    // Counts the shown labels before this one: for [shown, hidden, this] the index is 1.
    for (const QLabel *l : std::as_const(m_hintLabels)) {
        if (l == label)
            break;
        if (!l->isHidden())
            ++shown;
    }
    if (shown < m_live.layout.lbHint.size())
        m_live.layout.lbHint.remove(shown);
    label->hide();
}

void ReportPageView::addSlot()
{
    QVector<QLabel *> lines;
    SlotRowPage page = slotRowPage(&lines);
    // The live layout has one slot per member but where the layout has none (member 0,
    // unshown, stands in for it).
    const bool kept = m_live.layout.image.size() == m_slots.size();
    QLabel *slot = newPicture(m_slots);
    slot->clear();
    slot->show();
    // slotRowAdd reworks the row for one more slot; placeSlotRow then applies the result to the
    // widgets and, where in step, the layout.
    slotRowAdd(page);
    if (kept)
        m_live.layout.image.append(LayoutElement());
    placeSlotRow(page, lines);
}

void ReportPageView::removeLastSlot(const TemplateSlot &single)
{
    QVector<QLabel *> lines;
    SlotRowPage page = slotRowPage(&lines);
    slotRowRemoveLast(page, single);

    // The layout loses an image only while it is in step with the members.
    if (m_live.layout.image.size() == m_slots.size())
        m_live.layout.image.removeLast();
    QLabel *last = m_slots.takeLast();
    last->hide();
    last->setParent(nullptr);
    last->deleteLater();     // it may be the slot whose event is being handled
    placeSlotRow(page, lines);
}

// ---- Showing the document's pictures -------------------------------------------------------------

void ReportPageView::showDocument(const ExamDocument *doc)
{
    m_doc = doc;
    // The view draws each slot and line picture from the document whenever it signals a change.
    connect(doc, &ExamDocument::slotChanged, this, &ReportPageView::showStill);
    connect(doc, &ExamDocument::slotsChanged, this, [this] {
        for (int i = 0; i < m_slots.size(); ++i)
            showStill(i);
    });
    connect(doc, &ExamDocument::lineChanged, this, &ReportPageView::showLine);
    connect(doc, &ExamDocument::linesChanged, this, [this] {
        for (int i = 0; i < m_lines.size(); ++i)
            showLine(i);
    });
}

namespace {
void showImage(QLabel *label, const QImage &picture)
{
    if (!label)
        return;
    // A null picture empties the label.
    if (picture.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(picture));
}
} // namespace

void ReportPageView::showStill(int i)
{
    // An index with no slot gives null, which showImage ignores; without a document the slot is
    // cleared.
    showImage(m_slots.value(i), m_doc ? m_doc->slotPicture(i) : QImage());
}

void ReportPageView::showLine(int i)
{
    showImage(m_lines.value(i), m_doc ? m_doc->linePicture(i) : QImage());
}

QString ReportPageView::slotFile(int i) const
{
    return m_doc ? m_doc->slotFile(i) : QString();
}

QString ReportPageView::lineTag(int i) const
{
    return m_doc ? m_doc->lineTag(i) : QString();
}

// ---- Reading back what the page shows ------------------------------------------------------------

ReportLayout ReportPageView::shownLayout() const
{
    ReportLayout l;
    // Labels keep their tag, read from the control.
    appendShown(m_labels, l.label, [](const QLabel *w) {
        LayoutElement e = labelElement(w, w->text());
        e.tag = ctlTag(w);
        return e;
    });
    appendShown(m_boxes, l.dan, boxElement);
    appendShown(m_bodies, l.text, bodyElement);
    // Each slot's file comes from its own index, even though hidden slots are skipped.
    for (int i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i]->isHidden())
            l.image.append(pictureElement(m_slots[i], slotFile(i)));
    for (int i = 0; i < m_lines.size(); ++i)
        if (!m_lines[i]->isHidden())
            l.line.append(pictureElement(m_lines[i], lineTag(i)));
    for (int i = 0; i < m_captions.size(); ++i)
        if (!m_captions[i]->isHidden())
            l.field.append(fieldElement(m_captions[i], m_values.value(i)));
    // The logo and annotation picture are always written, with their visibility.
    setSingleKeys(m_logo, l.ico);
    setSingleKeys(m_hint, l.hint);
    l.hint.picture = ctlTag(m_hint);
    appendShown(m_hintLabels, l.lbHint, [](const QLabel *w) { return labelElement(w, w->text()); });
    return l;
}

ReportPage ReportPageView::shownPage() const
{
    using namespace pagedescription;
    ReportPage pg;
    // Unlike shownLayout, every member is read, hidden ones too, each with its visibility.
    for (const QLabel *m : m_labels)
        pg.labels.append(caption(m));
    for (const QLineEdit *m : m_boxes)
        pg.dans.append(box(m));
    for (const RichTextBox *m : m_bodies)
        pg.bodies.append(body(m));
    for (int i = 0; i < m_slots.size(); ++i)
        pg.stills.append(picture(m_slots[i], slotFile(i)));
    for (int i = 0; i < m_lines.size(); ++i)
        pg.lines.append(picture(m_lines[i], lineTag(i)));
    for (const QLabel *m : m_captions)
        pg.fieldCaptions.append(caption(m));
    for (const QLineEdit *m : m_values)
        pg.fieldValues.append(box(m));
    pg.logo = picture(m_logo);
    pg.hint = picture(m_hint);
    for (const QLabel *m : m_hintLabels)
        pg.hintLabels.append(hintLabel(m, m_hint));
    pg.footer = caption(m_footer);
    return pg;
}

PageDesign ReportPageView::design() const
{
    using namespace pagedescription;
    PageDesign d;
    // The design is member 0 of each array, the look later members copy.
    d.label = caption(m_labels[0]);
    d.dan = box(m_boxes[0]);
    d.fieldCaption = caption(m_captions[0]);
    d.fieldValue = box(m_values[0]);
    d.hintLabel = caption(m_hintLabels[0]);
    // The annotation label's background comes from its palette's Window colour.
    d.hintLabel.background = m_hintLabels[0]->palette().color(QPalette::Window);
    d.footer = caption(m_footer);
    d.body = m_bodies[0]->geometry();
    d.bodyFont = m_bodies[0]->font();
    d.bodyColor = m_bodies[0]->palette().color(QPalette::Text);
    d.still = m_slots[0]->geometry();
    d.line = m_lines[0]->geometry();
    d.logo = picture(m_logo);
    d.hint = picture(m_hint);
    // The colour numbers given to member 0s, "" for those never given one.
    d.labelColor = givenColor(m_labels[0]);
    d.danColor = givenColor(m_boxes[0]);
    d.fieldCaptionColor = givenColor(m_captions[0]);
    d.fieldValueColor = givenColor(m_values[0]);
    d.hintLabelColor = givenColor(m_hintLabels[0]);
    d.danTabIndex = ctlHelpContext(m_boxes[0]);
    return d;
}
