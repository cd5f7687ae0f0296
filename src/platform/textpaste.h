#pragma once
// Qt 6.4's text boxes (QTextEdit, QPlainTextEdit, the report's RichTextBox) read the first
// format of what they paste without asking whether there is one: Ctrl+V, Shift+Insert or a
// middle click with data of no format at all (an emptied clipboard, an X clipboard whose owner
// is gone) reads address 0x10 and ends the program. Such a paste has nothing to insert, so it
// is taken here before the box sees it; a paste with any data goes on as before (a drop asks
// the box first and needs nothing).
class QMimeData;
class QObject;

namespace textpaste {

// Watches every text box of the application from now on; once per run (the start calls it).
void guardEmptyPastes();
// False for no data or data of no format: what a text box must not be handed.
bool canHandOver(const QMimeData *data);

} // namespace textpaste
