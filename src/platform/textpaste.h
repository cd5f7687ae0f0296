#pragma once
// Qt 6.4's text boxes (QTextEdit, QPlainTextEdit, the report's RichTextBox) paste straight from
// the live clipboard or selection, and read the first format of what they get without asking
// whether there is one. On X the program that owns the clipboard may answer the format query and
// be gone when the box reads again: the box then reads address 0x10 and ends the program.
// A one-line box (QLineEdit, an editable combo or spin box) asks the owner for its formats once
// per format it looks for: an owner that never answers keeps it waiting three times five seconds.
// So every paste into such a box goes through here: its data is read once, into a copy of our
// own, and the box is handed that copy, never the live data (the paste keys, the middle click,
// the context menu's paste and, for the multi-line boxes, a drop). A copy with nothing in it is
// not handed over: the box's selection stays. An editable box's right-click menu is ours too:
// Qt's asks the owner whether there is something to paste before it shows.
#include <QClipboard>
#include <memory>

class QMimeData;
class QWidget;

namespace textpaste {

// Takes every paste into a multi-line text box of the application from now on; once per run
// (the start calls it).
void guardPastes();

// Our own copy of what `data` holds that a text box can take: text and rich text, and a picture
// when `pictures`; each format read once, in the order offered. An owner that let a request
// time out is not asked again (each further request would wait as long).
std::unique_ptr<QMimeData> copyOf(const QMimeData *data, bool pictures);

// Pastes the clipboard (or the selection) into an editable QTextEdit, QPlainTextEdit or one-line
// box from a copy, at its cursor, as the box pastes (in a one-line box one undo of its own, as its
// own paste); false when there was nothing to hand it.
bool pasteInto(QWidget *box, QClipboard::Mode mode);

// The plain text of the clipboard (or the selection), its owner asked once; empty when it has
// none or does not answer.
QString textOf(QClipboard::Mode mode = QClipboard::Clipboard);

// What a one-line box takes of `text`: one line, as the box shows it. A line break (CR LF, CR,
// LF and the other breaks), a tab too, is a space; every other control character, NUL included,
// is dropped. Every text that comes into a one-line box from outside goes through it (a paste by
// any route, a drop, an input method's text), so the box, the database and the report's files
// hold the same one line.
QString oneLine(const QString &text);

// False for no data or data of no format: what a text box must not be handed.
bool canHandOver(const QMimeData *data);

} // namespace textpaste
