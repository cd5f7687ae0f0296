#include "platform/screenfit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace screenfit {

namespace {

// Openbox, xfwm and mutter draw title bars of 20 to 28 pixels and borders of 1 to 4.
constexpr QMargins kEstimatedFrame(4, 30, 4, 4);
// The title bar's icon and its three buttons, with the gaps between them and around the title
// (openbox gives a title its window's width less about 108 pixels, at a narrower font).
constexpr int kTitleBarButtons = 104;

bool decorated(const QWidget *window)
{
    const Qt::WindowFlags f = window->windowFlags();
    if (f & Qt::FramelessWindowHint)
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen
        && type != Qt::Desktop && type != Qt::SubWindow;
}

bool leftToSystem(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    return !window->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// Set on a window from its show until the window manager has framed it.
const char kAwaitingFrame[] = "screenfit_awaitingFrame";
// Set on a window placed before it was made: Qt has the window manager put its frame, not its
// inside, at pos() (until it is moved again).
const char kFrameAtPos[] = "screenfit_frameAtPos";
// Where the program last put a window: pos() just after its move (the frame's corner where
// kFrameAtPos holds, else the inside's), kept for the fitting once the window is framed.
const char kAsked[] = "screenfit_asked";

void fitOnceFramed(QWidget *window);

class ShowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::WinIdChange:
            // The window is being made: a place given before counts with its frame.
            if (w->isWindow() && w->testAttribute(Qt::WA_WState_Created) && w->testAttribute(Qt::WA_Moved))
                w->setProperty(kFrameAtPos, true);
            break;
        case QEvent::Show:
            if (w->isWindow()) {
                // Qt centres a dialog over its parent only as a suggestion, which a window
                // manager may ignore (openbox puts it in the top left corner): one the program
                // did not place is put there for good.
                if (qobject_cast<QDialog *>(w) && w->parentWidget() && !w->testAttribute(Qt::WA_Moved)
                    && !leftToSystem(w))
                    placeOver(w, w->parentWidget());
                keepOnScreen(w);
                if (!framed(w)) {
                    w->setProperty(kAwaitingFrame, true);
                    // Nothing has come from the window manager yet: pos() is where the program
                    // put the window, by this file or by a move of its own.
                    w->setProperty(kAsked, w->testAttribute(Qt::WA_Moved) ? QVariant(w->pos()) : QVariant());
                }
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            // The place chosen at the show knew the frame only by estimate: once it is real the
            // window is fitted again.
            if (w->isWindow() && w->property(kAwaitingFrame).toBool() && framed(w)) {
                w->setProperty(kAwaitingFrame, QVariant());
                fitOnceFramed(w);
            }
            break;
        default:
            break;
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
    if (frame != inner)
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    return kEstimatedFrame;
}

bool framed(const QWidget *window)
{
    if (!decorated(window) || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    // While the window manager takes a window in, Qt may report a frame that does not hold the
    // window (seen: 1x1): not a frame yet.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return frame != inner && frame.contains(inner);
}

bool placed(const QWidget *window)
{
    return framed(window) || window->testAttribute(Qt::WA_Moved)
        || (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

namespace {
// A window made and then placed by the program but not framed yet: Qt maps its inside at pos().
bool insideAtPos(const QWidget *window)
{
    return decorated(window) && window->testAttribute(Qt::WA_WState_Created)
        && window->testAttribute(Qt::WA_Moved) && !framed(window) && !window->property(kFrameAtPos).toBool();
}
} // namespace

QRect outerRect(const QWidget *window)
{
    if (framed(window))
        return window->frameGeometry();
    const QMargins m = frameMargins(window);
    QPoint corner = window->pos();
    if (insideAtPos(window))
        corner -= QPoint(m.left(), m.top());
    return QRect(corner, window->size().grownBy(m));
}

namespace {
void place(QWidget *window, const QPoint &corner)
{
    if (!window->testAttribute(Qt::WA_WState_Created)) {
        if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
        else if (QLayout *layout = window->layout())
            layout->activate();
        window->move(corner);   // its frame there, once it is made (the watcher marks it)
    } else if (decorated(window) && !framed(window)) {
        const QMargins m = frameMargins(window);
        window->move(corner + QPoint(m.left(), m.top()));
        window->setProperty(kFrameAtPos, QVariant());
    } else {
        window->move(corner);
        return;
    }
    window->setProperty(kAsked, window->pos());
}

// The place chosen before the window manager framed the window knew the frame only by estimate:
// with the real frame the window is fitted again, from where the program put it. Not from where
// Qt says it is: while the window manager takes the window in Qt may report it in the corner for
// a moment, and moving it there would keep it there. A window the program did not put anywhere
// is the window manager's to place: only its size is fitted.
void fitOnceFramed(QWidget *window)
{
    const QVariant asked = window->property(kAsked);
    window->setProperty(kAsked, QVariant());
    if (leftToSystem(window))
        return;
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return;
    const QMargins m = frameMargins(window);
    QRect outer(QPoint(), window->size().grownBy(m));
    if (!asked.isValid())
        outer.moveTopLeft(area.topLeft());
    else if (window->property(kFrameAtPos).toBool())
        outer.moveTopLeft(asked.toPoint());
    else
        outer.moveTopLeft(asked.toPoint() - QPoint(m.left(), m.top()));
    const QRect fitted = fitInto(outer, area);
    if (fitted.size() != outer.size())
        window->resize(fitted.size().shrunkBy(m).expandedTo(window->minimumSize()));
    if (asked.isValid() && fitted.topLeft() != outer.topLeft())
        place(window, fitted.topLeft());
}
} // namespace

void moveFrameTo(QWidget *window, const QPoint &corner)
{
    place(window, corner);
    if (window->isVisible())
        keepOnScreen(window);
}

QRect fitInto(const QRect &outer, const QRect &area)
{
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
    QFont title = QApplication::font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(window->windowTitle()) + kTitleBarButtons;
}

QRect availableArea(const QWidget *window)
{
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
    if (fitted.size() != outer.size())
        window->resize(fitted.size().shrunkBy(m).expandedTo(window->minimumSize()));
    // A window nobody placed is placed by the window manager, inside the screen.
    if (placed(window) && fitted.topLeft() != outer.topLeft())
        place(window, fitted.topLeft());
}

void placeOver(QWidget *window, const QWidget *owner)
{
    const QRect area = availableArea(owner ? owner : window);
    if (area.isEmpty())
        return;
    QRect outer(QPoint(), window->size().grownBy(frameMargins(window)));
    outer.moveCenter(owner ? outerRect(owner->window()).center() : area.center());
    place(window, fitInto(outer, area).topLeft());
}

void placeBeside(QWidget *window, const QWidget *anchor)
{
    const QRect area = availableArea(anchor);
    if (area.isEmpty())
        return;
    const QRect at(anchor->mapToGlobal(QPoint()), anchor->size());
    QRect outer(QPoint(), window->size().grownBy(frameMargins(window)));
    outer.moveTopRight(QPoint(at.left() - 1, at.top()));
    if (outer.left() < area.left())
        outer.moveLeft(at.right() + 1);
    place(window, fitInto(outer, area).topLeft());
}

void watchShownWindows()
{
    static ShowWatcher *watcher = nullptr;
    if (watcher || !qApp)
        return;
    watcher = new ShowWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace screenfit
