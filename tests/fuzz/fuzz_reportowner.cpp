// The 检查号 of a network report names its picture and is written into it as its owner. Any
// number, whatever it holds, gives a file of the report folder (no separator, no "..", no
// control character, a name the file system can hold), and reads back from the picture
// exactly, from a text that a JPEG comment keeps as it is (printable ASCII), so that two numbers
// that come out as one file name are told apart; any text found in a picture reads without a
// fault.
#include "fuzzsupport.h"

#include "printing/reportprint.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

// The input as text: UTF-8, or (first byte odd) UTF-16, which reaches lone surrogates and
// every control character.
QString numberOf(const QByteArray &input)
{
    if (input.isEmpty() || (input.at(0) & 1) == 0)
        return QString::fromUtf8(input);
    const QByteArray rest = input.mid(1);
    return QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2);
}

void checkFileName(const QString &number)
{
    const QString file = reportprint::networkReportFileName(number) + QStringLiteral(".jpg");
    const QString folder = QStringLiteral("/station/report");
    fuzz::check(QDir::cleanPath(folder + QLatin1Char('/') + file) == folder + QLatin1Char('/') + file,
                "the network report leaves its folder", file);
    for (const QChar c : file)
        fuzz::check(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.unicode() >= 0x20 && c.unicode() != 0x7F,
                    "the network report's name holds a separator or a control character", file);
    fuzz::check(QFile::encodeName(file).size() <= 255, "the network report's name is too long", file);
    const QString safe = reportprint::safeFileName(number);
    if (QFile::encodeName(safe).size() <= 251)
        fuzz::check(file == safe + QStringLiteral(".jpg"), "a name that fits is cut", file);
}

QString ownerRoundTrip(const QString &number)
{
    QImage page(1, 1, QImage::Format_RGB32);
    reportprint::setNetworkReportOwner(&page, number);
    const QString stored = page.text(QLatin1String(reportprint::kNetworkReportOwnerKey));
    for (const QChar c : stored)
        fuzz::check(c.unicode() > 0x20 && c.unicode() < 0x7F, "the owner is stored as text a JPEG comment changes",
                    stored);
    return reportprint::networkReportOwner(stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    // Whatever an older picture holds.
    reportprint::networkReportOwner(QString::fromUtf8(input));
    reportprint::networkReportOwner(QString::fromLatin1(input));

    const QString number = numberOf(input);
    checkFileName(number);
    // Only text that UTF-8 holds can come back the same.
    if (QString::fromUtf8(number.toUtf8()) == number)
        fuzz::check(ownerRoundTrip(number) == number, "the owner does not read back", number);
    return 0;
}
