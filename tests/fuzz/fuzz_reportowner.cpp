// The 检查号 a network report picture names as its owner: any number written into a picture
// reads back from it exactly, and any text found in a picture reads without a fault.
#include "fuzzsupport.h"

#include "printing/reportprint.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    reportprint::networkReportOwner(QString::fromUtf8(input));
    const QString number = QString::fromUtf8(input);
    // Only text that is what it says (UTF-8 without replaced bytes) can be compared.
    if (number.toUtf8() != input)
        return 0;
    QImage page(8, 8, QImage::Format_RGB32);
    page.fill(Qt::white);
    reportprint::setNetworkReportOwner(&page, number);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    fuzz::check(QImageWriter(&buffer, "JPEG").write(page), "the picture cannot be written");
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    const QString back = reportprint::networkReportOwner(reader.text(QLatin1String(reportprint::kNetworkReportOwnerKey)));
    fuzz::check(back == number, "the owner does not read back", number);
    return 0;
}
