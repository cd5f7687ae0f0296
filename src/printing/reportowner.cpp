// The file name and the owner text of a network report picture, apart from the rest of report
// printing so that they can be exercised without a report window.
#include "printing/reportprint.h"

#include <QCryptographicHash>
#include <QFile>

QString reportprint::safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        out.append(control || c == QLatin1Char('/') || c == QLatin1Char('\\') ? QLatin1Char('_') : c);
    }
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("__"));
    return out;
}

QString reportprint::networkReportFileName(const QString &name)
{
    // A name the file system cannot hold (255 bytes) keeps its start and gets a mark of the
    // whole text, so two long numbers with the same start still get pictures of their own.
    constexpr int kLimit = 255 - 4;   // less ".jpg"
    const QString safe = safeFileName(name);
    if (QFile::encodeName(safe).size() <= kLimit)
        return safe;
    const QString mark = QLatin1Char('~')
        + QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString head = safe;
    while (!head.isEmpty() && QFile::encodeName(head + mark).size() > kLimit)
        head.chop(head.size() > 1 && head.at(head.size() - 1).isLowSurrogate() ? 2 : 1);
    return head + mark;
}

void reportprint::setNetworkReportOwner(QImage *page, const QString &number)
{
    page->setText(QLatin1String(kNetworkReportOwnerKey), QString::fromLatin1(number.toUtf8().toPercentEncoding()));
}

QString reportprint::networkReportOwner(const QString &storedText)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(storedText.toUtf8()));
}
