// The report barcode: any text lays out without a fault, and any scanned text gives a number
// or none. The number a printed barcode carries is read back from its text.
#include "fuzzsupport.h"

#include "cases/quicksearch.h"
#include "model/code39.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const code39::Layout l = code39::layout(text);
    fuzz::check(l.bars.size() <= l.glyphs.size() * 5 && l.width >= 0, "a layout out of proportion");
    cases::scannedExamNumber(text);
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok && number > 0 && number < 100000000000LL) {
        const QString printed = reportBarcodeText(QDate(2024, 9, 5), QString::number(number));
        fuzz::check(cases::scannedExamNumber(printed) == number, "a printed number does not read back", printed);
    }
    return 0;
}
