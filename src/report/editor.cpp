#include "report/editor.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "model/reportlayout.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/rtf/rtfwriter.h"
#include "records/patientpanel.h"
#include "records/phraselist.h"
#include "records/reportside.h"
#include "records/w_fieldwrite.h"
#include "report/examlifecycle.h"
#include "report/pickaids.h"
#include "report/w_rpt.h"
#include "widgets/shell.h"

#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QListWidget>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <numeric>

namespace {

void setBase(QLineEdit *box, const QColor &c)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, c);
    box->setPalette(p);
}

} // namespace

EditorHooks &editorHooks()
{
    static EditorHooks hooks;
    return hooks;
}

QVector<int> enterChain(const QVector<int> &tabNumbers, int from, int minimum)
{
    QVector<int> out;
    if (from < 0 || from >= tabNumbers.size())
        return out;
    const int n = tabNumbers[from];
    if (n < minimum)
        return out;
    for (int j = 0; j < tabNumbers.size(); ++j)
        if (tabNumbers[j] == n + 1)
            out.append(j);
    return out;
}

QVector<int> tabOrder(const QVector<TabStop> &stops)
{
    // Numbered boxes first, then the boxes without a number, then the bodies.
    auto group = [](const TabStop &s) { return s.body ? 2 : s.tabNumber >= 1 ? 0 : 1; };
    QVector<int> order(stops.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TabStop &x = stops[a], &y = stops[b];
        if (group(x) != group(y))
            return group(x) < group(y);
        if (group(x) == 0 && x.tabNumber != y.tabNumber)
            return x.tabNumber < y.tabNumber;
        if (x.place.top() != y.place.top())
            return x.place.top() < y.place.top();
        return x.place.left() < y.place.left();
    });
    return order;
}

QString newPhraseListId(const QString &folder)
{
    QRandomGenerator gen{quint32(QDateTime::currentMSecsSinceEpoch())};
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    for (;;) {
        const QString id = QString::number(gen.bounded(9999999));
        if (!QFileInfo::exists(dir + id + QStringLiteral(".flt")))
            return id;
    }
}

ReportEditor::ReportEditor(w_rpt *report)
    : QObject(report)
    , m_r(report)
{
    cmd_listset = new QFrame(report->pageWidget());
    cmd_listset->setObjectName(QStringLiteral("cmd_listset"));
    Label3 = new QLabel(cmd_listset);
    Label3->setObjectName(QStringLiteral("Label3"));
    QPalette hintPal = Label3->palette();
    hintPal.setColor(QPalette::WindowText, QColor(192, 192, 0));
    Label3->setPalette(hintPal);
    Label3->setGeometry(2, 2, 300, 18);
    cmd_listset->resize(304, 22);
    cmd_listset->hide();
}

void ReportEditor::watch(QWidget *element)
{
    watchChanges(element);
    element->installEventFilter(this);
    if (auto *body = qobject_cast<RichTextBox *>(element)) {
        // A body's mouse arrives at its viewport; its own menu gives way to the text menu.
        body->viewport()->installEventFilter(this);
        body->setContextMenuPolicy(Qt::NoContextMenu);
    }
}

bool ReportEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The element the operator was last in. A report window is shown and hidden only by the
    // station (W_MDI::placeReportInFront, the live video), and Qt then passes the keyboard
    // through the boxes of the page that goes or comes: none of those is where the operator was.
    // Nor is the box a window activated again hands the keyboard back to: the one the window
    // held last, which may be such a box when a question took the window meanwhile.
    if (event->type() == QEvent::FocusIn && s_moving == 0
        && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
        m_lastFocus = qobject_cast<QWidget *>(watched);
    if (auto *edit = qobject_cast<QLineEdit *>(watched)) {
        if (const int i = int(m_r->boxes().indexOf(edit)); i >= 0 && boxEvent(i, false, event))
            return true;
        if (const int j = int(m_r->fieldBoxes().indexOf(edit)); j >= 0 && boxEvent(j, true, event))
            return true;
    } else if (auto *label = qobject_cast<QLabel *>(watched)) {
        if (labelEvent(label, event))
            return true;
    } else if (bodyEvent(watched, event)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// One-line box i (a record field's value box when field); true when the event is taken.
bool ReportEditor::boxEvent(int i, bool field, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The window activated again (a dialog or another window gone) gives the box back its
        // focus: the operator did not come to it, and no aid opens.
        const QScopedValueRollback quiet(m_quietFocus, m_quietFocus || s_moving > 0
                                         || static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason);
        field ? t_field_GotFocus(i) : c_dan_GotFocus(i);
        return false;
    }
    case QEvent::FocusOut:
        field ? t_field_LostFocus(i) : c_dan_LostFocus(i);
        return false;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            field ? t_field_Click(i) : c_dan_Click(i);
        return false;
    case QEvent::MouseButtonDblClick:
        field ? t_field_DblClick(i) : c_dan_DblClick(i);
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            field ? t_field_KeyPress(i) : c_dan_KeyPress(i);
            return true;
        }
        // Esc closes the box's aid (and goes on to the station's Esc).
        if (key == Qt::Key_Escape && m_r->aids())
            m_r->aids()->escape();
        // Down arrow in a box whose pick list is shown: into the list.
        return key == Qt::Key_Down && m_r->aids() && m_r->aids()->enterList();
    }
    default:
        return false;
    }
}

