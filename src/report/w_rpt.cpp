/*
 * Hosts one report page window per tag, kept in a file-wide registry of guarded pointers so byTag,
 * create and reportOf find a live window or read null once it is gone. The constructor builds the
 * page view, then the editor, annotations and pick aids, and routes each page member by its object
 * name to the part that handles it; members made later arrive through the view's memberMade
 * signal. Slot and line labels are watched here for clicks and still drops, while each slot or
 * line change goes to the examination chosen by the window's tag. A one-second timer shows or
 * hides the unsaved badge.
 */
#include "report/w_rpt.h"

#include "images/stilldrop.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/bounded.h"
#include "model/reportinfront.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "report/annotations.h"
#include "report/editor.h"
#include "report/examlifecycle.h"
#include "report/pickaids.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace {

// Dynamic property names under which the layout's per-control tag text and help-context number are
// kept.
const char *kTagProp = "tag";
const char *kHelpProp = "helpContextID";

// The mouse wheel anywhere over a report window scrolls its page (the classic window took
// every wheel message of its thread).
class WheelFilter : public QObject {
public:
    // Parented to the report window, so the filter is destroyed with it although it is installed
    // on the whole application.
    WheelFilter(QWidget *window, QScrollBar *bar) : QObject(window), m_window(window), m_bar(bar) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        // Only wheel events aimed at the window or one of its descendants are handled; all others
        // pass on untouched.
        if (!w || (w != m_window && !m_window->isAncestorOf(w)))
            return false;
        // A notch moves 24; one that would pass an end is refused, the page stays.
        const int next = m_bar->value() - static_cast<QWheelEvent *>(event)->angleDelta().y() / 5;
        if (next >= m_bar->minimum() && next <= m_bar->maximum())
            m_bar->setValue(next);
        // Taken even when refused at an end, so no child box or body scrolls itself under the
        // wheel.
        return true;
    }

private:
    QWidget *m_window;
    QScrollBar *m_bar;
};

// Tag-to-window registry shared by every report window; QPointer makes a destroyed window read as
// null rather than dangling.
QHash<QString, QPointer<w_rpt>> &windows()
{
    static QHash<QString, QPointer<w_rpt>> all;
    return all;
}

// A layout whose path contains this text counts as a standard template, where a right click
// removes a slot instead of emptying it.
bool isStandardLayout() { return appState().g_layout_path.contains(QStringLiteral("标准")); }

} // namespace

// A null control reads as an empty tag or help number 0, and setting on null does nothing.
QString ctlTag(const QObject *c) { return c ? c->property(kTagProp).toString() : QString(); }
void setCtlTag(QObject *c, const QString &tag) { if (c) c->setProperty(kTagProp, tag); }
int ctlHelpContext(const QObject *c) { return c ? c->property(kHelpProp).toInt() : 0; }
void setCtlHelpContext(QObject *c, int n) { if (c) c->setProperty(kHelpProp, n); }

// ---- Window ---------------------------------------------------------------------------------

w_rpt *w_rpt::byTag(const QString &tag)
{
    // An unknown tag and a destroyed window both give null.
    return windows().value(tag).data();
}

w_rpt *activeReport()
{
    return reportOf(shownDocument());
}

w_rpt *reportOf(const ExamDocument &exam)
{
    // An opened examination maps to rpt_open, any other to rpt_cur; the window may still not
    // exist.
    return w_rpt::byTag(exam.isOpened() ? QStringLiteral("rpt_open") : QStringLiteral("rpt_cur"));
}

w_rpt *w_rpt::create(const QString &tag, QWidget *parent)
{
    // A live window is returned as is, so the constructor and its form_load run once per tag while
    // the window lives.
    if (w_rpt *w = byTag(tag))
        return w;
    return new w_rpt(tag, parent);
}

