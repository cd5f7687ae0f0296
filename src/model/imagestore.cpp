#include "model/imagestore.h"
#include "platform/jpegwrite.h"
#include "platform/savefile.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

QString withSlash(const QString &dir)
{
    if (dir.isEmpty())
        return dir;
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

bool endsWithAny(const QString &name, std::initializer_list<const char *> suffixes)
{
    for (const char *s : suffixes)
        if (name.endsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// Numbers are tried upwards from n; a folder holds far fewer files than this.
constexpr int kMaxTries = 100000;

} // namespace

ImageStore::ImageStore(const QString &imageDir)
    : m_dir(withSlash(imageDir))
{
}

QString ImageStore::activeImageDir()
{
    return withSlash(shownDocument().imageDir());
}

bool ImageStore::exists() const
{
    return !m_dir.isEmpty() && QFileInfo(m_dir).isDir();
}

bool ImageStore::stillNumber(const QString &fileName, int *n)
{
    // Whole: "$" would also take a name ending in a newline, which no still of ours has.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("(0|[1-9][0-9]{0,8})\\.bmp")));
    const auto m = re.match(fileName);
    if (!m.hasMatch())
        return false;
    if (n)
        *n = m.captured(1).toInt();
    return true;
}

namespace {
// Hidden files are not counted (and our own temporary files are hidden).
constexpr QDir::Filters kPlainFiles = QDir::Files | QDir::NoDotAndDotDot;
} // namespace

QStringList ImageStore::plainFiles() const
{
    if (!exists())
        return {};
    return QDir(m_dir).entryList(kPlainFiles, QDir::Name);
}

int ImageStore::captureCount() const
{
    if (!exists())
        return 0;
    // Counted as plainFiles() lists them (files, also through a link, no hidden one), but from
    // the folder's entries as the system gives them: a capture asks this for every still, and
    // building a file name and its details per entry made each still cost more the more the
    // examination held.
    const QByteArray dir = QFile::encodeName(m_dir);
    DIR *d = ::opendir(dir.constData());
    if (!d)
        return 0;
    int n = 0;
    while (const dirent *e = ::readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        bool file = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            file = ::stat((dir + e->d_name).constData(), &st) == 0 && S_ISREG(st.st_mode);
        }
        n += file;
    }
    ::closedir(d);
    return n;
}

int ImageStore::importCount() const
{
    const QStringList files = plainFiles();
    return int(std::count_if(files.begin(), files.end(), [](const QString &f) {
        return endsWithAny(f, {".bmp", ".jpg", ".del"});
    }));
}

QString ImageStore::nextCaptureName(bool listEmpty) const
{
    int n = listEmpty ? 0 : captureCount();
    for (int i = 0; i < kMaxTries && QFileInfo::exists(path(stillName(n))); ++i)
        ++n;
    return stillName(n);
}

QString ImageStore::nextImportName() const
{
    int n = importCount();
    for (int i = 0; i < kMaxTries && QFileInfo::exists(path(stillName(n))); ++i)
        ++n;
    return stillName(n);
}

bool ImageStore::renameNoReplace(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target, so a still that appeared meanwhile is kept.
    if (QFileInfo::exists(to))
        return false;
    return QFile::rename(from, to);
}

QString ImageStore::outsideStation() const
{
    return examfolder::refusal(m_dir, QStringLiteral("图片不能存放在那里"));
}

namespace {
// True (with *refused set) when store's folder no longer lies in the station folder.
bool refusedNow(const ImageStore &store, QString *refused)
{
    const QString why = store.outsideStation();
    if (refused)
        *refused = why;
    return !why.isEmpty();
}
} // namespace

namespace {
std::function<void(const QString &)> &stillWrittenHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}
} // namespace

void ImageStore::setStillWrittenHookForTesting(std::function<void(const QString &tempPath)> hook)
{
    stillWrittenHook() = std::move(hook);
}

QString ImageStore::placeAside(const QString &tempPath, bool capture, bool listEmpty, QString *refused) const
{
    if (stillWrittenHook())
        stillWrittenHook()(tempPath);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = capture ? nextCaptureName(listEmpty) : nextImportName();
        // The folder may have been replaced by a link while the still was written.
        if (refusedNow(*this, refused))
            break;
        if (renameNoReplace(tempPath, path(name)))
            return name;
        if (!QFileInfo::exists(path(name)))
            break;  // the rename failed for another reason than a taken name
    }
    QFile::remove(tempPath);
    return QString();
}

namespace {
// A temporary file is made readable by its owner only; a still is an ordinary stored file that
// the station's other programs and accounts read like the report files beside it.
void giveStillPermissions(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                    | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
}
} // namespace

