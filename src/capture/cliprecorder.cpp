#include "capture/cliprecorder.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/savefile.h"
#include "platform/video/avirepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

Recovered recoverRecordings(const QString &folder)
{
    Recovered r;
    if (folder.isEmpty())
        return r;
    const QDir dir(folder);
    for (const QString &part : dir.entryList({QStringLiteral(".*.avi.part")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        // The name the recording was meant to have, unless a clip took it since.
        const QString meant = part.mid(1, part.size() - 1 - int(qstrlen(".part")));
        const QString name = !meant.startsWith(QLatin1Char('.')) && meant.size() > 4 && !dir.exists(meant)
                                 ? meant : nextClipName(folder);
        const avirepair::Outcome o = avirepair::repairFile(dir.filePath(part), dir.filePath(name));
        if (!o.ok)
            r.unplayable << QStringLiteral("%1：%2").arg(part, o.error);
        else
            (o.whole ? r.finished : r.repaired) << name;
    }
    return r;
}

namespace {
QString notePath()
{
    return appPath(QStringLiteral("recording.jnl"));
}
} // namespace

bool noteRecording(const QString &clip)
{
    if (clip.isEmpty())
        return removeEntry(notePath());
    const QFileInfo f(clip);
    const QString partial = f.absolutePath() + QStringLiteral("/.") + f.fileName() + QStringLiteral(".part");
    const QString below = QDir(appPath(QString())).relativeFilePath(partial);
    return writeOwnFileAside(notePath(), below.toUtf8());
}

QString notedRecording()
{
    QFile f(notePath());
    if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return QString();
    const QString below = QString::fromUtf8(f.readAll()).trimmed();
    // <month>/<number>/avi/.<name>.avi.part: nothing else is a recording of ours.
    static const QRegularExpression shape(QStringLiteral("^[^/]+/[^/]+/avi/\\.[^/]+\\.avi\\.part$"));
    if (!shape.match(below).hasMatch() || below.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return appPath(below);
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
