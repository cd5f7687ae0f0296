// RTF bodies: any input is read without a fault, and what the writer makes of the result
// reads back to the same text.
#include "fuzzsupport.h"

#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QTextDocument doc;
    readRtf(fuzz::bytes(data, size), &doc);
    QTextDocument again;
    fuzz::check(readRtf(writeRtf(&doc), &again), "written RTF does not read");
    fuzz::check(again.toPlainText() == doc.toPlainText(), "RTF text changed by write and read");
    return 0;
}
