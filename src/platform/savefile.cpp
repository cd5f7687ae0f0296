#include "platform/savefile.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<bool(const QString &)> &writeFault()
{
    static std::function<bool(const QString &)> f;
    return f;
}
} // namespace

void setWriteFaultForTesting(std::function<bool(const QString &path)> fails)
{
    writeFault() = std::move(fails);
}

bool writeFaultInjected(const QString &path)
{
    return writeFault() && writeFault()(path);
}

QString diskFullReason()
{
    return QStringLiteral("磁盘已满");
}

namespace {
std::function<bool(const QString &)> &commitFault()
{
    static std::function<bool(const QString &)> f;
    return f;
}

std::function<int(const QString &)> &writeErrno()
{
    static std::function<int(const QString &)> f;
    return f;
}

// The reason of a failed write from the errno of the call that failed (cleared before the
// call, read at once after it): no room left is named as such, whatever the locale's words.
// A short write with no error of Qt's is the system's refusal of the rest, in errno too.
QString failureReason(int err, const QString &systemWords)
{
    return err == ENOSPC || err == EDQUOT ? diskFullReason() : systemWords;
}

// Puts the file written aside in place, unless a test makes that step fail. Small writes sit
// in the file's buffer until it closes, and the rename of QSaveFile::commit() does not look at
// an error of that last flush: on a full disk an empty or cut file would replace a whole one.
// So the content is flushed and synced here, and any error keeps the old file.
bool commitAside(QSaveFile &f, const QString &path, QString *error)
{
    QString why;
    errno = 0;
    if (const int injected = writeErrno() ? writeErrno()(path) : 0; injected != 0) {
        why = failureReason(injected, QString::fromLocal8Bit(std::strerror(injected)));
    } else if (!f.flush() || f.error() != QFileDevice::NoError) {
        const int err = errno;
        why = failureReason(err, f.errorString());
    } else if (errno = 0; ::fsync(f.handle()) != 0) {
        const int err = errno;
        why = failureReason(err, QString::fromLocal8Bit(std::strerror(err)));
    }
    if (!why.isEmpty()) {
        if (error) *error = why;
        f.cancelWriting();
        return false;
    }
    if (commitFault() && commitFault()(path)) {
        f.cancelWriting();
        if (error) *error = QStringLiteral("rename failed");
        return false;
    }
    errno = 0;
    if (!f.commit()) {
        const int err = errno;
        if (error) *error = failureReason(err, f.errorString());
        return false;
    }
    return true;
}
} // namespace

void setCommitFaultForTesting(std::function<bool(const QString &path)> fails)
{
    commitFault() = std::move(fails);
}

void setWriteErrnoForTesting(std::function<int(const QString &path)> err)
{
    writeErrno() = std::move(err);
}

namespace {
bool writeStreamAsideOnce(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error)
{
    if (writeFaultInjected(path)) {
        if (error) *error = diskFullReason();
        return false;
    }
    QSaveFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly)) {
        const int err = errno;
        if (error) *error = failureReason(err, f.errorString());
        return false;
    }
    errno = 0;
    if (!write(f) || f.error() != QFileDevice::NoError) {
        const int err = errno;
        if (error)
            *error = failureReason(err, f.error() != QFileDevice::NoError ? f.errorString() : QStringLiteral("write failed"));
        f.cancelWriting();
        return false;
    }
    return commitAside(f, path, error);
}

bool writeImageAsideOnce(const QImage &image, const QString &path, const char *format, int quality)
{
    if (writeFaultInjected(path))
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&f, format, quality)) {
        f.cancelWriting();
        return false;
    }
    return commitAside(f, path, nullptr);
}
} // namespace

bool writeStreamAside(const QString &path, const std::function<bool(QIODevice &)> &write, QString *error)
{
    QString why;
    if (writeStreamAsideOnce(path, write, &why))
        return true;
    qCWarning(lcFiles).noquote() << "write failed:" << path << why;
    if (error)
        *error = why;
    return false;
}

bool writeFileAside(const QString &path, const QByteArray &data, QString *error)
{
    return writeStreamAside(path, [&data](QIODevice &out) { return out.write(data) == data.size(); }, error);
}

