// The owner text of a network report picture, apart from the rest of report printing so that
// it can be exercised without a report window.
#include "printing/reportprint.h"

void reportprint::setNetworkReportOwner(QImage *page, const QString &number)
{
    page->setText(QLatin1String(kNetworkReportOwnerKey), QString::fromLatin1(number.toUtf8().toPercentEncoding()));
}

QString reportprint::networkReportOwner(const QString &storedText)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(storedText.toUtf8()));
}
