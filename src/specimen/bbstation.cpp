/*
 * Reads the specimen station's folders: it builds the folder and database paths, checks the
 * database's SQLite header, finds a record's image folder and copies its stills into a target
 * through ImageStore.
 */
#include "specimen/bbstation.h"

#include "model/casequery.h"
#include "model/imagestore.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace specimen {

QString stationFolder(const QString &setting)
{
    return setting + QLatin1Char('/');
}

QString stationDatabase(const QString &folder)
{
    return folder + QStringLiteral("kv.mdb");
}

DbCheck checkDatabase(const QString &path)
{
    const QFileInfo fi(path);
    // A folder, or a file that cannot be opened for reading, counts as missing.
    if (!fi.exists() || !fi.isFile())
        return DbCheck::Missing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return DbCheck::Missing;
    static const QByteArray magic("SQLite format 3\0", 16);
    // Only the first 16 bytes are compared; a shorter file reads fewer and is NotSqlite.
    return f.read(16) == magic ? DbCheck::Ok : DbCheck::NotSqlite;
}

QString notSqliteMessage(const QString &path)
{
    return QStringLiteral("大体标本工作站的数据库不是本系统能读取的数据库文件（可能是旧版本的Access数据库）：\n")
        + QDir::toNativeSeparators(path);
}

QString recordImageDir(const QString &stationFolder, const QDate &saved, const QString &examId)
{
    if (!saved.isValid() || examId.trimmed().isEmpty())
        return QString();
    return cases::findExamFolder(saved, examId, stationFolder) + QStringLiteral("image/");
}

QStringList importSources(const QString &imageDir)
{
    if (imageDir.isEmpty())
        return {};
    QStringList out;
    const QStringList names = QDir(imageDir).entryList({QStringLiteral("*.bmp"), QStringLiteral("*jpg")},
                                                       QDir::Files, QDir::Name);
    for (const QString &n : names)
        if (!n.startsWith(QLatin1Char('.')))
            out << n;
    return out;
}

ImportResult importStills(const QString &imageDir, const QString &targetDir)
{
    ImportResult r;
    const ImageStore target(targetDir);
    const QStringList sources = importSources(imageDir);
    for (const QString &name : sources) {
        const QString source = childPath(imageDir, name);
        const QString copied = source.isEmpty() ? QString() : target.importFile(source, &r.refused);
        // Once the target is refused, each source not yet copied counts as failed: 5 sources, 2
        // copied, refused on the third gives 3.
        if (!r.refused.isEmpty()) {
            // No other still goes there either.
            r.failed = int(sources.size() - r.copied.size());
            break;
        }
        // A source whose path could not be formed, or that the store did not copy, is one failure
        // and the loop goes on.
        if (copied.isEmpty())
            ++r.failed;
        else
            r.copied << copied;
    }
    return r;
}

QString failedImportMessage(int failed)
{
    return QStringLiteral("有 %1 张标本图像未能导入！").arg(failed);
}

} // namespace specimen
