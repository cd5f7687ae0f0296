#include "platform/textpaste.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace textpaste {

namespace {

bool isTextBox(const QObject *o)
{
    return qobject_cast<const QTextEdit *>(o) || qobject_cast<const QPlainTextEdit *>(o);
}

// A text box's mouse arrives at its viewport.
bool isTextBoxViewport(const QObject *o)
{
    return o && isTextBox(o->parent());
}

// What the box would paste: the selection where the platform keeps one and the box asks for it.
const QMimeData *clipboardData(bool selection)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return nullptr;
    return clipboard->mimeData(selection && clipboard->supportsSelection() ? QClipboard::Selection
                                                                           : QClipboard::Clipboard);
}

class EmptyPasteGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            if (!isTextBox(watched))
                break;
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (!key->matches(QKeySequence::Paste))
                break;
            // Ctrl+Shift+Insert pastes the selection, as the text box itself chooses.
            const bool selection = key->key() == Qt::Key_Insert
                && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
            return !canHandOver(clipboardData(selection));
        }
        case QEvent::MouseButtonRelease: {
            // A middle click pastes the selection, where the platform keeps one.
            const QClipboard *clipboard = QGuiApplication::clipboard();
            if (isTextBoxViewport(watched) && clipboard && clipboard->supportsSelection()
                && static_cast<const QMouseEvent *>(event)->button() == Qt::MiddleButton)
                return !canHandOver(clipboardData(true));
            break;
        }
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool canHandOver(const QMimeData *data)
{
    return data && !data->formats().isEmpty();
}

void guardEmptyPastes()
{
    static EmptyPasteGuard *guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new EmptyPasteGuard(qApp);
    qApp->installEventFilter(guard);
}

} // namespace textpaste
