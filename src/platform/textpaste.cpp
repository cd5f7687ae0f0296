#include "platform/textpaste.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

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

void setCursorAt(QWidget *box, const QPoint &viewportPos)
{
    if (auto *t = qobject_cast<QTextEdit *>(box))
        t->setTextCursor(t->cursorForPosition(viewportPos));
    else if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        p->setTextCursor(p->cursorForPosition(viewportPos));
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
        if (!isTextBox(watched) || !key->matches(QKeySequence::Paste))
            return false;
        auto *box = static_cast<QWidget *>(watched);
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
    // the left button drags.
    static bool middleClick(QObject *watched, QMouseEvent *mouse)
    {
        QWidget *box = boxOfViewport(watched);
        if (!box || mouse->button() != Qt::MiddleButton || (mouse->buttons() & Qt::LeftButton)
            || !isEditable(box) || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        setCursorAt(box, mouse->position().toPoint());
        pasteInto(box, QClipboard::Selection);
        return true;
    }

    // The box's own menu pastes from the live clipboard: its paste item is replaced by ours.
    static void takeMenuPaste(QMenu *menu)
    {
        QWidget *box = isTextBox(menu->parent()) ? static_cast<QWidget *>(menu->parent())
                                                 : boxOfViewport(menu->parent());
        if (!box)
            return;
        const QList<QAction *> actions = menu->actions();
        for (QAction *theirs : actions) {
            if (theirs->objectName() != QLatin1String("edit-paste") || theirs->property("textpaste").toBool())
                continue;
            auto *ours = new QAction(theirs->icon(), theirs->text(), menu);
            ours->setObjectName(theirs->objectName());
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
    auto copy = std::make_unique<QMimeData>();
    if (!data)
        return copy;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (!isWanted(format, pictures) || copy->hasFormat(format))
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

bool pasteInto(QWidget *box, QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!box || !clipboard || !isEditable(box))
        return false;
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
