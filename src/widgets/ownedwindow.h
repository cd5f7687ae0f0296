#pragma once
// A window owned by another (the main window or the tab bar): it stays in front of its owner.
// Under X11 only a dialog-type window is kept above its owner by the window manager (a plain
// window goes under the main window at the next click there, and a second press of the button
// that toggles it then acts on a window the operator cannot see). A window manager minimises a
// dialog-type window together with its owner, which with no task bar would take the whole
// station off the screen: such a window is folded away (hidden) instead.
#include <QWidget>
#include <functional>

namespace ownedwindow {
// The flags of an owned window with a title bar and the given buttons.
Qt::WindowFlags flags(Qt::WindowFlags buttons = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                                | Qt::WindowCloseButtonHint);
// From now on a minimise of window (by the window manager or by code) brings the window and
// its owner back and calls fold, which hides the window unless given.
void foldInsteadOfMinimising(QWidget *window, std::function<void()> fold = {});
} // namespace ownedwindow
