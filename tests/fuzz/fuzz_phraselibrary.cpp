// The annotation library and the label library (phrase library files): any file reads
// without a fault; the text an editor shows, written and read again, is the same text.
#include "fuzzsupport.h"

#include "model/phraselibrary.h"
#include "platform/gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString path = fuzz::put(QStringLiteral("set_info/hint.hlt"), fuzz::bytes(data, size));
    const QStringList lines = readPhraseLibrary(path);
    const QString text = phraseLibraryText(path);
    if (!gbkCanEncode(text))
        return 0;
    fuzz::check(writePhraseLibrary(path, text), "the library cannot be written");
    fuzz::check(readPhraseLibrary(path) == lines, "the phrases changed by a save");
    const QString saved = phraseLibraryText(path);
    fuzz::check(writePhraseLibrary(path, saved) && phraseLibraryText(path) == saved, "a second save changed the text");
    return 0;
}
