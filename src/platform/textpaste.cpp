#include "platform/textpaste.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QTextEdit>
#include <functional>

namespace textpaste {

namespace {

// The boxes' own paste steps are protected; these name them for the guard, which pastes as the
// box would, only from a copy.
struct TextEditAccess : QTextEdit {
    using QTextEdit::canInsertFromMimeData;
    using QTextEdit::insertFromMimeData;
};
struct PlainTextEditAccess : QPlainTextEdit {
    using QPlainTextEdit::canInsertFromMimeData;
    using QPlainTextEdit::insertFromMimeData;
};
struct SpinBoxAccess : QAbstractSpinBox {
    using QAbstractSpinBox::stepEnabled;
};

const QString kPicture = QStringLiteral("application/x-qt-image");

// Longer than any answer of a program that is there; Qt gives up on a request after seconds.
constexpr qint64 kTimedOutMs = 1000;

bool isTextBox(const QObject *o)
{
    return qobject_cast<const QTextEdit *>(o) || qobject_cast<const QPlainTextEdit *>(o);
}

// The one-line box that `o` pastes into: a line edit, or the one an editable combo or spin box
// types into (the keys reach the combo or spin box, which hands them on to it).
QLineEdit *lineBoxOf(QObject *o)
{
    if (auto *line = qobject_cast<QLineEdit *>(o))
        return line;
    if (auto *combo = qobject_cast<QComboBox *>(o))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(o))
        return spin->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

// A text box's mouse and drops arrive at its viewport.
QWidget *boxOfViewport(QObject *o)
{
    return o && isTextBox(o->parent()) ? static_cast<QWidget *>(o->parent()) : nullptr;
}

bool isEditable(const QWidget *box)
{
    if (const auto *t = qobject_cast<const QTextEdit *>(box))
        return t->textInteractionFlags() & Qt::TextEditable;
    if (const auto *p = qobject_cast<const QPlainTextEdit *>(box))
        return p->textInteractionFlags() & Qt::TextEditable;
    if (const auto *line = qobject_cast<const QLineEdit *>(box))
        return !line->isReadOnly();
    return false;
}

// Whether the box takes a picture: asked with one of our own, so that no picture is fetched
// from another program for a box that would not take it.
bool takesPictures(QWidget *box)
{
    QMimeData probe;
    probe.setImageData(QImage(1, 1, QImage::Format_RGB32));
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return (t->*&TextEditAccess::canInsertFromMimeData)(&probe);
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        return (p->*&PlainTextEditAccess::canInsertFromMimeData)(&probe);
    return false;
}

// The formats a text box reads; every other one would be a request for nothing.
bool isWanted(const QString &format, bool pictures)
{
    return format.startsWith(QLatin1String("text/")) || format == QLatin1String("application/x-qrichtext")
        || format == QLatin1String("application/x-qt-richtext") || (pictures && format == kPicture);
}

// The formats QMimeData::text() reads: all a one-line box takes.
bool isPlainText(const QString &format)
{
    return format == QLatin1String("text/plain") || format == QLatin1String("text/plain;charset=utf-8");
}

// Our own copy of the formats of `data` that `wanted` names, each read once, in the order
// offered. An owner that let a request time out is not asked again (each further request would
// wait as long).
std::unique_ptr<QMimeData> copyFormats(const QMimeData *data, const std::function<bool(const QString &)> &wanted)
{
    auto copy = std::make_unique<QMimeData>();
    if (!data)
        return copy;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (!wanted(format) || copy->hasFormat(format))
            continue;
        QElapsedTimer asked;
        asked.start();
        bool got = false;
        if (format == kPicture) {
            const QImage picture = qvariant_cast<QImage>(data->imageData());
            got = !picture.isNull();
            if (got)
                copy->setImageData(picture);
        } else {
            const QByteArray bytes = data->data(format);
            got = !bytes.isEmpty();
            if (got)
                copy->setData(format, bytes);
        }
        if (!got && asked.elapsed() >= kTimedOutMs)
            break;
    }
    return copy;
}

// A one-line box takes its edits back in runs: keys typed one after another are one undo, and
// QLineEdit::insert joins the run before it and the one after. The box's own paste ends the run
// before its insert and after it, and so does this, through the public steps that end one and
// change nothing else: a move of the cursor to another place, moved back at once with the
// selection as it was; in a box without a character, where the cursor has no other place, a
// clear, which takes nothing away there. The box is quiet meanwhile.
void endRun(QLineEdit *line)
{
    const QSignalBlocker quiet(line);
    // With an input mask the box holds the mask's blanks, which text() leaves out.
    if (line->text().isEmpty() && line->inputMask().isEmpty()) {
        line->clear();
        return;
    }
    const int cursor = line->cursorPosition();
    const int start = line->selectionStart();
    const int length = line->selectionLength();
    line->setCursorPosition(cursor > 0 ? cursor - 1 : cursor + 1);
    if (start < 0)
        line->setCursorPosition(cursor);
    else if (cursor == start)
        line->setSelection(start + length, -length);
    else
        line->setSelection(start, length);
}

// As QLineEdit's own paste inserts: a run of its own, the selection replaced.
void insertAsPaste(QLineEdit *line, const QString &text)
{
    endRun(line);
    line->insert(text);
    endRun(line);
}

// Hands the box our copy as its own paste step would, at its cursor.
void handOver(QWidget *box, const QMimeData *copy)
{
    if (auto *t = qobject_cast<QTextEdit *>(box)) {
        (t->*&TextEditAccess::insertFromMimeData)(copy);
        t->ensureCursorVisible();
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(box)) {
        (p->*&PlainTextEditAccess::insertFromMimeData)(copy);
        p->ensureCursorVisible();
    }
}

// `pos` is in the viewport of a multi-line box, in a one-line box itself.
void setCursorAt(QWidget *box, const QPoint &pos)
{
    if (auto *t = qobject_cast<QTextEdit *>(box)) {
        t->setTextCursor(t->cursorForPosition(pos));
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(box)) {
        p->setTextCursor(p->cursorForPosition(pos));
    } else if (auto *line = qobject_cast<QLineEdit *>(box)) {
        line->deselect();
        line->setCursorPosition(line->cursorPositionAt(pos));
    }
}

// ---- The boxes' own menus ----------------------------------------------------------------------
// Qt's standard menu of an editable box asks the clipboard's owner whether there is something
// to paste before it shows: an owner that never answers holds it 10 to 25 seconds. The guard
// shows this menu in its place: Qt's items in Qt's order, under Qt's own translated captions,
// each enabled by the box alone; its paste is enabled and pastes from a copy read once.

// Qt's caption of an item (from Qt's translations, under Qt's context) with its shortcut, as Qt
// shows it in a menu.
QString caption(const char *context, const char *text, QKeySequence::StandardKey key = QKeySequence::UnknownKey)
{
    QString shown = QCoreApplication::translate(context, text);
    if (key != QKeySequence::UnknownKey && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)
        && QGuiApplication::styleHints()->showShortcutsInContextMenus())
        shown += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    return shown;
}

