#pragma once
// Small pieces the template windows share: placing a control by its design place in twips,
// check-box values in set.ini, and copy and paste of a rich text box as plain text.
#include "widgets/controls.h"

#include <QCheckBox>
#include <QString>
#include <QWidget>

class RichTextBox;

inline void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsRect(left, top, width, height));
}

// "1" checked, "0" not, as the options are stored.
inline QString checkValue(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A check box stored in set.ini reads as checked when its value begins with "1", so a missing
// key reads as unchecked.
bool optionOn(const QString &section, const QString &key);

// Puts text on the clipboard; an empty text leaves it as it was.
void copyText(const QString &text);
// Puts the box's selection on the clipboard as text; an empty selection leaves it as it was.
void copySelectionAsText(const RichTextBox *box);
// The box takes the focus and the clipboard's text (text only) replaces its selection. A text
// menu's paste item stays enabled: asking the clipboard's owner before the menu shows would keep
// it waiting on an owner that never answers.
void pasteTextInto(RichTextBox *box);
