/*
 * Thumbnails carry their still's file name in a dynamic "tag" property. A drag packs the folder
 * and the name into one UTF-8 text under kStillMimeType, and the drop unpacks it. dropStillOnSlot
 * then loads the still and puts it into an examination slot.
 */
#include "images/stilldrop.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "model/reportinfront.h"

#include <QMimeData>

static const char kTagProperty[] = "tag";

QString stillTag(const QObject *control)
{
    return control ? control->property(kTagProperty).toString() : QString();
}

void setStillTag(QObject *control, const QString &fileName)
{
    if (control)
        control->setProperty(kTagProperty, fileName);
}

QMimeData *makeStillMime(const QString &imageDir, const QString &fileName)
{
    auto *mime = new QMimeData;
    // The folder always ends with "/", so the folder that stillFromMime reads back does too:
    // "D:/img" is sent as "D:/img/\n5.bmp".
    const QString dir = imageDir.endsWith(QLatin1Char('/')) ? imageDir : imageDir + QLatin1Char('/');
    mime->setData(QLatin1String(kStillMimeType), (dir + QLatin1Char('\n') + fileName).toUtf8());
    return mime;
}

bool stillFromMime(const QMimeData *mime, QString *imageDir, QString *fileName)
{
    if (!mime || !mime->hasFormat(QLatin1String(kStillMimeType)))
        return false;
    const QString text = QString::fromUtf8(mime->data(QLatin1String(kStillMimeType)));
    // Splitting at the last newline makes the text after it the file name. A payload "D:/img/\n"
    // with nothing after the newline is refused.
    const qsizetype cut = text.lastIndexOf(QLatin1Char('\n'));
    if (cut < 0 || cut + 1 >= text.size())
        return false;
    if (imageDir)
        *imageDir = text.left(cut);
    if (fileName)
        *fileName = text.mid(cut + 1);
    return true;
}

bool dropStillOnSlot(ExamDocument &exam, int index, const QString &imageDir, const QString &fileName)
{
    // Bad input is refused before any file is read, so the slot is left unchanged.
    if (index < 0 || index >= exam.slotCount() || fileName.isEmpty())
        return false;
    const QImage picture = loadStill(ImageStore(imageDir).path(fileName));
    if (picture.isNull())
        return false;
    exam.setSlot(index, fileName, picture);
    if (!reportInFront().opened())
        currentDocument().setModified(true);
    return true;
}
