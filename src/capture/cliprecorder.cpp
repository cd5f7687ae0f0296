#include "capture/cliprecorder.h"

#include "model/examdocument.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace cliprecorder {

QString clipFolder()
{
    return clipFolder(shownDocument());
}

QString clipFolder(const ExamDocument &exam)
{
    const QString dir = exam.dir();
    if (dir.isEmpty())
        return QString();
    return (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')) + QStringLiteral("avi/");
}

QStringList clips(const QString &folder)
{
    return folder.isEmpty() ? QStringList()
                            : QDir(folder).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name);
}

QString nextClipName(const QString &folder)
{
    const QStringList present = clips(folder);
    qint64 k = qint64(present.size()) + 1;
    for (const QString &name : present) {
        bool ok = false;
        const qint64 n = QFileInfo(name).completeBaseName().toLongLong(&ok);
        if (ok && n >= k && n < kClipNumberLimit)
            k = n + 1;
    }
    const QDir dir(folder);
    // The recording is written under a hidden name first: that one must be free too.
    auto taken = [&](qint64 n) {
        const QString name = QString::number(n) + QStringLiteral(".avi");
        return dir.exists(name) || dir.exists(QLatin1Char('.') + name + QStringLiteral(".part"));
    };
    // At most one step for each file of the folder: far below the limit of the type.
    while (taken(k))
        ++k;
    return QString::number(k) + QStringLiteral(".avi");
}

bool limitReached(qint64 seconds, const QString &minutes)
{
    bool ok = false;
    const double m = minutes.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(m))
        return true;
    const double limit = std::nearbyint(m) * 60.0;
    if (limit > 2147483647.0 || limit < -2147483648.0)
        return true;
    return double(seconds) > limit;
}

} // namespace cliprecorder
