#include "templates/formparts.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

bool optionOn(const QString &section, const QString &key)
{
    return ini_read(section, key, setIniPath()).startsWith(QLatin1Char('1'));
}

bool clipboardHasText()
{
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    return clip && clip->hasText();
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
    // One look at the clipboard: its owner may be gone by a second, and an empty text would
    // take the selection away.
    const QString text = QApplication::clipboard()->text();
    if (!text.isEmpty())
        box->setSelText(text);
}