// A record caption, or a label of the page (its check marks); true when the event is taken.
bool ReportEditor::labelEvent(QLabel *label, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (const int i = int(m_r->fieldCaptions().indexOf(label)); i >= 0) {
        switch (type) {
        case QEvent::MouseButtonPress: c_field_MouseDown(i); break;
        case QEvent::MouseButtonRelease: c_field_MouseUp(i); break;
        case QEvent::MouseButtonDblClick: c_field_DblClick(i); return true;
        default: break;
        }
    } else if (const int k = int(m_r->labels().indexOf(label)); k >= 0 && m_r->aids()) {
        if (type == QEvent::MouseButtonPress)
            m_r->aids()->c_label_MouseDown(k, static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton);
        else if (type == QEvent::MouseButtonDblClick)
            m_r->aids()->c_label_DblClick(k);
    }
    return false;
}

// A body or its viewport (where its mouse arrives); true when the event is taken.
bool ReportEditor::bodyEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    for (int k = 0; k < m_r->bodies().size(); ++k) {
        RichTextBox *body = m_r->body(k);
        if (watched == body && type == QEvent::ContextMenu)
            return true;
        // Tab stays a character of the body; Shift+Tab goes back to the element before it.
        if (watched == body && type == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const bool back = key->key() == Qt::Key_Backtab
                || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
            return back && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && tabFrom(body, false);
        }
        if (watched != body->viewport())
            continue;
        // The viewport gets every kind of event; only a mouse event is read as one.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            c_text_MouseDown(k, mouse->globalPosition().toPoint());
            return true;
        }
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            c_text_Click(k);
        return false;
    }
    return false;
}

// ---- Changes ---------------------------------------------------------------------------------

// The change handlers of the boxes, bodies and record fields; a label changes by the aids.
void ReportEditor::watchChanges(QWidget *element)
{
    const QString kind = element->objectName();
    if (kind == QLatin1String("c_dan")) {
        auto *box = static_cast<QLineEdit *>(element);
        connect(box, &QLineEdit::textChanged, this, [this, box] { c_dan_Change(int(m_r->boxes().indexOf(box))); });
    } else if (kind == QLatin1String("t_field")) {
        auto *box = static_cast<QLineEdit *>(element);
        connect(box, &QLineEdit::textChanged, this,
                [this, box] { t_field_Change(int(m_r->fieldBoxes().indexOf(box))); });
    } else if (kind == QLatin1String("c_text")) {
        auto *box = static_cast<RichTextBox *>(element);
        connect(box, &QTextEdit::textChanged, this, [this, box] { c_text_Change(int(m_r->bodies().indexOf(box))); });
        // What is typed in a body stays in view; a caret put by the mouse is in view already.
        connect(box, &QTextEdit::cursorPositionChanged, this, [this, box] {
            if (box->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton)
                showCaret(box);
        });
    }
}

void ReportEditor::c_label_Change(int) { examlifecycle::pageTyped(); }
void ReportEditor::c_dan_Change(int) { examlifecycle::pageTyped(); }
void ReportEditor::c_text_Change(int index)
{
    bodyEdited(index);
    examlifecycle::pageTyped();
}

void ReportEditor::bodyEdited(int index)
{
    if (const RichTextBox *box = m_r->body(index))
        m_r->examination().setBody(index, writeRtf(box->document()), box->Text());
}

