// Pick lists (set_info/bg_info/…/<name>.flt): any file reads without a fault, and the list a
// settings window shows, saved and read again, has the same entries.
#include "fuzzsupport.h"

#include "platform/gbk.h"
#include "records/phraselist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString path = fuzz::put(QStringLiteral("set_info/bg_info/field_list/x.flt"), fuzz::bytes(data, size));
    records::readPhraseLines(path);
    const QString text = records::readPhraseText(path);
    if (!gbkCanEncode(text))
        return 0;
    fuzz::check(records::writePhraseList(path, text), "the list cannot be written");
    fuzz::check(records::readPhraseText(path) == text, "the list changed by a save", text);
    const QStringList entries = records::readPhraseLines(path);
    fuzz::check(records::writePhraseList(path, records::readPhraseText(path)), "the list cannot be written again");
    fuzz::check(records::readPhraseLines(path) == entries, "the entries changed by a save", text);
    return 0;
}