QAction *addItem(QMenu *menu, const QString &text, const char *icon, bool enabled, QObject *box,
                 std::function<void()> act)
{
    auto *item = menu->addAction(text);
    item->setEnabled(enabled);
    const QIcon themed = QIcon::fromTheme(QLatin1String(icon));
    if (!themed.isNull())
        item->setIcon(themed);
    // The box may be gone by the time the item is chosen.
    QPointer<QObject> target = box;
    QObject::connect(item, &QAction::triggered, menu, [target, act = std::move(act)] {
        if (target)
            act();
    });
    return item;
}

// Our paste item: the guard's menu-paste step leaves it as it is.
void markPaste(QAction *item)
{
    item->setObjectName(QStringLiteral("edit-paste"));
    item->setProperty("textpaste", true);
}

// A one-line box's menu, as QLineEdit makes it for an editable box.
QMenu *lineMenu(QLineEdit *line, QWidget *parent)
{
    constexpr const char *ctx = "QLineEdit";
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const bool selected = line->hasSelectedText();
    const bool shown = line->echoMode() == QLineEdit::Normal;
    addItem(menu, caption(ctx, "&Undo", QKeySequence::Undo), "edit-undo", line->isUndoAvailable(), line,
            [line] { line->undo(); });
    addItem(menu, caption(ctx, "&Redo", QKeySequence::Redo), "edit-redo", line->isRedoAvailable(), line,
            [line] { line->redo(); });
    menu->addSeparator();
    addItem(menu, caption(ctx, "Cu&t", QKeySequence::Cut), "edit-cut", selected && shown, line, [line] { line->cut(); });
    addItem(menu, caption(ctx, "&Copy", QKeySequence::Copy), "edit-copy", selected && shown, line,
            [line] { line->copy(); });
    markPaste(addItem(menu, caption(ctx, "&Paste", QKeySequence::Paste), "edit-paste", true, line,
                      [line] { pasteInto(line, QClipboard::Clipboard); }));
    addItem(menu, caption(ctx, "Delete"), "edit-delete", selected && !line->text().isEmpty(), line,
            [line] { line->del(); });
    menu->addSeparator();
    const bool allSelected = !line->text().isEmpty() && line->selectionStart() == 0
        && line->selectionLength() == line->text().size();
    addItem(menu, caption(ctx, "Select All", QKeySequence::SelectAll), "edit-select-all",
            !line->text().isEmpty() && !allSelected, line, [line] { line->selectAll(); });
    return menu;
}