void ReportEditor::showBodies(const PageSource &src)
{
    // The bodies the page laid out are the examination's: a saved report's come from its
    // files, and each box shows what its body holds.
    ExamDocument &exam = m_r->examination();
    QStringList names;
    for (const RichTextBox *b : m_r->bodies()) {
        if (!b->isHidden())
            names << b->toolTip();
    }
    exam.setBodies(names);
    if (src.opened)
        exam.loadStoredBodies(src.examDir, src.templ);
    for (int i = 0; i < exam.bodyCount(); ++i) {
        const QByteArray stored = exam.bodyRtf(i);
        if (!stored.isNull())
            m_r->body(i)->setTextRTF(stored);
        bodyEdited(i);
    }
}

void ReportEditor::t_field_Change(int index)
{
    const QVector<QLineEdit *> &values = m_r->fieldBoxes();
    const QVector<QLabel *> &captions = m_r->fieldCaptions();
    if (m_fillingFields || index < 0 || index >= values.size() || index >= captions.size())
        return;
    // The edit goes into this report's examination; its panel and this box follow it.
    const QString column = records::columnOfCaption(captions[index]->text());
    if (!column.isNull())
        m_r->examination().setRecordValue(column, values[index]->text());
}

void ReportEditor::fillFieldsFromPanel()
{
    const QVector<QLineEdit *> &values = m_r->fieldBoxes();
    const QVector<QLabel *> &captions = m_r->fieldCaptions();
    for (int i = 0; i < captions.size() && i < values.size(); ++i) {
        const QString column = records::columnOfCaption(captions[i]->text());
        const QString v = column.isNull() ? QString() : m_r->examination().recordValue(column);
        if (!v.isNull() && values[i]->text() != v)
            values[i]->setText(v);
    }
}

// ---- Bodies ----------------------------------------------------------------------------------

void ReportEditor::init_text()
{
    if (m_bodiesGrown)
        return;
    m_r->pageView()->growBodies();
    m_bodiesGrown = true;
}

namespace {
// Does what with an element of the page that exists; false when it does not.
template <typename Element, typename What> bool onElement(Element *element, What what)
{
    if (element)
        what(element);
    return element;
}
} // namespace

// A writing aid gives the focus back to the box it wrote for: the page shows it. A body shows
// the caret where the aid writes (a capture gives a body the focus and leaves the page).
bool ReportEditor::focusBox(int i) { return onElement(m_r->boxes().value(i), [this](QLineEdit *b) { b->setFocus(); showFocused(b); }); }
bool ReportEditor::focusField(int i) { return onElement(m_r->fieldBoxes().value(i), [this](QLineEdit *b) { b->setFocus(); showFocused(b); }); }
bool ReportEditor::focusBody(int i) { return onElement(m_r->body(i), [](RichTextBox *b) { b->setFocus(); }); }

bool ReportEditor::writeIntoBody(int i, const QString &text)
{
    return onElement(m_r->body(i), [&text](RichTextBox *b) { b->setSelText(text); });
}

bool ReportEditor::writeAtBodyStart(int i, const QString &text)
{
    return onElement(m_r->body(i), [&text](RichTextBox *b) {
        b->setSelStart(0);
        b->setSelText(text);
    });
}

bool ReportEditor::setBodyText(int i, const QString &text)
{
    return onElement(m_r->body(i), [&text](RichTextBox *b) { b->setText(text); });
}

QString ReportEditor::bodySelection(int i) const
{
    const RichTextBox *body = m_r->body(i);
    return body ? body->SelText() : QString();
}

std::optional<double> ReportEditor::bodyFontSize(int i) const
{
    if (const RichTextBox *body = m_r->body(i))
        return body->font().pointSizeF();
    return std::nullopt;
}

bool ReportEditor::setBodyFontSize(int i, double points)
{
    RichTextBox *b = m_r->body(i);
    if (!b)
        return false;
    QFont f = b->font();
    f.setPointSizeF(points);
    m_r->pageView()->setBodyFont(i, f);
    // Text typed in another size takes it too; the caret stays where it was.
    const int caret = b->SelStart();
    b->setSelStart(0);
    b->setSelLength(int(b->Text().size()));
    b->setSelFontSize(points);
    b->setSelStart(caret);
    return true;
}

