#pragma once
// Page elements read back from the report window's widgets (ReportPageView::shownPage), and
// the one thing of a body printing takes from its box: the font of its selection.
#include "model/pagebuild.h"
#include "model/reportpage.h"

class QLabel;
class QLineEdit;
class QWidget;
class RichTextBox;

namespace pagedescription {
PageText caption(const QLabel *label);
PageText box(const QLineEdit *box);
// The font of a one-line box as its page gives it, also while the box shows a value too wide
// for it in a smaller size (fitBox).
QFont boxFont(const QLineEdit *box);
// The box takes font as its own, shown fitted to its value.
void setBoxFont(QLineEdit *box, const QFont &font);
// The box shows its value in the size it prints in (fittedValuePoints), and its start when that
// is cut; called whenever its text, font or width changes.
void fitBox(QLineEdit *box);
PagePicture picture(const QLabel *picture);
// A slot or line: the file its examination names, the picture the label shows of it.
PagePicture picture(const QLabel *picture, const QString &file);
// An annotation label of the annotation picture hint, placed on the page.
PageText hintLabel(const QLabel *label, const QWidget *hint);
// The text, the lines the box shows at its width, and the font of its selection.
PageBody body(const RichTextBox *box);
// The font name, size and colour of the box's selection (its caret's where nothing is
// selected). A selection over several fonts or colours takes those of its first character,
// so that such a selection never stops a printout.
BodySelectionFont selectionFont(const RichTextBox *box);
} // namespace pagedescription
