/*
 * Builds dialog-style window flags with a title and the given buttons, and replaces minimising a
 * window with folding it. A filter owned by the window, and deleted with it, watches the window's
 * state changes.
 */
#include "widgets/ownedwindow.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace ownedwindow {

Qt::WindowFlags flags(Qt::WindowFlags buttons)
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | buttons;
}

namespace {
class Folder : public QObject {
public:
    Folder(QWidget *window, std::function<void()> fold)
        : QObject(window), m_window(window), m_fold(std::move(fold))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange
            && (m_window->windowState() & Qt::WindowMinimized)) {
            // After the state change has run its course: the window manager is told last.
            QTimer::singleShot(0, this, [this] {
                // The minimised state comes off the window and off its owner's top-level window
                // first. Then fold runs, or the window is hidden when no fold was given.
                m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
                if (QWidget *owner = m_window->parentWidget() ? m_window->parentWidget()->window() : nullptr)
                    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
                if (m_fold)
                    m_fold();
                else
                    m_window->hide();
            });
        }
        // Returning false lets the window handle every event as usual.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_fold;
};
} // namespace

void foldInsteadOfMinimising(QWidget *window, std::function<void()> fold)
{
    window->installEventFilter(new Folder(window, std::move(fold)));
}

} // namespace ownedwindow
