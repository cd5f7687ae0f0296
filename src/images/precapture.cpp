/*
 * Keeps a holding area of items under root(), each a marker file plus a sibling folder named after
 * it with "F" appended. Item names are checked by itemName/validItem and every derived path is
 * checked again by insideRoot, so a malformed name yields "" rather than a path. addItem makes the
 * folder before the marker, and removeItem deletes stills, folder and marker in that order.
 * importItem copies each held still into an ImageStore, compares SHA-256 digests, takes back its
 * copies on any mismatch, and removes the item only after all copies match. leftoversOf,
 * leftoverItemName and holdLeftovers collect an unsaved examination's files, pick a free item and
 * rename the files into it, writing the marker last.
 */
#include "images/precapture.h"

#include "model/appstate.h"
#include "model/examfolder.h"
#include "model/imagestore.h"
#include "platform/savefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cmath>

namespace precapture {

namespace {

// True only for a path strictly below root(). With root /app/yucai/, "/app/yucai/a=b" passes: it
// has 3 slashes against 2 + 1. "/app/yucai/../x" cleans to "/app/x" and fails the prefix test.
bool insideRoot(const QString &path)
{
    const QString base = QDir::cleanPath(root());
    const QString clean = QDir::cleanPath(path);
    return clean.startsWith(base + QLatin1Char('/')) && clean.count(QLatin1Char('/')) >= base.count(QLatin1Char('/')) + 1;
}

// One part of an item name. Any ".." is refused, even inside a longer part such as "a..b".
bool plainPart(const QString &part)
{
    if (part.trimmed().isEmpty() || part.contains(QLatin1String("..")) || part.contains(QLatin1Char('/'))
        || part.contains(QLatin1Char('\\')))
        return false;
    return std::none_of(part.begin(), part.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Returns the SHA-256 of the whole file and a digest even when opening or reading fails. *ok
// reports the failure, so callers must check it, because two failed reads can give equal digests.
QByteArray fileHash(const QString &path, bool *ok)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    *ok = f.open(QIODevice::ReadOnly) && h.addData(&f);
    return h.result();
}

// "12t.bmp" gives 12. A name with no leading digits, or a number too large for int, gives INT_MAX,
// so it sorts after every numbered name.
int leadingNumber(const QString &name)
{
    int i = 0;
    while (i < name.size() && name[i].isDigit())
        ++i;
    bool ok = false;
    const int n = name.left(i).toInt(&ok);
    return ok ? n : INT_MAX;
}

} // namespace

QString root()
{
    return appPath(QStringLiteral("yucai/"));
}

// The longer of the two names (item + "F") is the one checked against the file-name limit, so the
// marker's own name fits as well.
QString itemName(const QString &field, const QString &value, QString *why)
{
    const QString item = field + QLatin1Char('=') + value;
    // The item names its marker and, with "F", its folder.
    if (!plainPart(field) || !plainPart(value) || !fitsFileName(item + QLatin1Char('F'))) {
        if (why)
            *why = QStringLiteral("“%1”不能作为暂存条目的名称（不能是空白或太长，不能含有 / \\ .. 或控制字符）。").arg(value);
        return QString();
    }
    return item;
}

// Splits at the first '=', so the value may itself contain '='. A name with no field before the
// '=' is refused.
bool validItem(const QString &item)
{
    const int eq = int(item.indexOf(QLatin1Char('=')));
    return eq > 0 && !itemName(item.left(eq), item.mid(eq + 1)).isEmpty();
}

// Empty for any invalid item, so callers can test the result instead of validating again.
QString markerPath(const QString &item)
{
    const QString p = root() + item;
    return validItem(item) && insideRoot(p) ? p : QString();
}

QString itemFolder(const QString &item)
{
    const QString p = root() + item + QStringLiteral("F/");
    return validItem(item) && insideRoot(p) ? p : QString();
}

// Only the marker counts; a folder without its marker is not an item.
bool exists(const QString &item)
{
    const QString m = markerPath(item);
    return !m.isEmpty() && QFileInfo(m).isFile();
}

// The listing is filtered to valid item names, so stray files in root() never appear as items. It
// is then sorted again with plain QString comparison.
QStringList items()
{
    QStringList out = QDir(root()).entryList(QDir::Files, QDir::Name);
    out.erase(std::remove_if(out.begin(), out.end(), [](const QString &n) { return !validItem(n); }), out.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Sorted by leading number, then by text. For example, "10t.bmp", "2t.bmp" and "t.bmp" come out as
// 2t, 10t, t.bmp.
QStringList heldStills(const QString &folder)
{
    QStringList out;
    for (const QString &n : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (n.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive) || n.endsWith(QLatin1String("jpg"), Qt::CaseInsensitive))
            out << n;
    }
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int na = leadingNumber(a), nb = leadingNumber(b);
        return na != nb ? na < nb : a < b;
    });
    return out;
}

bool addItem(const QString &item)
{
    const QString marker = markerPath(item);
    const QString folder = itemFolder(item);
    // mkpath also succeeds for an existing folder, which keeps whatever it already holds.
    if (marker.isEmpty() || !QDir().mkpath(folder))
        return false;
    // The marker's content is never read; a short RTF document as the station always wrote.
    return writeFileAside(marker, QByteArrayLiteral("{\\rtf1\\ansi\\deff0\n\\par }\n"));
}

// Files whose childPath is refused are skipped. The rmdir fails silently while other files remain,
// and the marker is removed either way.
void removeItem(const QString &item)
{
    const QString folder = itemFolder(item);
    if (folder.isEmpty())
        return;
    for (const QString &n : QDir(folder).entryList({QStringLiteral("*.bmp")}, QDir::Files))
        if (const QString path = childPath(folder, n); !path.isEmpty())
            QFile::remove(path);
    // A folder that still holds other files stays, without its marker.
    QDir().rmdir(folder);
    QFile::remove(markerPath(item));
}

// On success, r.names lists the new store names in held order. On any failure, r.names is empty
// and r.error is set.
ImportResult importItem(const QString &item, const QString &targetDir)
{
    ImportResult r;
    const QString folder = itemFolder(item);
    if (folder.isEmpty()) {
        r.error = QStringLiteral("暂存条目“%1”的名称无效。").arg(item);
        return r;
    }
    const ImageStore store(targetDir);
    // Nothing is made or copied through a link put in place of the examination's folder.
    if (const QString refused = store.outsideStation(); !refused.isEmpty()) {
        r.error = refused;
        return r;
    }
    // The target folder is created on demand before the first copy.
    if (!store.exists() && !QDir().mkpath(store.dir())) {
        r.error = QStringLiteral("图像文件夹 %1 无法创建。").arg(QDir::toNativeSeparators(store.dir()));
        return r;
    }
    for (const QString &held : heldStills(folder)) {
        const QString source = childPath(folder, held);
        QString refused;
        const QString name = source.isEmpty() ? QString() : store.importFile(source, &refused);
        bool okSource = false, okCopy = false;
        // A copy counts only when the store gave it a name, both files were read, and the digests
        // match.
        const bool whole = !name.isEmpty() && fileHash(source, &okSource) == fileHash(store.path(name), &okCopy)
                           && okSource && okCopy;
        if (!whole) {
            // Nothing half done: the copies made so far go again, the item stays as it was.
            // Not through a link put in place of the folder meanwhile: the names there are
            // not these copies.
            if (store.outsideStation().isEmpty()) {
                // The failed copy itself, which may exist half written, is removed along with the
                // earlier ones.
                if (!name.isEmpty())
                    QFile::remove(store.path(name));
                for (const QString &made : std::as_const(r.names))
                    QFile::remove(store.path(made));
            }
            r.names.clear();
            r.error = !refused.isEmpty()
                ? refused + QStringLiteral("。暂存条目“%1”保持不变。").arg(item)
                : QStringLiteral("暂存图像 %1 无法复制到 %2，暂存条目“%3”保持不变。")
                      .arg(held, QDir::toNativeSeparators(store.dir()), item);
            return r;
        }
        r.names << name;
    }
    // Reached only when every still was copied and verified, so the item is removed only then.
    removeItem(item);
    r.ok = true;
    return r;
}

QStringList removeCaptureLeftovers()
{
    // No holding area yet means nothing to sweep and nothing to report.
    if (!QFileInfo(root()).isDir())
        return {};
    const QString notSwept = QStringLiteral("启动时没有清除其中中断的采图留下的临时文件，它们原样留在那里");
    // A refusal for root() itself stops the whole sweep and is the single entry returned.
    if (const QString refused = examfolder::refusal(root(), notSwept); !refused.isEmpty())
        return {refused};
    // Each item's folder is asked too: one of them may be a link out of the station folder.
    QStringList refused;
    for (const QString &item : items()) {
        const QString folder = itemFolder(item);
        if (const QString no = examfolder::refusal(folder, notSwept); !no.isEmpty())
            refused << no;
        else
            removeTemporaryFiles(folder, QStringLiteral("\\.capture-[A-Za-z0-9]{6}"));
    }
    return refused;
}

Leftovers leftoversOf(const QString &examDir)
{
    Leftovers l;
    // A trailing '/' is added so the subfolder names can be appended directly.
    const QString dir = examDir.endsWith(QLatin1Char('/')) ? examDir : examDir + QLatin1Char('/');
    const QString images = dir + QStringLiteral("image/");
    // A name that could lead out of its folder is no leftover of ours, nor is anything in a
    // folder that leads out of the station folder (moved from there, it would be taken away
    // from wherever the link points).
    const auto add = [](QStringList &list, const QString &folder, const QString &name) {
        if (const QString path = childPath(folder, name); !path.isEmpty() && examfolder::inStation(folder))
            list << path;
    };
    for (const QString &n : heldStills(images))
        add(l.stills, images, n);
    for (const QString &n : QDir(images).entryList({QStringLiteral("*.del")}, QDir::Files, QDir::Name))
        add(l.deleted, images, n);
    const QString clips = dir + QStringLiteral("avi/");
    for (const QString &n : QDir(clips).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name))
        add(l.clips, clips, n);
    // QDir::Hidden is added only here, so dot-prefixed "*.avi.part" recordings are found as well.
    // Hidden stills and clips are not.
    for (const QString &n : QDir(clips).entryList({QStringLiteral("*.avi.part")}, QDir::Files | QDir::Hidden, QDir::Name))
        add(l.unplayable, clips, n);
    return l;
}

