#include "capture/cliprecorder.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "platform/savefile.h"
#include "platform/video/avirepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace cliprecorder {

namespace {
// Something is at path: a file, a folder, or a link (also one that leads nowhere).
bool entryAt(const QString &path)
{
    const QFileInfo f(path);
    return f.exists() || f.isSymLink();
}
} // namespace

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
    // The recording is written under a hidden name first: that one must be free too.
    auto taken = [&](qint64 n) {
        const QString name = QString::number(n) + QStringLiteral(".avi");
        return entryAt(childPath(folder, name)) || entryAt(childPath(folder, QLatin1Char('.') + name + QStringLiteral(".part")));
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
    // Renamed or rebuilt through a link out of the station folder, the recording would become
    // a clip wherever the link points: nothing there is touched, what lies there is said.
    const QStringList parts = QDir(folder).entryList({QStringLiteral(".*.avi.part")}, QDir::Files | QDir::Hidden, QDir::Name);
    r.refused = examfolder::refusal(folder, QStringLiteral("启动时没有修复其中中断的录像%1，它们原样留在那里")
                                                .arg(parts.isEmpty() ? QString() : QStringLiteral("（%1）").arg(parts.join(QStringLiteral("、")))));
    if (!r.refused.isEmpty())
        return r;
    // A rebuild killed before its rename left its copy ".<clip>.XXXXXX"; the recording it was
    // made from is still here and is rebuilt again below.
    removeAsideCopies(folder, QStringLiteral("\\.[0-9]{1,19}\\.avi"));
    // The recorder names its recordings ".<k>.avi.part"; any other name a recording has is not
    // made its clip's name.
    static const QRegularExpression ours(QStringLiteral("^\\.([0-9]{1,18}\\.avi)\\.part$"));
    for (const QString &part : parts) {
        const QString from = childPath(folder, part);
        if (from.isEmpty()) {
            r.unplayable << QStringLiteral("%1：文件名不能用作路径").arg(part);
            continue;
        }
        // The name the recording was meant to have, unless a clip (or a link) took it since.
        const QString meant = ours.match(part).captured(1);
        const QString name = !meant.isEmpty() && !entryAt(childPath(folder, meant)) ? meant : nextClipName(folder);
        const avirepair::Outcome o = avirepair::repairFile(from, childPath(folder, name));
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

QString recordingFile(const QString &clip)
{
    const QFileInfo f(clip);
    return f.absolutePath() + QStringLiteral("/.") + f.fileName() + QStringLiteral(".part");
}

bool noteRecording(const QString &clip)
{
    if (clip.isEmpty()) {
        // With the note goes the copy of a note whose write a kill cut short before its rename.
        removeAsideCopies(QFileInfo(notePath()).path(), QStringLiteral("recording\\.jnl"));
        return removeEntry(notePath());
    }
    const QString below = QDir(appPath(QString())).relativeFilePath(recordingFile(clip));
    return writeOwnFileAside(notePath(), below.toUtf8());
}

namespace {
// The recording a note file names, "" when it names none.
QString recordingNamedBy(const QString &note)
{
    QFile f(note);
    if (QFileInfo(note).isSymLink() || !f.open(QIODevice::ReadOnly) || f.size() > 4096)
        return QString();
    const QString below = QString::fromUtf8(f.readAll()).trimmed();
    // <month>/<number>/avi/.<name>.avi.part: nothing else is a recording of ours.
    static const QRegularExpression shape(QStringLiteral("^[^/]+/[^/]+/avi/\\.[^/]+\\.avi\\.part$"));
    if (!shape.match(below).hasMatch() || below.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QString();
    return appPath(below);
}
} // namespace

QString notedRecording()
{
    if (QFileInfo::exists(notePath()) || QFileInfo(notePath()).isSymLink())
        return recordingNamedBy(notePath());
    // The note is written once the recording runs: a kill before its rename left its copy
    // "recording.jnl.XXXXXX" alone naming the recording (a whole note, or none read from it).
    static const QRegularExpression copy(QRegularExpression::anchoredPattern(QStringLiteral("recording\\.jnl\\.[A-Za-z0-9]{6}")));
    const QString folder = QFileInfo(notePath()).path();
    for (const QString &name : QDir(folder).entryList({QStringLiteral("recording.jnl.*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (copy.match(name).hasMatch())
            if (const QString noted = recordingNamedBy(childPath(folder, name)); !noted.isEmpty())
                return noted;
    return QString();
}

qint64 limitMs(const QString &minutes)
{
    bool ok = false;
    const double m = minutes.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(m))
        return -1;
    // Seconds that would not fit a long integer count as reached.
    const double limit = std::nearbyint(m) * 60.0;
    if (limit > 2147483647.0 || limit < -2147483648.0)
        return -1;
    return std::max<qint64>(0, qint64(limit) * 1000);
}

bool limitReached(qint64 elapsedMs, const QString &minutes)
{
    const qint64 limit = limitMs(minutes);
    return limit < 0 || elapsedMs >= limit;
}

} // namespace cliprecorder
