#pragma once
// The place of a small writing-aid window, kept in set.ini as left/top in twips under a
// section of its own: restored on open (a missing key leaves that coordinate, a negative one
// becomes 0, none at all leaves the place to the window manager), stored on close unless the
// window is minimised.
#include <QString>

class QWidget;

void restoreWindowPlace(QWidget *window, const QString &section);
void storeWindowPlace(QWidget *window, const QString &section);
