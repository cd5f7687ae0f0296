// libFuzzer entry for the RTF reader: any input must be read without a fault, and what the
// writer makes of the result must read back to the same text.
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QTextDocument doc;
    readRtf(input, &doc);
    QTextDocument again;
    if (!readRtf(writeRtf(&doc), &again) || again.toPlainText() != doc.toPlainText())
        std::abort();
    return 0;
}