bool ReportEditor::pickSelectionFont(int i)
{
    RichTextBox *b = m_r->body(i);
    if (!b)
        return false;
    // What the selection shows where it is one; the box's own font where it mixes.
    QFont font = b->font();
    if (const auto name = b->SelFontName())
        font.setFamily(*name);
    if (const auto size = b->SelFontSize())
        font.setPointSizeF(*size);
    if (const auto bold = b->SelBold())
        font.setBold(*bold);
    if (const auto italic = b->SelItalic())
        font.setItalic(*italic);
    if (const auto strike = b->SelStrikeThru())
        font.setStrikeOut(*strike);
    if (const auto underline = b->SelUnderline())
        font.setUnderline(*underline);
    if (!dlgFont(font, b))
        return false;
    b->setSelFontName(font.family());
    b->setSelFontSize(font.pointSizeF());
    b->setSelBold(font.bold());
    b->setSelItalic(font.italic());
    b->setSelStrikeThru(font.strikeOut());
    b->setSelUnderline(font.underline());
    // Qt's font dialog carries no colour: the colour dialog follows it, preset from the
    // selection (the box's text colour where it mixes); cancelling it keeps the colours.
    QColor colour = b->SelColor().value_or(b->palette().color(QPalette::Text));
    if (dlgColor(colour, b))
        b->setSelColor(colour);
    return true;
}

void ReportEditor::c_text_Click(int i)
{
    if (m_r->aids())
        m_r->aids()->hide();
    AppState &s = appState();
    s.g_focus_kind = QStringLiteral("text");
    s.g_focus_text_index = i;
    init_text();
}

void ReportEditor::c_text_MouseDown(int i, const QPoint &globalPos)
{
    if (i < 0 || i >= m_r->bodies().size() || !editorHooks().textMenu)
        return;
    const bool canCopy = m_r->body(i)->textCursor().hasSelection();
    // The menu shows at once: its paste asks the clipboard's owner, which may never answer.
    editorHooks().textMenu(m_r, i, globalPos, canCopy, true);
}

// ---- Tab order and the part of the page in view ------------------------------------------------

QVector<QWidget *> ReportEditor::tabStops() const
{
    QVector<QWidget *> widgets;
    QVector<TabStop> stops;
    const QRect page = m_r->pageWidget()->rect();
    auto add = [&](QWidget *w, int number, bool body) {
        // Only an element the page shows can take typing.
        if (w->isHidden() || !w->isEnabled() || !page.intersects(w->geometry()))
            return;
        widgets.append(w);
        stops.append({number, w->geometry(), body});
    };
    for (QLineEdit *b : m_r->boxes())
        add(b, ctlHelpContext(b), false);
    for (QLineEdit *b : m_r->fieldBoxes())
        add(b, ctlHelpContext(b), false);
    for (RichTextBox *b : m_r->bodies())
        add(b, 0, true);
    QVector<QWidget *> out;
    for (int i : tabOrder(stops))
        out.append(widgets[i]);
    return out;
}

bool ReportEditor::tabFrom(QWidget *from, bool next)
{
    const QVector<QWidget *> order = tabStops();
    const int at = int(order.indexOf(from));
    if (at < 0) {
        // From the window, its page or scroll bars the walk starts at an end; an aid's own
        // widgets keep Qt's order.
        const QVector<QWidget *> page{m_r, m_r->viewport(), m_r->pageWidget(), m_r->verticalBar(),
                                      m_r->horizontalBar()};
        if (!page.contains(from))
            return false;
    }
    if (order.isEmpty())
        return true;      // nothing on the page takes typing: the focus stays
    const int n = int(order.size());
    const int to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // The page follows the keyboard only, and only here, by Enter and by the writing aids: a
    // focus that the window system moves (a report or window brought forward, a click giving
    // the focus back to the last box, the MDI child's own walk) leaves the page where it is.
    if (m_r->isVisible() && s_moving == 0)
        showFocused(order[to]);
    return true;
}

void ReportEditor::showFocused(QWidget *element)
{
    if (!element)
        return;
    m_r->pageView()->showArea(element->geometry());
    if (auto *body = qobject_cast<RichTextBox *>(element))
        showCaret(body);
}

void ReportEditor::takeKeyboard(bool first)
{
    const QVector<QWidget *> order = tabStops();
    if (order.isEmpty()) {
        m_r->setFocus(Qt::OtherFocusReason);    // nothing on the page takes typing
        return;
    }
    QWidget *to = first ? order.first() : nullptr;
    if (!to) {
        QWidget *last = m_lastFocus.data();
        if (last && order.contains(last) && elementInView(last))
            to = last;
    }
    for (int k = 0; !to && k < order.size(); ++k)
        if (elementInView(order[k]))
            to = order[k];
    if (!to)
        to = order.first();
    putKeyboard(to);
}