// A spin box's menu: its line's, whose select-all selects the spin box's value, and its steps.
QMenu *spinMenu(QAbstractSpinBox *spin, QLineEdit *line)
{
    constexpr const char *ctx = "QAbstractSpinBox";
    QMenu *menu = lineMenu(line, spin);
    QAction *lineSelectAll = menu->actions().constLast();
    auto *selectAll = new QAction(QCoreApplication::translate(ctx, "&Select All"), menu);
    selectAll->setShortcut(QKeySequence::SelectAll);
    QPointer<QAbstractSpinBox> target = spin;
    QObject::connect(selectAll, &QAction::triggered, menu, [target] {
        if (target)
            target->selectAll();
    });
    menu->insertAction(lineSelectAll, selectAll);
    menu->removeAction(lineSelectAll);
    menu->addSeparator();
    const QAbstractSpinBox::StepEnabled steps = (spin->*&SpinBoxAccess::stepEnabled)();
    addItem(menu, QCoreApplication::translate(ctx, "&Step up"), "", steps & QAbstractSpinBox::StepUpEnabled, spin,
            [spin] { spin->stepBy(1); });
    addItem(menu, QCoreApplication::translate(ctx, "Step &down"), "", steps & QAbstractSpinBox::StepDownEnabled, spin,
            [spin] { spin->stepBy(-1); });
    menu->addSeparator();
    return menu;
}

