#include "templates/formparts.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/textpaste.h"

#include <QApplication>
#include <QClipboard>

bool optionOn(const QString &section, const QString &key)
{
    return ini_read(section, key, setIniPath()).startsWith(QLatin1Char('1'));
}

void copyText(const QString &text)
{
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void copySelectionAsText(const RichTextBox *box)
{
    copyText(box ? box->SelText() : QString());
}

void pasteTextInto(RichTextBox *box)
{
    if (!box)
        return;
    box->setFocus();
    // The box's own paste, from a copy read once (the owner may be gone by a second look, or
    // keep each look waiting; nothing read leaves the selection): an undo takes back the
    // paste alone, not the typing before it.
    textpaste::pasteInto(box, QClipboard::Clipboard);
}
