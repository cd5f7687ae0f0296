#include "platform/savefile.h"

#include <QImage>
#include <QSaveFile>

bool writeFileAside(const QString &path, const QByteArray &data, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.write(data) != data.size()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool writeImageAside(const QImage &image, const QString &path, const char *format, int quality)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&f, format, quality)) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
