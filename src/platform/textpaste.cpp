#include "platform/textpaste.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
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
        case QEvent::Show:
            if (auto *menu = qobject_cast<QMenu *>(watched))
                takeMenuPaste(menu);
            return false;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return drag(watched, static_cast<QDropEvent *>(event));
        case QEvent::DragLeave:
            if (boxOfViewport(watched))
                forgetDrag();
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

    // A drag shows the box our copy of its data, taken as it enters, and the drop inserts that.
    bool drag(QObject *watched, QDropEvent *event)
    {
        QWidget *box = boxOfViewport(watched);
        if (!box || !isEditable(box))
            return false;
        auto *viewport = static_cast<QWidget *>(watched);
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || !m_drag || m_dragSource != event->mimeData()) {
            m_drag = copyOf(event->mimeData(), takesPictures(box));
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
        const QString text = textOf(mode);
        if (text.isEmpty())
            return false;
        line->insert(text);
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
