#pragma once
// Windows stay on the screen the operator sees. A window keeps its designed or stored place
// where it fits; one that would reach past the screen's free area (off the right, below the
// bottom, its title bar above the top) is moved in, and one larger than the area is made to
// fit where its size may change.
//
// Until the window manager has framed a window, Qt maps a window that was moved or resized
// after it was made with its inside, not its frame, at pos(): such a window is taken to have
// its inside there, so that its title bar is never assumed on the screen when it may not be.
#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace screenfit {

// The decoration a window manager puts around a window with a title bar: the real one once
// the window is shown and framed, a generous estimate before (the window must fit with it).
QMargins frameMargins(const QWidget *window);
// True once the window manager has put its frame around the window.
bool framed(const QWidget *window);
// True once the window has a place: the program moved it or the window manager framed it (one
// shown before either lies wherever the window manager will put it).
bool placed(const QWidget *window);
// The window's outer rectangle, its frame included (see above for a window not yet framed).
QRect outerRect(const QWidget *window);
// outer moved into area; where it is larger than area it is cut to it.
QRect fitInto(const QRect &outer, const QRect &area);
// The free area of the screen the window is on (the primary screen when it is on none).
QRect availableArea(const QWidget *window);
// The width a window needs so that the window manager shows its whole title beside the
// title bar's icon and buttons.
int titleWidth(const QWidget *window);
// Moves the window so that its outer rectangle (outerRect) begins at corner; a shown window is
// then kept on screen. Before a window is made its size is settled first: a window resized
// after it is made would have its inside put there instead of its frame. Every place kept for
// a window is given back to it through here (the corner is what pos() gives of a shown window).
void moveFrameTo(QWidget *window, const QPoint &corner);
// Moves a top-level window, and shrinks it where its size may change, to lie inside its
// screen's free area. Maximised, full-screen and popup windows are left to the system.
void keepOnScreen(QWidget *window);
// Centres a window over owner's window (its own screen's centre without an owner), inside the
// screen's free area.
void placeOver(QWidget *window, const QWidget *owner);
// Puts a window beside anchor (a control or pane of another window, the one it was opened from):
// its frame's right edge at anchor's left, their tops level; on anchor's right where the left
// has no room for it; inside the screen's free area.
void placeBeside(QWidget *window, const QWidget *anchor);
// Every top-level window is kept on screen when it is shown, and again with its real frame
// once the window manager has framed it (from where the program put it); a dialog with a parent that the program did not place
// opens over its parent's window. Installed once at the start.
void watchShownWindows();

} // namespace screenfit