void ReportEditor::takeKeyboardBack(QWidget *box)
{
    if (box && tabStops().contains(box))
        putKeyboard(box);
    else
        takeKeyboard(false);
}

void ReportEditor::putKeyboard(QWidget *to)
{
    {
        const QScopedValueRollback quiet(m_quietFocus, true);
        to->setFocus(Qt::OtherFocusReason);
    }
    // The page stays where the operator left it unless it does not show the element.
    if (!elementInView(to))
        showFocused(to);
}

bool ReportEditor::elementInView(QWidget *w) const
{
    const QRect view = m_r->pageView()->areaInView();
    // A body, which may be taller than the view, by its caret.
    if (auto *body = qobject_cast<RichTextBox *>(w))
        return view.contains(body->cursorRect().translated(body->viewport()->pos() + body->pos()).center());
    return view.contains(w->geometry());
}

void keyboardToPageInFront(QWidget *box)
{
    if (const MainShell *mdi = MainShell::existing(); mdi && mdi->captureVisible())
        return;
    if (w_rpt *report = activeReport())
        report->editor()->takeKeyboardBack(box);
}

void ReportEditor::showCaret(RichTextBox *body)
{
    const QRect caret = body->cursorRect().translated(body->viewport()->pos() + body->pos());
    m_r->pageView()->showArea(caret.intersected(body->geometry()));
}

// ---- One-line boxes ----------------------------------------------------------------------------

void ReportEditor::showHint(const QString &text)
{
    const AppState &s = appState();
    if (!s.g_field_hints_on || reportInFront().opened())
        return;
    Label3->setText(text);
    cmd_listset->show();
    cmd_listset->raise();
}

void ReportEditor::placeHint(QWidget *box)
{
    QWidget *hint = cmd_listset;
    hint->move(box->x() - 2, box->y() - hint->height() - 1);
}

void ReportEditor::closeAids(bool clearList)
{
    if (m_r->aids())
        m_r->aids()->hide(clearList);
}

void ReportEditor::c_dan_Click(int i)
{
    // Through the page and back, so that a click into the focused box runs its focus
    // handling (and reopens its aid) again.
    QLineEdit *box = m_r->boxes().value(i);
    if (!box)
        return;
    m_r->viewport()->setFocus(Qt::MouseFocusReason);
    box->setFocus(Qt::MouseFocusReason);
}

void ReportEditor::c_dan_GotFocus(int i)
{
    QLineEdit *box = m_r->boxes().value(i);
    if (!box)
        return;
    AppState &s = appState();
    s.g_focus_kind = QStringLiteral("dan");
    s.g_focus_box_index = i;
    showHint(QStringLiteral("温馨提示:双击下面文本框可以设置内容"));
    placeHint(box);
    closeAids(true);
    m_target = box;
    if (m_r->aids() && !m_quietFocus)
        m_r->aids()->danAid(i);
}

void ReportEditor::c_dan_LostFocus(int)
{
    cmd_listset->hide();
}

void ReportEditor::c_dan_KeyPress(int i)
{
    QVector<int> tabs;
    for (QLineEdit *b : m_r->boxes())
        tabs.append(ctlHelpContext(b));
    const QVector<int> chain = enterChain(tabs, i, 0);
    for (int j : chain)
        m_r->boxes()[j]->setFocus();
    if (!chain.isEmpty())
        showFocused(m_r->boxes()[chain.last()]);
}

void ReportEditor::c_dan_DblClick(int i)
{
    AppState &s = appState();
    QLineEdit *box = m_r->boxes().value(i);
    if (reportInFront().opened() || !box)
        return;
    s.g_fieldlist_mode = QStringLiteral("dan");
    s.g_fieldlist_index = i;
    // The dialog's default goes into this box.
    stationWindows().g_fieldlist_target = box;
    // Only the current report gets here, and its layout in use is its template (the opened
    // report, shown in between, may have moved g_layout_path to a saved report).
    const QString layout =
        s.g_app_dir + QStringLiteral("rpt_template/") + currentDocument().templ() + QStringLiteral(".ini");
    const QString folder = s.g_app_dir + QStringLiteral("set_info/bg_info/dan_list/");
    QString id = ctlTag(box);
    if (!id.isEmpty() && !QFileInfo::exists(phraseListPath(s.g_app_dir, id))) {
        id.clear();
        m_r->pageView()->setBoxTag(i, id);
    }
    if (id.isEmpty()) {
        // The id belongs to the layout in use (for the current report: its template).
        id = newPhraseListId(folder);
        m_r->pageView()->setBoxTag(i, id);
        ini_write(QStringLiteral("dan"), QStringLiteral("tag") + QString::number(i + 1), id, layout);
    }
    if (editorHooks().fieldList)
        editorHooks().fieldList(id, phraseListPath(s.g_app_dir, id), 2, layout);
}

