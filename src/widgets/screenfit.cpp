/*
 * Keeps top-level windows inside the free area of their screen. frameMargins finds the window
 * manager's decoration: the real frame once the window has one, a fixed estimate before. outerRect
 * adds that decoration to the window's size at pos(). fitInto caps the result to the area's size
 * and pushes it back in from the right, bottom, left and top in turn. keepOnScreen applies the
 * outcome through resize and move, and watchShownWindows installs, once per process, an
 * application-wide filter that runs keepOnScreen on each top-level window as it is shown.
 */
#include "widgets/screenfit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace screenfit {

namespace {

// Openbox, xfwm and mutter draw title bars of 20 to 28 pixels and borders of 1 to 4.
constexpr QMargins kEstimatedFrame(4, 30, 4, 4);
// The title bar's icon and its three buttons, with the gaps between them.
constexpr int kTitleBarButtons = 100;

// A window counts as having a title bar and border unless it asks to be frameless or is a popup,
// tooltip, splash screen, desktop or subwindow, so ordinary windows and dialogs count as
// decorated.
bool decorated(const QWidget *window)
{
    const Qt::WindowFlags f = window->windowFlags();
    if (f & Qt::FramelessWindowHint)
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && type != Qt::Desktop && type != Qt::SubWindow;
}

// True for a child widget, a popup, tooltip or desktop, and for a window that is maximised, full
// screen or minimised; keepOnScreen touches none of these. A splash screen is not in the list, so
// it is still moved, with no frame counted.
bool leftToSystem(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return !window->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

class ShowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    // Once installed on qApp this filter sees every object's events; a Show of a top-level widget
    // is fitted first, and the event always goes on, as the base filter returns false.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w->isWindow())
                keepOnScreen(w);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QMargins frameMargins(const QWidget *window)
{
    if (!decorated(window))
        return {};
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    // Until the window manager has framed the window, frameGeometry equals geometry and the
    // estimate is used. Example: frame (100,70)-(909,633) around inner (104,100)-(903,629) gives
    // margins 4, 30, 6, 4.
    if (frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return kEstimatedFrame;
}

QRect outerRect(const QWidget *window)
{
    // Example: an 800×600 window at (10,20) with the estimated frame gives the outer rectangle
    // (10,20) of 808×634.
    const QMargins m = frameMargins(window);
    // pos() of a window is its frame's corner, before and after the frame is known.
    return QRect(window->pos(), window->size().grownBy(m));
}

QRect fitInto(const QRect &outer, const QRect &area)
{
    // Capping the size first means the moves below always bring both opposite edges inside.
    // Example: outer (1800,-10) of 300×200 in area (0,0) of 1920×1040 keeps its size, has its
    // right 2099 moved to 1919 (left 1620) and its top raised to 0, giving (1620,0).
    QRect r(outer.topLeft(), outer.size().boundedTo(area.size()));
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

int titleWidth(const QWidget *window)
{
    if (window->windowTitle().isEmpty() || !decorated(window))
        return 0;
    // Measures the title in the application font made bold, then adds the fixed allowance for the
    // icon and buttons; an untitled or undecorated window needs 0.
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
}

QRect availableArea(const QWidget *window)
{
    // Falls back to the primary screen, and to an empty rectangle when there is no screen at all,
    // which keepOnScreen treats as nothing to do.
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void keepOnScreen(QWidget *window)
{
    if (!window || leftToSystem(window))
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QMargins m = frameMargins(window);
    const QRect outer = outerRect(window);
    const QRect fitted = fitInto(outer, area);
    // The size changes only where the outer rectangle was larger than the area. The frame is taken
    // off again because resize sets the inner size, and the result is never taken below the
    // window's minimum size.
    if (fitted.size() != outer.size())
        window->resize(fitted.size().shrunkBy(m).expandedTo(window->minimumSize()));
    // move takes the frame's corner, the same point outerRect started from, so the window lands
    // exactly on the fitted corner.
    if (fitted.topLeft() != outer.topLeft())
        window->move(fitted.topLeft());
}

void watchShownWindows()
{
    // The static pointer makes every later call return at once. The watcher is parented to qApp,
    // which deletes it. When no application object exists yet, nothing is installed and nothing is
    // recorded, so a later call can still install it.
    static ShowWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new ShowWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace screenfit