// A multi-line box's menu, as Qt's text control makes it for an editable box; `link` is the
// link under the click, where the box lets links be reached.
template <class Box>
QMenu *textMenu(Box *box, const QString &link)
{
    constexpr const char *ctx = "QWidgetTextControl";
    auto *menu = new QMenu(box->viewport());
    const bool selected = box->textCursor().hasSelection();
    auto named = [](QAction *item, const char *name) { item->setObjectName(QLatin1String(name)); };
    named(addItem(menu, caption(ctx, "&Undo", QKeySequence::Undo), "edit-undo", box->document()->isUndoAvailable(),
                  box, [box] { box->undo(); }),
          "edit-undo");
    named(addItem(menu, caption(ctx, "&Redo", QKeySequence::Redo), "edit-redo", box->document()->isRedoAvailable(),
                  box, [box] { box->redo(); }),
          "edit-redo");
    menu->addSeparator();
    named(addItem(menu, caption(ctx, "Cu&t", QKeySequence::Cut), "edit-cut", selected, box, [box] { box->cut(); }),
          "edit-cut");
    named(addItem(menu, caption(ctx, "&Copy", QKeySequence::Copy), "edit-copy", selected, box, [box] { box->copy(); }),
          "edit-copy");
    if (box->textInteractionFlags() & (Qt::LinksAccessibleByKeyboard | Qt::LinksAccessibleByMouse))
        named(addItem(menu, caption(ctx, "Copy &Link Location"), "", !link.isEmpty(), box,
                      [link] { QGuiApplication::clipboard()->setText(link); }),
              "link-copy");
    markPaste(addItem(menu, caption(ctx, "&Paste", QKeySequence::Paste), "edit-paste", true, box,
                      [box] { pasteInto(box, QClipboard::Clipboard); }));
    named(addItem(menu, caption(ctx, "Delete"), "edit-delete", selected, box,
                  [box] {
                      QTextCursor at = box->textCursor();
                      at.removeSelectedText();
                  }),
          "edit-delete");
    menu->addSeparator();
    named(addItem(menu, caption(ctx, "Select All", QKeySequence::SelectAll), "edit-select-all",
                  !box->document()->isEmpty(), box, [box] { box->selectAll(); }),
          "select-all");
    return menu;
}

// Our menu for the box the context menu event `event` reached at `watched`, or none where Qt's
// own asks no owner (a read-only box) or is not the box's (another menu policy).
QMenu *menuFor(QObject *watched, const QContextMenuEvent *event)
{
    // Qt adds a menu of direction marks there; it is left to Qt.
    if (QGuiApplication::styleHints()->useRtlExtensions())
        return nullptr;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(watched)) {
        QLineEdit *line = lineBoxOf(spin);
        if (!line || line->isReadOnly() || spin->contextMenuPolicy() != Qt::DefaultContextMenu)
            return nullptr;
        return spinMenu(spin, line);
    }
    // An editable combo box hands the event to its line, whose own policy keeps it from
    // reaching the line first.
    if (auto *combo = qobject_cast<QComboBox *>(watched)) {
        QLineEdit *line = lineBoxOf(combo);
        if (!line || line->isReadOnly() || combo->contextMenuPolicy() != Qt::DefaultContextMenu)
            return nullptr;
        return lineMenu(line, line);
    }
    if (auto *line = qobject_cast<QLineEdit *>(watched)) {
        if (line->isReadOnly() || line->contextMenuPolicy() != Qt::DefaultContextMenu)
            return nullptr;
        return lineMenu(line, line);
    }
    const bool atViewport = boxOfViewport(watched) != nullptr;
    QWidget *box = atViewport ? boxOfViewport(watched) : qobject_cast<QWidget *>(watched);
    if (!box || !isTextBox(box) || !isEditable(box) || box->contextMenuPolicy() != Qt::DefaultContextMenu)
        return nullptr;
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return textMenu(t, atViewport ? t->anchorAt(event->pos()) : QString());
    auto *p = static_cast<QPlainTextEdit *>(box);
    return textMenu(p, atViewport ? p->anchorAt(event->pos()) : QString());
}

class PasteGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_resending)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonRelease:
            return middleClick(watched, static_cast<QMouseEvent *>(event));
        case QEvent::ContextMenu:
            return contextMenu(watched, static_cast<QContextMenuEvent *>(event));
        case QEvent::Show:
            if (auto *menu = qobject_cast<QMenu *>(watched))
                takeMenuPaste(menu);
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return drag(watched, static_cast<QDropEvent *>(event));
        case QEvent::DragLeave:
            if (boxOfViewport(watched) || qobject_cast<QLineEdit *>(watched))
                forgetDrag();
            return false;
        case QEvent::InputMethod:
            if (lineBoxOf(watched))
                oneLineInput(static_cast<QInputMethodEvent *>(event));
            return false;
        default:
            return false;
        }
    }