bool removeEntry(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    return !S_ISDIR(st.st_mode) && ::unlink(name.constData()) == 0;
}

int removeTemporaryFiles(const QString &folder, const QString &names)
{
    int removed = 0;
    if (folder.isEmpty())
        return removed;
    // Anchored at the very end: "$" would also take a name ending in a newline, no name of ours.
    const QRegularExpression ours(QRegularExpression::anchoredPattern(names));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!ours.match(name).hasMatch())
            continue;
        const QString path = childPath(folder, name);
        struct stat st {};
        if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (removeEntry(path))
            ++removed;
        else
            qCWarning(lcFiles).noquote() << "a cut-short write's temporary file cannot be removed:" << path;
    }
    return removed;
}

int removeAsideCopies(const QString &folder, const QString &finalNames)
{
    return removeTemporaryFiles(folder, QStringLiteral("(?:%1)\\.[A-Za-z0-9]{6}").arg(finalNames));
}

bool writeOwnFileAside(const QString &path, const QByteArray &data, QString *error)
{
    // Only opening a link would follow it: a link at the name is removed first, and the write
    // aside opens nothing at the name once it is free. A file of ours stays until the rename
    // replaces it, so the name is never without one of the two (a journal above all).
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    QString why;
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            why = QStringLiteral("Is a directory");
        // One that cannot be written over is replaced the old way, removed first.
        else if ((S_ISLNK(st.st_mode) || ::access(name.constData(), W_OK) != 0) && ::unlink(name.constData()) != 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
    } else if (errno != ENOENT) {
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!why.isEmpty()) {
        qCWarning(lcFiles).noquote() << "write failed:" << path << why;
        if (error)
            *error = why;
        return false;
    }
    return writeFileAside(path, data, error);
}

QString resolvedPath(const QString &path)
{
    if (path.isEmpty() || QDir::fromNativeSeparators(path).split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return {};
    QStringList parts = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()).split(QLatin1Char('/'));
    parts.removeAll(QString());
    parts.removeAll(QStringLiteral("."));
    QStringList rest;
    while (!parts.isEmpty()) {
        const QFileInfo part(QLatin1Char('/') + parts.join(QLatin1Char('/')));
        if (part.exists()) {
            const QString real = part.canonicalFilePath();
            if (real.isEmpty())
                return {};
            return rest.isEmpty() ? real : QDir::cleanPath(real + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        if (part.isSymLink())
            return {};   // a link that leads nowhere
        rest.prepend(parts.takeLast());
    }
    return QDir::cleanPath(QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

QString placeBelow(const QString &path, const QString &root)
{
    if (path.isEmpty() || root.isEmpty() || QDir::cleanPath(path) != path)
        return {};
    const QString r = QDir::cleanPath(root) + QLatin1Char('/');
    if (!path.startsWith(r) || path.size() == r.size())
        return {};
    const QString below = path.mid(r.size());
    // The names say nothing of where they lead: what really lies at path must be what lies at
    // the same place below root itself.
    const QString real = resolvedPath(path), realRoot = resolvedPath(r);
    if (real.isEmpty() || realRoot.isEmpty() || real != QDir::cleanPath(realRoot + QLatin1Char('/') + below))
        return {};
    return below;
}

QString childPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return {};
    // A relative folder beginning with ':' would be taken for a resource as well.
    const QString base = folder.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + folder : folder;
    return base.endsWith(QLatin1Char('/')) ? base + name : base + QLatin1Char('/') + name;
}

bool writeImageAside(const QImage &image, const QString &path, const char *format, int quality)
{
    if (writeImageAsideOnce(image, path, format, quality))
        return true;
    qCWarning(lcFiles).noquote() << "picture write failed:" << path << format;
    return false;
}

bool fitsFileName(const QString &fileName)
{
    // The aside copy is "<name>.XXXXXX" in the same folder; 255 bytes is the name limit of
    // the file systems a station runs on.
    constexpr qsizetype kNameMax = 255, kAsideSuffix = 7;
    return QFile::encodeName(fileName).size() + kAsideSuffix <= kNameMax;
}
