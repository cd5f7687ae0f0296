#pragma once
// What the windows use to make their controls: a control's name, a named push button, a place
// given in twips, colours in a palette, the 宋体 font and the way Tab walks them.
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <initializer_list>

class QAbstractItemView;
class QColor;
class QComboBox;
class QPlainTextEdit;
class QTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

template <typename T> T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A design place in twips as pixels (15 twips to a pixel, rounded).
QRect twipsRect(int left, int top, int width, int height);

// A push button on parent named name; put at place when one is given.
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &place = QRect());

// The widget fills its background with colour in each of roles (the window's by default). A null
// widget: nothing.
void setBackground(QWidget *w, const QColor &colour,
                   std::initializer_list<QPalette::ColorRole> roles = {QPalette::Window});
// One colour of the widget's palette.
void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour);

// The frame of a print preview on parent: a ground of colour that scrolls sheet (a widget of a
// fixed size, the page), the sheet at the top and, where the frame is wider than it (a preview
// maximised on a large screen), in the middle of its width.
QScrollArea *sheetFrame(QWidget *parent, QWidget *sheet, const QColor &ground);

// 宋体 at points, bold or not.
QFont songti(double points, bool bold = false);

// The box's drop-down list is as wide as its widest item, however narrow the box itself is, and
// follows its items as they change (a list no wider than the box cuts a long name to "送…室").
void listFitsItems(QComboBox *box);

// Tab leaves a list or grid for the next control; the arrows move inside it. (A grid otherwise
// walks its cells with Tab and never lets go.) In an item's editor Tab keeps the text and leaves
// too, where Qt's own would open the next item's editor; a view with an item delegate of its own
// keeps it. Called before anything connects to the view's delegate.
void tabLeaves(QAbstractItemView *view);
// Tab leaves a box of one entry a line, or a text box of a form (模板管理's texts), for the next
// control instead of going into an entry as a character.
void tabLeaves(QPlainTextEdit *box);
void tabLeaves(QTextEdit *box);

// Tab walks the controls of scope (a window, or a part of one) in reading order: top to
// bottom, a row left to right, a column beside a taller one read down before the next, a frame
// or group box read whole where it stands. Called again after controls were added or moved.
void setReadingTabOrder(QWidget *scope);
