// The names in an examination's folders, which an operator, a copy tool or an older station can
// leave there: the numbering of clips (avi/) and stills (image/), the restore of deleted stills,
// the held stills of a pre-capture item and the search for an examination's folder in a month
// read any names without a fault, and never hand out the name of a file that is there.
//
// The input is the names, one a line; each becomes an empty file in image/ and avi/ of
// examination 1, and a folder in the month folder beside it.
#include "fuzzsupport.h"

#include "capture/cliprecorder.h"
#include "images/precapture.h"
#include "model/casequery.h"
#include "model/imagestore.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kMonth = QStringLiteral("2026-12/");

// A name a file of a folder can have, else empty.
QString fileName(const QByteArray &line)
{
    if (line.isEmpty() || line.size() > 200 || line.contains('/') || line.contains('\0') || line == "." || line == "..")
        return QString();
    return QString::fromUtf8(line);
}

bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

int fileCount(const QString &folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString month = fuzz::station() + kMonth;
    const QString exam = month + QStringLiteral("1/");
    const QString image = exam + QStringLiteral("image/");
    const QString avi = exam + QStringLiteral("avi/");
    fuzz::check(QDir().mkpath(image) && QDir().mkpath(avi), "the examination folder cannot be made");

    QStringList names;
    for (const QByteArray &line : fuzz::bytes(data, size).split('\n')) {
        const QString name = fileName(line);
        if (name.isEmpty() || names.size() >= 64)
            continue;
        if (touch(image + name) && touch(avi + name))
            names << name;
        // Not QDir(month).mkdir(name): a name beginning with ':' reads as a path of its own there.
        QDir().mkdir(month + name);
    }

    // The next clip: a plain number, neither a clip nor a recording under way.
    const QString clip = cliprecorder::nextClipName(avi);
    static const QRegularExpression numbered(QStringLiteral("^[1-9][0-9]*\\.avi$"));
    fuzz::check(numbered.match(clip).hasMatch(), "the next clip is no numbered name", clip);
    fuzz::check(!QFile::exists(avi + clip) && !QFile::exists(avi + QLatin1Char('.') + clip + QStringLiteral(".part")),
                "the next clip's name is taken", clip);

    // The next still, captured or imported: a still's name that no file has.
    const ImageStore store(image);
    for (const QString &next : {store.nextCaptureName(true), store.nextCaptureName(false), store.nextImportName()}) {
        fuzz::check(ImageStore::stillNumber(next), "the next still is no still's name", next);
        fuzz::check(!QFile::exists(image + next), "the next still's name is taken", next);
    }
    int previous = -1;
    for (const QString &still : store.stills()) {
        int n = 0;
        fuzz::check(ImageStore::stillNumber(still, &n) && n > previous && QFile::exists(image + still),
                    "the stills are not the folder's stills in order", still);
        previous = n;
    }
    for (const QString &name : names)
        if (name.endsWith(QLatin1String(".del"), Qt::CaseInsensitive))
            fuzz::check(ImageStore::restoredName(name).endsWith(QLatin1String(".bmp")), "a deleted still restores to no still", name);
    const int before = fileCount(image);
    store.restoreAll();
    fuzz::check(fileCount(image) == before, "restoring the deleted stills replaced a file");
    const QStringList stills = store.stills();
    if (!stills.isEmpty()) {
        store.softDelete(stills.last());
        fuzz::check(fileCount(image) == before, "deleting a still replaced a file", stills.last());
    }

    // The held stills of a pre-capture item, in capture order.
    const QStringList held = precapture::heldStills(image);
    fuzz::check(held.size() <= before, "more held stills than files");

    // An examination's folder found by its number among the month's folders.
    for (const QString &name : names) {
        const QString found = cases::findExamFolder(QDate(2026, 12, 13), name, fuzz::station(), QString());
        fuzz::check(found.isEmpty() || found.endsWith(QLatin1Char('/')), "a folder that is no folder", found);
    }
    return 0;
}