QString leftoverItemName(const QString &examId, const QDateTime &when, const QString &field)
{
    // For example, with an examination id "E1" the value is "E1-" followed by the date stamp.
    const QString value = examId + QLatin1Char('-') + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString item = itemName(field, value);
    if (item.isEmpty())
        item = itemName(field, when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    const QString base = item;
    // The suffix is added until neither a marker nor a folder of that name exists, giving base,
    // then base-2, base-3, and so on.
    for (int n = 2; exists(item) || QFileInfo::exists(itemFolder(item)); ++n)
        item = base + QLatin1Char('-') + QString::number(n);
    return item;
}

bool holdLeftovers(const Leftovers &left, const QString &item, QString *why)
{
    const QString folder = itemFolder(item);
    // The holding area taken out of the station folder by a link: nothing is moved there.
    if (const QString refused = folder.isEmpty() ? QString() : examfolder::refusal(folder, QStringLiteral("暂存图像区不能存放在那里"));
        !refused.isEmpty()) {
        if (why)
            *why = refused;
        return false;
    }
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("暂存文件夹 %1 无法创建。").arg(QDir::toNativeSeparators(root() + item + QLatin1Char('F')));
        return false;
    }
    QStringList failed;
    // Each file is renamed, not copied. A failed rename, including one whose childPath is refused,
    // leaves the file where it was and is recorded.
    const auto move = [&](const QString &from, const QString &name) {
        if (!QFile::rename(from, childPath(folder, name)))
            failed << QDir::toNativeSeparators(from);
    };
    // The index in left.stills sets the name, so the order from leftoversOf (capture order)
    // becomes 0t.bmp, 1t.bmp and so on.
    for (int k = 0; k < left.stills.size(); ++k)
        move(left.stills[k], QString::number(k) + QStringLiteral("t.bmp"));
    for (const QString &f : left.deleted + left.clips)
        move(f, QFileInfo(f).fileName());
    // Shown where the operator looks: a hidden name would keep them out of sight.
    for (const QString &f : left.unplayable) {
        QString name = QFileInfo(f).fileName();
        // Every leading dot is stripped, so "..x.avi.part" becomes "x.avi.part".
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        move(f, name);
    }
    // The marker last: the item is listed once it holds what it was made for.
    if (!addItem(item))
        failed << QDir::toNativeSeparators(markerPath(item));
    if (!failed.isEmpty() && why)
        *why = QStringLiteral("以下文件没有能移到暂存图像区：\n") + failed.join(QLatin1Char('\n'));
    return failed.isEmpty();
}

QString nextValue(const QString &value)
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    // The upper bound 2147483646 keeps n + 1 within int.
    if (!ok || v < -2147483648.0 || v > 2147483646.0)
        return QString();
    // Rounds to the nearest whole number. " 3.6 " gives 4, so the result is "5". "0.4" rounds to 0
    // and gives "".
    const int n = int(std::lround(v));
    return n == 0 ? QString() : QString::number(n + 1);
}

QString cutTrailingBlanks(const QString &value)
{
    QString v = value;
    // Only spaces are cut, at most three. "ab" followed by five spaces becomes "ab" followed by
    // two.
    for (int i = 0; i < 3 && v.endsWith(QLatin1Char(' ')); ++i)
        v.chop(1);
    return v;
}

} // namespace precapture