private:
    static bool keyPress(QObject *watched, QKeyEvent *key)
    {
        QWidget *box = isTextBox(watched) ? static_cast<QWidget *>(watched) : lineBoxOf(watched);
        if (!box || !key->matches(QKeySequence::Paste))
            return false;
        if (!isEditable(box))
            return false;   // the box lets the key go on, as it does
        // Ctrl+Shift+Insert pastes the selection where the platform keeps one.
        const bool selection = key->key() == Qt::Key_Insert
            && (key->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier)
            && QGuiApplication::clipboard()->supportsSelection();
        pasteInto(box, selection ? QClipboard::Selection : QClipboard::Clipboard);
        return true;
    }

    // A middle click pastes the selection at the click, where the platform keeps one; not while
    // the left button drags. A one-line box would paste even then, from the live selection: its
    // click is taken.
    static bool middleClick(QObject *watched, QMouseEvent *mouse)
    {
        auto *line = qobject_cast<QLineEdit *>(watched);
        QWidget *box = line ? line : boxOfViewport(watched);
        if (!box || mouse->button() != Qt::MiddleButton || !isEditable(box)
            || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        if (mouse->buttons() & Qt::LeftButton)
            return line != nullptr;
        setCursorAt(box, mouse->position().toPoint());
        pasteInto(box, QClipboard::Selection);
        return true;
    }

    // The box's own menu would ask the owner before it shows: ours shows at once.
    static bool contextMenu(QObject *watched, QContextMenuEvent *event)
    {
        QMenu *menu = menuFor(watched, event);
        if (!menu)
            return false;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QPoint at = event->globalPos();
        // A spin box's menu asked from the keyboard opens over its middle, as Qt's.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(watched); spin && event->reason() != QContextMenuEvent::Mouse)
            at = spin->mapToGlobal(QPoint(event->pos().x(), 0)) + QPoint(spin->width() / 2, spin->height() / 2);
        menu->popup(at);
        event->accept();
        return true;
    }

    // A multi-line box's menu names its paste item; a one-line box's only captions it, with the
    // same translated text.
    static bool isPasteItem(const QAction *item)
    {
        if (item->objectName() == QLatin1String("edit-paste"))
            return true;
        return qobject_cast<QLineEdit *>(item->parent() ? item->parent()->parent() : nullptr)
            && item->text().section(QLatin1Char('\t'), 0, 0) == QCoreApplication::translate("QLineEdit", "&Paste");
    }

    // The box's own menu pastes from the live clipboard: its paste item is replaced by ours.
    static void takeMenuPaste(QMenu *menu)
    {
        QObject *parent = menu->parent();
        QWidget *box = isTextBox(parent) || qobject_cast<QLineEdit *>(parent) ? static_cast<QWidget *>(parent)
                                                                               : boxOfViewport(parent);
        if (!box)
            return;
        const QList<QAction *> actions = menu->actions();
        for (QAction *theirs : actions) {
            if (!isPasteItem(theirs) || theirs->property("textpaste").toBool())
                continue;
            auto *ours = new QAction(theirs->icon(), theirs->text(), menu);
            ours->setObjectName(QStringLiteral("edit-paste"));
            ours->setEnabled(theirs->isEnabled());
            ours->setProperty("textpaste", true);
            QPointer<QWidget> target = box;
            connect(ours, &QAction::triggered, menu, [target] {
                if (target)
                    pasteInto(target, QClipboard::Clipboard);
            });
            menu->insertAction(theirs, ours);
            menu->removeAction(theirs);
        }
    }

    // An input method's text for a one-line box is one line too.
    static void oneLineInput(QInputMethodEvent *input)
    {
        const QString text = input->commitString();
        const QString line = oneLine(text);
        if (line != text)
            input->setCommitString(line, input->replacementStart(), input->replacementLength());
    }

    // A drag shows the box our copy of its data, taken as it enters, and the drop inserts that; a
    // one-line box's copy is its text made one line.
    bool drag(QObject *watched, QDropEvent *event)
    {
        auto *line = qobject_cast<QLineEdit *>(watched);
        QWidget *box = line ? line : boxOfViewport(watched);
        if (!box || !isEditable(box))
            return false;
        auto *viewport = static_cast<QWidget *>(watched);
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || !m_drag || m_dragSource != event->mimeData()) {
            m_drag = line ? lineCopyOf(event->mimeData()) : copyOf(event->mimeData(), takesPictures(box));
            m_dragSource = event->mimeData();
        }
        std::unique_ptr<QDropEvent> ours;
        const QPoint pos = event->position().toPoint();
        if (type == QEvent::DragEnter)
            ours = std::make_unique<QDragEnterEvent>(pos, event->possibleActions(), m_drag.get(),
                                                     event->buttons(), event->modifiers());
        else if (type == QEvent::DragMove)
            ours = std::make_unique<QDragMoveEvent>(pos, event->possibleActions(), m_drag.get(),
                                                    event->buttons(), event->modifiers());
        else
            ours = std::make_unique<QDropEvent>(event->position(), event->possibleActions(), m_drag.get(),
                                                event->buttons(), event->modifiers());
        ours->setDropAction(event->dropAction());
        m_resending = true;
        QCoreApplication::sendEvent(viewport, ours.get());
        m_resending = false;
        event->setDropAction(ours->dropAction());
        if (type == QEvent::Drop) {
            event->setAccepted(ours->isAccepted());
            forgetDrag();
        } else {
            auto *move = static_cast<QDragMoveEvent *>(event);
            const QRect answer = static_cast<QDragMoveEvent *>(ours.get())->answerRect();
            if (ours->isAccepted())
                move->accept(answer);
            else
                move->ignore(answer);
        }
        return true;
    }

    static std::unique_ptr<QMimeData> lineCopyOf(const QMimeData *data)
    {
        const QString text = oneLine(copyFormats(data, isPlainText)->text());
        auto copy = std::make_unique<QMimeData>();
        if (!text.isEmpty())   // else nothing to drop: the box refuses it
            copy->setText(text);
        return copy;
    }

    void forgetDrag()
    {
        m_drag.reset();
        m_dragSource = nullptr;
    }

    bool m_resending = false;
    std::unique_ptr<QMimeData> m_drag;
    const QMimeData *m_dragSource = nullptr;
};

} // namespace