w_rpt::w_rpt(const QString &tag, QWidget *parent)
    : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("w_rpt"));
    setProperty(kTagProp, tag);
    // Registered before the page is built, so byTag finds this window during the rest of
    // construction.
    windows().insert(tag, this);
    setWindowTitle(QStringLiteral("书写报告"));
    resize(1000, 700);
    m_view = new ReportPageView(this);
    m_view->showDocument(&examination());
    // The empty page shows one empty slot and line, unshown, until a layout is laid out.
    examination().setStills(QVector<ExamDocument::Picture>(1));
    examination().setLines(QVector<ExamDocument::Picture>(1));
    // The editor and the annotations must exist before any wiring, because wireMember hands each
    // member to one of them.
    m_editor = new ReportEditor(this);
    m_annotations = new ReportAnnotations(this, m_view);
    buildBadge();
    // Element 0 of each array always exists, so these first members are wired now; members the
    // view makes later come through memberMade.
    for (const auto *array : {&labels(), &fieldCaptions(), &stillSlots(), &lines(), &annotationLabels()})
        wireMember(array->first());
    wireMember(boxes().first());
    wireMember(bodies().first());
    wireMember(fieldBoxes().first());
    connect(m_view, &ReportPageView::memberMade, this, &w_rpt::wireMember);
    m_aids = new PickAids(this);
    m_view->buildFooter();
    // Needs the badge from buildBadge, which pageViewResize raises over the page.
    pageViewResize();
    form_load();
}

w_rpt::~w_rpt()
{
    // The members are gone before the widget hides its children; the parts that watch them
    // must not see that.
    delete m_editor;
    m_editor = nullptr;
    delete m_aids;
    m_aids = nullptr;
    delete m_annotations;
    m_annotations = nullptr;
    // Only its own entry is removed, so another window registered later under the same tag stays
    // findable.
    if (windows().value(m_tag) == this)
        windows().remove(m_tag);
}

// The badge "unsaved" over the page's corner, shown while the current examination is modified.
void w_rpt::buildBadge()
{
    f_xx = new QFrame(this);
    f_xx->setObjectName(QStringLiteral("f_xx"));
    f_xx->setAutoFillBackground(true);
    QPalette badgePal = f_xx->palette();
    badgePal.setColor(QPalette::Window, Qt::white);
    badgePal.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    f_xx->setPalette(badgePal);
    lb_xx = new QLabel(QStringLiteral("当前报告状态：未保存"), f_xx);
    lb_xx->setObjectName(QStringLiteral("lb_xx"));
    // The label sits 4 pixels in and 2 down, and the frame adds that margin on both sides: a 150
    // by 20 label gives a 158 by 24 frame.
    lb_xx->move(4, 2);
    lb_xx->adjustSize();
    f_xx->resize(lb_xx->width() + 8, lb_xx->height() + 4);
    f_xx->hide();

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &w_rpt::Timer2_Timer);
    Timer2->start();
}

void w_rpt::wireMember(QWidget *member)
{
    const QString kind = member->objectName();
    // Still slots take drops, and their mouse and drag events come to eventFilter; lines only need
    // their clicks.
    if (kind == QLatin1String("c_image")) {
        member->setAcceptDrops(true);
        member->installEventFilter(this);
    } else if (kind == QLatin1String("c_line")) {
        member->installEventFilter(this);
    } else if (kind == QLatin1String("lb_hint")) {
        m_annotations->watchLabel(static_cast<QLabel *>(member));
    } else {
        // Boxes, bodies, labels and captions take the operator's input through the editor.
        m_editor->watch(member);
    }
}

void w_rpt::form_load()
{
    // Size of the first body's font from the template panel's setting.
    RichTextBox *first = body(0);
    // body(0) is not null here, since member 0 of each array always exists.
    QFont f = first->font();
    f.setPointSizeF(firstBodyPoints());
    first->setFont(f);

    // Installed on the whole application so wheels over any child reach it; the filter itself
    // limits them to this window.
    qApp->installEventFilter(new WheelFilter(this, verticalBar()));
    m_view->loadFooter();
}

bool w_rpt::event(QEvent *event)
{
    // Show as well as activation, so the interface colour is applied on the first show.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Form_Activate();
    return QWidget::event(event);
}

