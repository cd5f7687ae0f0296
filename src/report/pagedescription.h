#pragma once
// Page elements read from the report window's widgets (w_rpt::page() puts them together).
#include "model/reportpage.h"

class QLabel;
class QLineEdit;
class QWidget;
class RichTextBox;

namespace pagedescription {
PageText caption(const QLabel *label);
PageText box(const QLineEdit *box);
PagePicture picture(const QLabel *picture);
// A slot or line: the file its examination names, the picture the label shows of it.
PagePicture picture(const QLabel *picture, const QString &file);
// An annotation label of the annotation picture hint, placed on the page.
PageText hintLabel(const QLabel *label, const QWidget *hint);
// The text, the lines the box shows at its width, and the font of its selection.
PageBody body(const RichTextBox *box);
} // namespace pagedescription
