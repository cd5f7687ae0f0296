/*
 * Decides whether a folder lies inside a station folder (the application folder or the data root)
 * and builds the folders of an examination. placeInStation gives a path's part below a station,
 * and inStation, isExamFolder and subfolderOutside test that part. The notice functions turn a
 * refused folder into a message, telling an outside folder apart from a link that leads out.
 * makeExamFolders creates the month, examination, image and avi levels in that order, each only if
 * missing.
 */
#include "model/examfolder.h"

#include "model/appstate.h"
#include "model/casequery.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>

namespace examfolder {

namespace {

QString withoutSlash(const QString &folder)
{
    QString f = folder;
    // The size check keeps a lone "/" intact. "a/b/" becomes "a/b".
    if (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

bool numberNames(const QString &folderName, const QString &number)
{
    // A null number accepts any folder name. Otherwise the name must equal the trimmed number, or
    // both must give the same non-empty canonical id.
    if (number.isNull() || folderName == number.trimmed())
        return true;
    const QString canonical = cases::canonicalExamId(folderName);
    return !canonical.isEmpty() && canonical == cases::canonicalExamId(number);
}

// The part of f below a station folder ("2026-12/5/image"), with *known set when a station
// folder is known at all; null when f is named outside every one, or really lies elsewhere.
QString placeInStation(const QString &f, bool *known)
{
    *known = false;
    // Only already-clean paths are placed. A path that cleanPath would change (with "..", "//" or
    // ".") is refused, with known left false.
    if (f.isEmpty() || QDir::cleanPath(f) != f)
        return {};
    const AppState &s = appState();
    for (const QString &station : {s.g_app_dir, s.g_data_root}) {
        if (station.isEmpty())
            continue;
        *known = true;
        // The application folder is tried before the data root, and the first that holds f wins.
        if (const QString below = placeBelow(f, station); !below.isNull())
            return below;
    }
    return {};
}

} // namespace

bool inStation(const QString &folder)
{
    bool known = false;
    // Inside when the path lies below a station folder, or when known stayed false, as with no
    // station folder set.
    return !placeInStation(withoutSlash(folder), &known).isNull() || !known;
}

bool isExamFolder(const QString &folder, const QString &number)
{
    static const QRegularExpression month(QStringLiteral("^[0-9]{4}-[0-9]{1,2}$"));
    bool known = false;
    const QStringList parts = placeInStation(withoutSlash(folder), &known).split(QLatin1Char('/'));
    // Exactly two parts below the station are needed: a month of four digits, a dash and one or
    // two digits, then the number. A null place splits into one empty part and is refused.
    return parts.size() == 2 && month.match(parts[0]).hasMatch() && numberNames(parts[1], number);
}

QString subfolderOutside(const QString &examFolder)
{
    const QString dir = withoutSlash(examFolder) + QLatin1Char('/');
    for (const QString &sub : {QStringLiteral("image"), QStringLiteral("avi")})
        if (!inStation(dir + sub))
            return dir + sub;
    return {};
}

QString leadsOutTo(const QString &folder)
{
    const QString f = QDir::cleanPath(folder);
    const QString real = resolvedPath(f);
    // Empty when the path resolves to itself or cannot be resolved; otherwise the real target in
    // native separators.
    return real.isEmpty() || real == f ? QString() : QDir::toNativeSeparators(real);
}

namespace {
QString notice(const QString &what, const QString &folder, const QString &notKept)
{
    const QString f = QDir::cleanPath(folder);
    // A path that resolves to itself is simply outside. Otherwise it is a link, and the message
    // names its target or says the target does not exist.
    if (resolvedPath(f) == f)
        return QStringLiteral("%1 %2 不在工作站文件夹之内，%3").arg(what, QDir::toNativeSeparators(f), notKept);
    const QString to = leadsOutTo(folder);
    return QStringLiteral("%1 %2 经链接指向工作站文件夹之外的 %3，%4")
        .arg(what, QDir::toNativeSeparators(QDir::cleanPath(folder)),
             to.isEmpty() ? QStringLiteral("（不存在的位置）") : to, notKept);
}
} // namespace

QString outsideStationNotice(const QString &folder)
{
    return notice(QStringLiteral("检查文件夹"), folder, QStringLiteral("检查不能保存在那里"));
}

QString outsideStationNotice(const QString &folder, const QString &notKept)
{
    return notice(QStringLiteral("文件夹"), folder, notKept);
}

QString refusal(const QString &folder, const QString &notKept)
{
    return inStation(folder) ? QString() : outsideStationNotice(folder, notKept);
}

QString makeExamFolders(const QString &examFolder)
{
    const QString folder = withoutSlash(examFolder);
    // The month folder is the examination folder's parent, created first so the levels below it
    // can be made.
    const QString month = QFileInfo(folder).path();
    for (const QString &level : {month, folder, folder + QStringLiteral("/image"), folder + QStringLiteral("/avi")}) {
        const QFileInfo there(level);
        if (there.isSymLink())
            return {};
        if (there.isDir())
            continue;
        // 0777 leaves the final permissions to the process umask. An existing directory was
        // already skipped above.
        if (::mkdir(QFile::encodeName(level).constData(), 0777) == 0)
            continue;
        // errno is read before any Qt call can overwrite it. A full disk or exhausted quota then
        // gets diskFullReason appended to the message.
        const int error = errno;
        const QString named = QStringLiteral("文件夹 %1 无法创建").arg(QDir::toNativeSeparators(level));
        return error == ENOSPC || error == EDQUOT ? QStringLiteral("%1（%2）").arg(named, diskFullReason()) : named;
    }
    return {};
}

} // namespace examfolder