bool w_rpt::focusNextPrevChild(bool next)
{
    // The editor goes first and may take Tab itself; once destruction has begun m_editor is null
    // and Qt's own order is used.
    if (m_editor && m_editor->tabFrom(QApplication::focusWidget(), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void w_rpt::Form_Activate()
{
    const QString colour = appState().g_interface_color;
    // A blank setting leaves the palettes as they are.
    if (colour.trimmed().isEmpty())
        return;
    const QColor c = vbColor(vbColorNumber(colour));
    // Both the window and the page viewport take the colour and fill their background with it, so
    // the whole surround changes.
    for (QWidget *w : {static_cast<QWidget *>(this), viewport()}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

// ---- Events -------------------------------------------------------------------------------------

void w_rpt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pageViewResize();
}

void w_rpt::pageViewResize()
{
    m_view->fit(contentsRect());
    // Fitting the view may put it over the badge, so the badge is raised again.
    f_xx->raise();
}

void w_rpt::Timer2_Timer()
{
    // Both windows follow the current examination: the badge shows while it is modified and the
    // report in front is not the opened one.
    f_xx->setVisible(currentDocument().modified() && !reportInFront().opened());
    if (f_xx->isVisible())
        f_xx->raise();
}

bool w_rpt::eventFilter(QObject *watched, QEvent *event)
{
    auto *picture = qobject_cast<QLabel *>(watched);
    // Only labels are watched here; other objects go to the base filter.
    if (!picture)
        return QWidget::eventFilter(watched, event);
    if (const int si = int(stillSlots().indexOf(picture)); si >= 0)
        return slotEvent(si, event) || QWidget::eventFilter(watched, event);
    const int li = int(lines().indexOf(picture));
    // Line clicks are reported on release and not consumed, so the label still sees the event.
    if (li >= 0 && event->type() == QEvent::MouseButtonRelease)
        emit lineClicked(li);
    return QWidget::eventFilter(watched, event);
}

// Right button, double click and the drag of a still on slot index; true when taken.
bool w_rpt::slotEvent(int index, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Only the right button is taken; a left press passes on to the label.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
            return false;
        c_image_RightClick(index);
        return true;
    case QEvent::MouseButtonDblClick:
        emit slotDoubleClicked(index);
        return true;
    case QEvent::DragEnter:
    // Every drag over a slot is taken here, accepted or ignored by acceptsStill, so the label's
    // own handling never decides.
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        if (acceptsStill(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop:
        return dropOnSlot(index, static_cast<QDropEvent *>(event));
    default:
        return false;
    }
}

// Only the image list's own drag, and the still it names: a slot keeps a file name of this
// report's image folder, so a still of another folder is refused.
bool w_rpt::dropOnSlot(int index, QDropEvent *drop)
{
    QString dir, name;
    if (!acceptsStill(drop->mimeData()) || !stillFromMime(drop->mimeData(), &dir, &name)) {
        drop->ignore();
        // A refused drop is still reported as taken, so nothing else handles it.
        return true;
    }
    drop->acceptProposedAction();
    // The modified flag is set only when the document reports that the slot changed.
    if (dropStillOnSlot(examination(), index, dir, name))
        pictureEdited();
    return true;
}

bool w_rpt::acceptsStill(const QMimeData *mime) const
{
    QString dir, name;
    // The name must be a bare file name, with no separator and not . or .., so it stays inside the
    // folder compared below.
    if (!stillFromMime(mime, &dir, &name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return false;
    const QString own = examination().imageDir();
    // Paths compare after cleanPath, so "D:/exam/image/" matches "D:/exam/image"; an examination
    // without an image folder refuses every drag.
    return !own.isEmpty() && QDir::cleanPath(own) == QDir::cleanPath(dir);
}

ExamDocument &w_rpt::examination() const
{
    return m_tag == QLatin1String("rpt_open") ? openedDocument() : currentDocument();
}

void w_rpt::pictureEdited()
{
    examlifecycle::pictureEdited(examination());
}

// ---- Operations the window forwards ----------------------------------------------------------

void w_rpt::hidelist()
{
    m_aids->hide();
    m_annotations->hideList();
}

void w_rpt::s_loadrpt()
{
    // Laid out as this window's own examination, whichever report is in front.
    loadPage(examlifecycle::pageSourceOf(examination().isOpened()));
}

void w_rpt::loadPage(const PageSource &src)
{
    AppState &s = appState();
    // The global loading flag spans the whole build, bodies and panel fill included, while the
    // editor's filling flag covers only the view's build.
    s.g_fields_loading = true;
    // The record fields a build fills are not the operator's edits.
    m_editor->setFillingFields(true);
    const ReportPageView::Pictures shown = m_view->load(src);
    // The pictures the new layout shows replace the document's slots and lines, so the slot count
    // matches the slot members again.
    examination().setStills(shown.stills);
    examination().setLines(shown.lines);
    m_editor->setFillingFields(false);
    m_editor->showBodies(src);
    if (!src.printOnly)
        m_editor->fillFieldsFromPanel();
    s.g_fields_loading = false;
}

void w_rpt::showInstitutionName()
{
    m_view->showInstitutionName();
}

bool w_rpt::s_new()
{
    return examlifecycle::startNew(*this);
}

bool w_rpt::saveFiles(SavedFiles *files, QString *error) const
{
    // The window's own examination, whichever report is in front: the quit saves the
    // current one while the opened one may be shown.
    return liveSavedFiles(examination(), m_view->live(), appState().g_app_dir, files, error, bodySelectionFonts());
}

ReportLayout w_rpt::currentLayout() const
{
    return liveSavedLayout(examination(), m_view->live(), appState().g_app_dir, bodySelectionFonts());
}

// ---- What other windows ask of the page -------------------------------------------------------

void w_rpt::setPageColour(const QColor &colour) { m_view->setPageColour(colour); }

QString w_rpt::fieldColumn(int i) const
{
    // value() gives null for an index out of range, so a missing box or caption gives a null
    // string.
    if (!fieldBoxes().value(i) || !fieldCaptions().value(i))
        return QString();
    const QString column = m_editor->columnOf(i);
    // A field that exists but has no column gives an empty, non-null string, so callers can tell
    // it from a missing field.
    return column.isNull() ? QStringLiteral("") : column;
}

bool w_rpt::focusBox(int i) { return m_editor->focusBox(i); }
bool w_rpt::focusField(int i) { return m_editor->focusField(i); }
bool w_rpt::focusBody(int i) { return m_editor->focusBody(i); }
bool w_rpt::writeIntoBody(int i, const QString &text) { return m_editor->writeIntoBody(i, text); }
bool w_rpt::writeAtBodyStart(int i, const QString &text) { return m_editor->writeAtBodyStart(i, text); }
bool w_rpt::setBodyText(int i, const QString &text) { return m_editor->setBodyText(i, text); }
QString w_rpt::bodySelection(int i) const { return m_editor->bodySelection(i); }
std::optional<double> w_rpt::bodyFontSize(int i) const { return m_editor->bodyFontSize(i); }
bool w_rpt::setBodyFontSize(int i, double points) { return m_editor->setBodyFontSize(i, points); }
bool w_rpt::pickSelectionFont(int i) { return m_editor->pickSelectionFont(i); }

// ---- Slot row of a standard template ---------------------------------------------------------

void w_rpt::add_imgbz()
{
    // The view and the document each grow by one slot, keeping the two counts equal.
    m_view->addSlot();
    examination().appendSlot();
}

namespace {
// The place the template of the report shown gives a single slot.
TemplateSlot templateSingleSlot()
{
    const QString templ = shownDocument().templ();
    // The file is <app dir>rpt_template/<template>.ini of the examination shown, read from its
    // image section.
    const QString file = appState().g_app_dir + QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini");
    auto number = [&](const char *key) {
        // Each value is bounded to the page's pixel range; a missing or rejected key gives no
        // value.
        return boundedNumber(layoutNumber(ini_read(QStringLiteral("image"), QLatin1String(key), file)),
                             bounds::kPagePixels, file);
    };
    // Rounds half away from zero: 12.5 gives 13.
    auto px = [](double v) { return int(std::lround(v)); };
    TemplateSlot single;
    // A missing left or top becomes -1.
    single.left = px(number("LEFT1").value_or(-1));
    single.top = px(number("TOP1").value_or(-1));
    // Width and height are set only when positive; otherwise the TemplateSlot defaults stand.
    if (const auto v = number("WIDTH1"); v && *v > 0) single.width = px(*v);
    if (const auto v = number("HEIGHT1"); v && *v > 0) single.height = px(*v);
    return single;
}
} // namespace

void w_rpt::c_image_RightClick(int index)
{
    if (index < 0 || index >= stillSlots().size())
        return;
    // With several slots in a standard layout, the view drops its last slot member, given the
    // template's single-slot place, while the document removes the clicked slot; a lone slot, or
    // any other layout, only empties it.
    if (isStandardLayout() && stillSlots().size() > 1) {
        m_view->removeLastSlot(templateSingleSlot());
        examination().removeSlot(index);
    } else {
        setSlot(index, QString(), QImage());
    }
    examlifecycle::slotChanged();
}

bool w_rpt::slotShown(int index) const
{
    const QLabel *slot = stillSlots().value(index);
    // value() gives null out of range, so an unknown index reads as not shown.
    return slot && !slot->isHidden();
}

void w_rpt::setSlot(int index, const QString &file, const QImage &picture)
{
    examination().setSlot(index, file, picture);
}

void w_rpt::setLine(int index, const QString &tag, const QImage &picture)
{
    examination().setLine(index, tag, picture);
}

int w_rpt::lineIndex(const QObject *line) const
{
    // Linear search by pointer; a null pointer or a label that is not a line gives -1.
    for (int i = 0; i < lines().size(); ++i)
        if (lines()[i] == line)
            return i;
    return -1;
}
