#pragma once
// Windows stay on the screen the operator sees. A window keeps its designed or stored place
// where it fits; one that would reach past the screen's free area (off the right, below the
// bottom, its title bar above the top) is moved in, and one larger than the area is made to
// fit where its size may change.
#include <QMargins>
#include <QRect>

class QWidget;

namespace screenfit {

// The decoration a window manager puts around a window with a title bar: the real one once
// the window is shown and framed, a generous estimate before (the window must fit with it).
QMargins frameMargins(const QWidget *window);
// The window's outer rectangle, its frame included.
QRect outerRect(const QWidget *window);
// outer moved into area; where it is larger than area it is cut to it.
QRect fitInto(const QRect &outer, const QRect &area);
// The free area of the screen the window is on (the primary screen when it is on none).
QRect availableArea(const QWidget *window);
// The width a window needs so that the window manager shows its whole title beside the
// title bar's icon and buttons.
int titleWidth(const QWidget *window);
// Moves a top-level window, and shrinks it where its size may change, to lie inside its
// screen's free area. Maximised, full-screen and popup windows are left to the system.
void keepOnScreen(QWidget *window);
// Every top-level window is kept on screen when it is shown; installed once at the start.
void watchShownWindows();

} // namespace screenfit