QString ImageStore::importFile(const QString &source, QString *refused) const
{
    if (refusedNow(*this, refused) || !exists() || writeFaultInjected(path(nextImportName())))
        return QString();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QTemporaryFile tmp(m_dir + QStringLiteral(".import-XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return QString();
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() || in.atEnd();
        if (ok && tmp.write(chunk) != chunk.size())
            ok = false;
    }
    ok = ok && tmp.flush();
    const QString tempPath = tmp.fileName();
    tmp.close();
    giveStillPermissions(tempPath);
    if (!ok) {
        QFile::remove(tempPath);
        return QString();
    }
    return placeAside(tempPath, false, false, refused);
}

bool encodeStill(const QImage &picture, QIODevice *out, int quality)
{
    // A frame straight from the video goes to libjpeg-turbo as it lies in memory.
    if (jpeg_write_rgb32(picture, out, quality))
        return true;
    if (out->pos() != 0) {
        auto *file = qobject_cast<QFileDevice *>(out);
        if (!file || !file->resize(0) || !file->seek(0))
            return false;
    }
    // 1-bit pictures go through 8-bit grey first, as the encoder wants bytes per pixel.
    const QImage src = picture.depth() == 1 ? picture.convertToFormat(QImage::Format_Grayscale8) : picture;
    QImageWriter writer(out, "jpeg");
    writer.setQuality(quality);
    if (writer.write(src))
        return true;
    // An encoder that refuses the picture still leaves it stored, as a bitmap.
    auto *file = qobject_cast<QFileDevice *>(out);
    if (!file || !file->resize(0) || !file->seek(0))
        return false;
    return picture.save(out, "BMP");
}

QString ImageStore::storeCapture(const QImage &picture, bool listEmpty, bool silentQuality50, QString *refused) const
{
    if (refusedNow(*this, refused) || !exists() || picture.isNull())
        return QString();
    QTemporaryFile tmp(m_dir + QStringLiteral(".capture-XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return QString();
    // Encoded once, straight to JPEG, under the still's ".bmp" name: readers go by content.
    const bool written = encodeStill(picture, &tmp, silentQuality50 ? 50 : 75) && tmp.flush();
    const QString tempPath = tmp.fileName();
    tmp.close();
    giveStillPermissions(tempPath);
    if (!written) {
        QFile::remove(tempPath);
        return QString();
    }
    return placeAside(tempPath, true, listEmpty, refused);
}

QStringList ImageStore::stills() const
{
    QList<int> numbers;
    for (const QString &f : plainFiles()) {
        int n = 0;
        if (stillNumber(f, &n))
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    out.reserve(numbers.size());
    for (int n : numbers)
        out << stillName(n);
    return out;
}

QString ImageStore::restoredName(const QString &deletedName)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]+)~[0-9]+\\.del$"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(deletedName);
    if (m.hasMatch())
        return m.captured(1) + QStringLiteral(".bmp");
    return deletedName.chopped(3) + QStringLiteral("bmp");
}

QString ImageStore::softDelete(const QString &fileName) const
{
    if (fileName.size() < 4 || !QFileInfo(path(fileName)).isFile())
        return QString();
    const QString stem = fileName.chopped(4);
    QString deleted = fileName.chopped(3) + QStringLiteral("del");
    // An older deleted copy of this number is evidence too: keep it, pick a free name.
    for (int k = 1; QFileInfo::exists(path(deleted)) && k < kMaxTries; ++k)
        deleted = stem + QLatin1Char('~') + QString::number(k) + QStringLiteral(".del");
    if (!renameNoReplace(path(fileName), path(deleted)))
        return QString();
    return deleted;
}

int ImageStore::restoreAll() const
{
    int restored = 0;
    // Name order puts "3.del" before "3~1.del", so the oldest copy gets its name back first.
    for (const QString &f : plainFiles()) {
        if (!f.endsWith(QLatin1String(".del"), Qt::CaseInsensitive))
            continue;
        if (renameNoReplace(childPath(m_dir, f), childPath(m_dir, restoredName(f))))
            ++restored;
    }
    return restored;
}

int ImageStore::finishInterrupted(QString *refused) const
{
    if (!exists())
        return 0;
    // Through a link out of the station folder the clean-up would delete and rewrite files
    // wherever it points: none of them is touched, the folder is said.
    const QString outside = examfolder::refusal(m_dir, QStringLiteral("启动时没有整理其中中断的采图留下的文件，它们原样留在那里"));
    if (refused)
        *refused = outside;
    if (!outside.isEmpty())
        return 0;
    int dealt = removeTemporaryFiles(m_dir, QStringLiteral("\\.(?:capture|import)-[A-Za-z0-9]{6}"))
        + removeAsideCopies(m_dir, QStringLiteral("(?i:.+\\.(?:bmp|jpg|del))"));
    const QDir dir(m_dir);
    for (const QString &f : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // A still that is a link is re-encoded where it points, if anywhere: left as it is.
        if (!stillNumber(f) || QFileInfo(path(f)).isSymLink())
            continue;
        QFile still(path(f));
        if (!still.open(QIODevice::ReadOnly) || still.read(2) != "BM")
            continue;
        still.close();
        if (ConvertBMPtoJPG(path(f), path(f), 75))
            ++dealt;
    }
    return dealt;
}

// ---------------------------------------------------------------------------------------------

QImage loadStill(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

static bool writeJpeg(const QImage &image, const QString &target, int quality)
{
    // 1-bit pictures go through 8-bit grey first, as the encoder wants bytes per pixel.
    const QImage src = image.depth() == 1 ? image.convertToFormat(QImage::Format_Grayscale8) : image;
    return writeImageAside(src, target, "jpeg", quality);
}

bool ConvertBMPtoJPG(const QString &source, const QString &target, int quality)
{
    const QImage image = loadStill(source);
    if (image.isNull())
        return false;
    return writeJpeg(image, target, quality);
}

bool exportPicture(const QImage &picture, const QString &path)
{
    if (picture.isNull() || path.isEmpty())
        return false;
    QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "jpg")
        format = "jpeg";
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "bmp";
    return writeImageAside(picture, path, format.constData());
}

QString imageLibraryInboxName(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyy-MM-ddHHmmss")) + QStringLiteral(".bmp");
}

QString sendToImageLibrary(const QImage &picture, const QDateTime &when)
{
    if (picture.isNull())
        return QString();
    QDir app(appState().g_app_dir);
    app.mkpath(QStringLiteral("tk"));
    app.mkpath(QStringLiteral("tk_temp"));
    const QString target = appPath(QStringLiteral("tk_temp/") + imageLibraryInboxName(when));
    return writeImageAside(picture, target, "BMP") ? target : QString();
}