std::unique_ptr<QMimeData> copyOf(const QMimeData *data, bool pictures)
{
    return copyFormats(data, [pictures](const QString &format) { return isWanted(format, pictures); });
}

QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue;   // CR LF is one break
        switch (c) {
        case u'\n':
        case u'\r':
        case u'\t':
        case u'\v':
        case u'\f':
        case 0x85:     // next line
        case 0x2028:   // line separator
        case 0x2029:   // paragraph separator
            line += QLatin1Char(' ');
            break;
        default:
            if (QChar::category(c) != QChar::Other_Control)
                line += QChar(c);
        }
    }
    return line;
}

QString textOf(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? copyFormats(clipboard->mimeData(mode), isPlainText)->text() : QString();
}

bool pasteInto(QWidget *box, QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (QLineEdit *line = lineBoxOf(box))
        box = line;
    if (!box || !clipboard || !isEditable(box))
        return false;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        // As the box's own paste, but an empty text leaves its selection.
        const QString text = oneLine(textOf(mode));
        if (text.isEmpty())
            return false;
        insertAsPaste(line, text);
        return true;
    }
    const std::unique_ptr<QMimeData> copy = copyOf(clipboard->mimeData(mode), takesPictures(box));
    if (!canHandOver(copy.get()))
        return false;
    handOver(box, copy.get());
    return true;
}

bool canHandOver(const QMimeData *data)
{
    return data && !data->formats().isEmpty();
}

void guardPastes()
{
    static PasteGuard *guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new PasteGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace textpaste