// ---- Record fields -----------------------------------------------------------------------------

QString ReportEditor::columnOf(int field) const
{
    QLabel *cap = m_r->fieldCaptions().value(field);
    if (!cap)
        return QString();
    QString c = cap->text();
    c.chop(1);
    return c;
}

int ReportEditor::departmentField() const
{
    for (int j = 0; j < m_r->fieldCaptions().size(); ++j)
        if (records::isDepartmentColumn(columnOf(j)))
            return j;
    return -1;
}

void ReportEditor::c_field_MouseDown(int i)
{
    if (QLabel *cap = m_r->fieldCaptions().value(i)) {
        cap->setFrameShape(QFrame::Box);
        cap->setLineWidth(1);
    }
}

void ReportEditor::c_field_MouseUp(int i)
{
    if (QLabel *cap = m_r->fieldCaptions().value(i))
        cap->setFrameShape(QFrame::NoFrame);
}

void ReportEditor::c_field_DblClick(int i)
{
    AppState &s = appState();
    if (reportInFront().opened() || i < 0 || i >= m_r->fieldCaptions().size())
        return;
    const QString c = columnOf(i);
    // A date column has its own picker; a column not found goes on like any other.
    if (w_fieldwrite *panel = w_fieldwrite::loaded()) {
        for (const FieldInfo &f : panel->fieldColumns())
            if (f.name == c && f.kind == FieldKind::Date)
                return;
    }
    s.g_fieldlist_mode = QStringLiteral("text");
    s.g_fieldlist_index = i;
    stationWindows().g_fieldlist_target = m_r->fieldBoxes().value(i);
    if (!records::isDoctorColumn(c)) {
        if (editorHooks().fieldList)
            editorHooks().fieldList(c, s.g_app_dir + QStringLiteral("set_info/bg_info/field_list/") + c
                                           + QStringLiteral(".flt"), 1, s.g_layout_path);
        return;
    }
    const int department = departmentField();
    if (editorHooks().doctorList)
        editorHooks().doctorList(c, department < 0 ? QString() : columnOf(department));
}

void ReportEditor::t_field_Click(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (!box)
        return;
    m_r->viewport()->setFocus(Qt::MouseFocusReason);
    box->setFocus(Qt::MouseFocusReason);
}

void ReportEditor::t_field_GotFocus(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (!box)
        return;
    AppState &s = appState();
    showHint(QStringLiteral("温馨提示:双击下框【左侧】文字可以设置内容"));
    placeHint(box);
    s.g_focus_kind = QStringLiteral("field");
    s.g_focus_box_index = i;
    setBase(box, QColor(0, 255, 255));
    closeAids(true);
    m_target = box;
    if (m_r->aids() && !m_quietFocus)
        m_r->aids()->fieldAid(i);
}

void ReportEditor::t_field_LostFocus(int i)
{
    if (QLineEdit *box = m_r->fieldBoxes().value(i))
        setBase(box, QColor(224, 224, 224));
    cmd_listset->hide();
}

void ReportEditor::t_field_KeyPress(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (!box)
        return;
    const PanelHooks &panel = panelHooks();
    if (panel.enterPrecaptureCheck && !panel.enterPrecaptureCheck(columnOf(i), box->text()))
        return;
    QPointer<w_rpt> alive(m_r);
    QCoreApplication::processEvents();
    if (!alive)
        return;
    QVector<int> tabs;
    for (QLineEdit *b : m_r->fieldBoxes())
        tabs.append(ctlHelpContext(b));
    const QVector<int> chain = enterChain(tabs, i, 1);
    for (int j : chain)
        m_r->fieldBoxes()[j]->setFocus();
    if (!chain.isEmpty())
        showFocused(m_r->fieldBoxes()[chain.last()]);
}

void ReportEditor::t_field_DblClick(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (box && editorHooks().quickSearchValue)
        editorHooks().quickSearchValue(columnOf(i), box->text());
}

