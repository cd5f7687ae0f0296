#include "templates/oldtemplates.h"

#include "platform/gbk.h"
#include "platform/savefile.h"
#include "model/templatestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString oldRoot(const QString &appDir)
{
    return appDir + QStringLiteral("diagnose_tpt/");
}

// Names of the files in folder matching pattern, in the order the folder lists them.
QStringList filesIn(const QString &folder, const QString &pattern)
{
    QDir dir(folder);
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setNameFilters({pattern});
    dir.setSorting(QDir::Unsorted);
    return dir.entryList();
}

bool copyFile(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    return writeFileAside(to, bytes);
}

void copyTreeInto(const QString &from, const QString &to, QStringList *failed)
{
    const QFileInfo source(from);
    // Old templates are plain files and folders. A symbolic link is not followed: a link to
    // "." or a folder above would make the copy go round for ever, one elsewhere would copy
    // what is no template.
    if (source.isSymLink())
        return;
    if (source.isDir()) {
        const QString target = to + QLatin1Char('/') + source.fileName();
        if (!QDir().mkpath(target)) {
            failed->append(from);
            return;
        }
        QDir dir(from);
        dir.setFilter(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &name : dir.entryList())
            if (const QString path = childPath(from, name); !path.isEmpty())
                copyTreeInto(path, target, failed);
    } else if (!copyFile(from, to + QLatin1Char('/') + source.fileName())) {
        failed->append(from);
    }
}

// Copies one old index into the store as class `cls` and makes its folder; a failure is
// written to the result.
bool convertIndex(const QString &appDir, const QString &oldIndex, const QString &cls,
                  OldTemplateConversion *result)
{
    const TemplateStore store(appDir);
    const QString problem = TemplateStore::classNameProblem(cls);
    if (!problem.isEmpty()) {
        result->failures.append(QStringLiteral("%1：%2").arg(oldIndex, problem));
        return false;
    }
    if (!copyFile(oldIndex, store.indexPath(cls))) {
        result->failures.append(QStringLiteral("%1 → %2").arg(oldIndex, store.indexPath(cls)));
        return false;
    }
    result->classes.append(cls);
    if (!QDir().mkpath(store.classFolder(cls))) {
        result->failures.append(store.classFolder(cls));
        return false;
    }
    return true;
}

} // namespace

bool oldTemplatesWaiting(const QString &appDir)
{
    return QFileInfo::exists(appDir + QStringLiteral("diagnose_tpt"))
        && !QFileInfo::exists(oldRoot(appDir) + QStringLiteral("yizhuan.zh"));
}

bool CopyPath(const QString &from, const QString &to, QStringList *failed)
{
    QStringList local;
    QStringList *fails = failed ? failed : &local;
    const qsizetype before = fails->size();
    const QFileInfo pattern(from);
    QDir dir(pattern.path());
    if (!dir.exists() || !QDir().mkpath(to)) {
        fails->append(from);
        return false;
    }
    // "*.*" names every entry, as the shell's pattern does.
    const QString name = pattern.fileName() == QLatin1String("*.*") ? QStringLiteral("*")
                                                                     : pattern.fileName();
    dir.setNameFilters({name});
    dir.setFilter(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &entry : dir.entryList())
        if (const QString path = childPath(dir.path(), entry); !path.isEmpty())
            copyTreeInto(path, QDir::cleanPath(to), fails);
    return fails->size() == before;
}

void copym(const QString &appDir, OldTemplateConversion *result)
{
    const QString folder = oldRoot(appDir) + QStringLiteral("boi/");
    const TemplateStore store(appDir);
    for (const QString &file : filesIn(folder, QStringLiteral("*.boi"))) {
        const QString cls = file.left(file.size() - 4);
        // An old station without parts has no file_tpt: nothing to copy then.
        if (convertIndex(appDir, childPath(folder, file), cls, result)
            && QFileInfo(oldRoot(appDir) + QStringLiteral("file_tpt")).isDir())
            CopyPath(oldRoot(appDir) + QStringLiteral("file_tpt/*.*"), store.classFolder(cls),
                     &result->failures);
    }
}

void copyc(const QString &appDir, OldTemplateConversion *result)
{
    const QString folder = oldRoot(appDir) + QStringLiteral("ci/");
    for (const QString &file : filesIn(folder, QStringLiteral("*.ci"))) {
        const QString cls = file.left(file.size() - 3) + QStringLiteral("(词库)");
        convertIndex(appDir, childPath(folder, file), cls, result);
    }
}

OldTemplateConversion convertOldTemplates(const QString &appDir)
{
    OldTemplateConversion result;
    copym(appDir, &result);
    copyc(appDir, &result);
    // Without the marker the conversion is offered again, once what failed has been put right.
    if (result.failures.isEmpty()
        && !writeFileAside(oldRoot(appDir) + QStringLiteral("yizhuan.zh"),
                           '"' + toGbk(QStringLiteral("已转换")) + "\"\r\n"))
        result.failures.append(oldRoot(appDir) + QStringLiteral("yizhuan.zh"));
    return result;
}
