// Numbering, re-encoding, soft delete and restore, export and the image-library inbox.
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY in a void helper only returns from the helper. A failed open marks the test failed, but
// the caller carries on to its own checks.
void touch(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as an empty array, so a missing file and an empty file compare
// equal. Where the difference matters, existence is checked separately, as the re-encode failure
// test does.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, sorted by name, so a leftover dot-prefixed temporary shows up in
// the counts. Folders are excluded, and a missing directory gives an empty list.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Checks the leading signature bytes only, not that the rest decodes.
bool isJpeg(const QByteArray &b) { return b.startsWith("\xFF\xD8\xFF"); }
bool isBmp(const QByteArray &b) { return b.startsWith("BM"); }

// The red line wraps by x % h so the picture is not uniform. With the default 40x30 it runs down
// the diagonal and returns to row 0 at x = 30.
QImage sample(int w = 40, int h = 30)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    for (int x = 0; x < w; ++x)
        img.setPixel(x, x % h, qRgb(255, 0, 0));
    return img;
}

} // namespace

// Each test function gets a fresh examination folder inside one temporary directory that lasts for
// the whole run. Dialogs are scripted, so tests can check that no message was raised.
class TestImageStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Always ends in "/image/" with a trailing slash, so tests build file paths by plain
    // concatenation.
    QString m_dir;

private Q_SLOTS:
    // Runs before every test function and every data row. The random number gives each one its own
    // folder, so files left by an earlier row can't shift the numbering. The application folder is
    // pointed at the temporary root, which is where the inbox test expects appPath to resolve.
    void init()
    {
        resetAppState();
        DialogSeam::setScripted(true);
        DialogSeam::reset();
        m_dir = m_tmp.path() + QStringLiteral("/") + QString::number(QRandomGenerator::global()->generate()) + QStringLiteral("/image/");
        QVERIFY(QDir().mkpath(m_dir));
        appState().g_app_dir = m_tmp.path() + QStringLiteral("/");
    }

    // The active folder comes from the current document until reportInFront is marked opened, then
    // from the opened document. It is the document's folder with image/ appended, so "/a/" traces
    // to "/a/image/".
    void activeFolderFollowsTheReportShown()
    {
        currentDocument().place(QStringLiteral("1"), QStringLiteral("/"), QStringLiteral("/a/"));
        openedDocument().place(QStringLiteral("2"), QStringLiteral("/"), QStringLiteral("/b/"));
        QCOMPARE(ImageStore::activeImageDir(), QStringLiteral("/a/image/"));
        reportInFront().setOpened(true);
        QCOMPARE(ImageStore::activeImageDir(), QStringLiteral("/b/image/"));
    }

    // listEmpty tells nextCaptureName whether the image list shows no stills. Traced from the
    // rows: every non-hidden file counts, including .del files, foreign files and links to files.
    // For {"0.bmp", "notes.txt"} the count is 2, giving 2.bmp. A taken number is stepped past: for
    // {"0.bmp", "2.bmp"}, 2 is taken, so the result is 3.bmp.
    void captureNumbering_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first still") << QStringList{} << true << "0.bmp";
        QTest::newRow("deleted keeps its number") << QStringList{"0.bmp", "1.del"} << false << "2.bmp";
        QTest::newRow("all deleted starts again") << QStringList{"0.del", "1.del"} << true << "0.bmp";
        QTest::newRow("foreign file counts") << QStringList{"0.bmp", "notes.txt"} << false << "2.bmp";
        QTest::newRow("hidden file not counted") << QStringList{"0.bmp", ".cache"} << false << "1.bmp";
        QTest::newRow("taken number skipped") << QStringList{"0.bmp", "2.bmp"} << false << "3.bmp";
        // An empty list restarts numbering at 0, but an existing 0.bmp is still skipped, giving
        // 1.bmp.
        QTest::newRow("stale empty list keeps 0.bmp") << QStringList{"0.bmp"} << true << "1.bmp";
        // "name/" a folder, "name->target" a link.
        QTest::newRow("folder not counted") << QStringList{"0.bmp", "sub/"} << false << "1.bmp";
        // The link is named 1.lnk and points at 0.bmp in the same folder.
        QTest::newRow("link to a file counts") << QStringList{"0.bmp", "1.lnk->0.bmp"} << false << "2.bmp";
        QTest::newRow("broken link not counted") << QStringList{"0.bmp", "1.lnk->gone.bmp"} << false << "1.bmp";
        QTest::newRow("link to a folder not counted") << QStringList{"0.bmp", "sub/", "1.lnk->sub"} << false << "1.bmp";
    }
    // Each entry is one of three kinds. A trailing slash makes a folder. "name->target" makes a
    // symbolic link named by the left part and pointing at the right part, both inside m_dir.
    // Anything else becomes a one-byte file.
    void captureNumbering()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, listEmpty);
        QFETCH(QString, expected);
        for (const QString &f : present) {
            if (f.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(m_dir + f));
            else if (f.contains(QLatin1String("->")))
                QVERIFY(QFile::link(m_dir + f.section(QLatin1String("->"), 1), m_dir + f.section(QLatin1String("->"), 0, 0)));
            else
                touch(m_dir + f);
        }
        // A fresh store is built for each query, so nothing cached by one call can affect the
        // other.
        QCOMPARE(ImageStore(m_dir).nextCaptureName(listEmpty), expected);
        // The count is the folder's files as the image list reads them.
        QCOMPARE(ImageStore(m_dir).captureCount(), int(QDir(m_dir).entryList(QDir::Files | QDir::NoDotAndDotDot).size()));
    }

    // Unlike capture numbering, only image names and .del files count here, with case ignored, and
    // taken names are then skipped.
    void importNumbering_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty folder") << QStringList{} << "0.bmp";
        QTest::newRow("deleted counted") << QStringList{"0.bmp", "1.del"} << "2.bmp";
        QTest::newRow("jpg counted") << QStringList{"0.bmp", "a.jpg"} << "2.bmp";
        QTest::newRow("upper case counted") << QStringList{"0.bmp", "A.BMP"} << "2.bmp";
        QTest::newRow("foreign file not counted") << QStringList{"0.bmp", "notes.txt"} << "1.bmp";
        // 2.bmp was numbered by a capture that counted notes.txt: the import must not replace it.
        QTest::newRow("collision with captured still") << QStringList{"0.bmp", "notes.txt", "2.bmp"} << "3.bmp";
    }
    // The folder holds only plain files here, with no links or subfolders.
    void importNumbering()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        for (const QString &f : present)
            touch(m_dir + f);
        QCOMPARE(ImageStore(m_dir).nextImportName(), expected);
    }

    // 0.bmp and 2.bmp count, so the first import would get 2.bmp. That name is taken, so it gets
    // 3.bmp. The second import counts three and moves from 3.bmp to 4.bmp.
    void importCopiesBytesAndCountsAnew()
    {
        touch(m_dir + QStringLiteral("0.bmp"), "still zero");
        touch(m_dir + QStringLiteral("notes.txt"));
        touch(m_dir + QStringLiteral("2.bmp"), "still two");
        const QString src1 = m_tmp.path() + QStringLiteral("/0t.bmp");
        const QString src2 = m_tmp.path() + QStringLiteral("/1t.bmp");
        touch(src1, QByteArray("\xFF\xD8\xFFpre-captured one", 19));
        touch(src2, "pre-captured two");
        ImageStore store(m_dir);
        QCOMPARE(store.importFile(src1), QStringLiteral("3.bmp"));
        QCOMPARE(store.importFile(src2), QStringLiteral("4.bmp"));
        // The bytes are copied unchanged, so JPEG content keeps its JPEG signature under the .bmp
        // name.
        QCOMPARE(bytesOf(m_dir + "3.bmp"), bytesOf(src1));
        QCOMPARE(bytesOf(m_dir + "4.bmp"), QByteArray("pre-captured two"));
        QCOMPARE(bytesOf(m_dir + "2.bmp"), QByteArray("still two"));
        // Five files: the three already present plus two imports.
        QCOMPARE(filesIn(m_dir).size(), 5);   // no temporary file left behind
        // A source that can't be read gives an empty name instead of a file.
        QVERIFY(store.importFile(m_tmp.path() + "/missing.bmp").isEmpty());
    }

    // Only names made of digits without a leading zero and ending in lower-case .bmp are stills.
    // They sort by number, so 10 comes after 2. The names 7.jpg, 007.bmp, a.bmp, 3.del, 5.BMP,
    // x.txt and the one ending in a newline are all left out.
    void stillsInNumericOrder()
    {
        for (const char *f : {"100.bmp", "2.bmp", "1000.bmp", "10.bmp", "101.bmp", "7.jpg",
                              "007.bmp", "a.bmp", "3.del", "5.BMP", "x.txt", "4.bmp\n"})
            touch(m_dir + QLatin1String(f));
        QCOMPARE(ImageStore(m_dir).stills(),
                 (QStringList{"2.bmp", "10.bmp", "100.bmp", "101.bmp", "1000.bmp"}));
        // A folder that does not exist yields an empty list.
        QVERIFY(ImageStore(m_dir + "nowhere").stills().isEmpty());
    }

    // Covers direct-colour, palette and one-bit bitmaps, all written as BMP.
    void reencodeInPlace_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("24 bit") << int(QImage::Format_RGB888);
        QTest::newRow("32 bit") << int(QImage::Format_RGB32);
        QTest::newRow("8 bit") << int(QImage::Format_Indexed8);
        QTest::newRow("1 bit") << int(QImage::Format_Mono);
    }
    // The source and destination are the same path, at quality 75. The file keeps its .bmp name
    // while its content becomes JPEG of the same 40x30 size. No temporary file stays in the folder
    // and no dialog is raised.
    void reencodeInPlace()
    {
        QFETCH(int, format);
        const QString p = m_dir + QStringLiteral("0.bmp");
        QVERIFY(sample().convertToFormat(QImage::Format(format)).save(p, "BMP"));
        QVERIFY(isBmp(bytesOf(p)));
        QVERIFY(ConvertBMPtoJPG(p, p, 75));
        QVERIFY(isJpeg(bytesOf(p)));
        QCOMPARE(loadStill(p).size(), QSize(40, 30));
        QCOMPARE(filesIn(m_dir), QStringList{"0.bmp"});
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // The bitmap is built once in memory from an 8-bit 200x200 sample, so it carries a colour
    // table that can be cut.
    void reencodeFailureKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QByteArray bmp;
        {
            QBuffer buf(&bmp);
            buf.open(QIODevice::WriteOnly);
            sample(200, 200).convertToFormat(QImage::Format_Indexed8).save(&buf, "BMP");
        }
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("not a picture") << QByteArray("not a bitmap at all") << true;
        // Header whole, colour table cut short.
        // A header that claims 10000 x 10000 pixels.
        QByteArray huge = bmp;
        // In the BMP info header, width is at byte 18 and height at byte 22, both stored
        // little-endian.
        for (int at : {18, 22})
            qToLittleEndian<qint32>(10000, huge.data() + at);
        QTest::newRow("too large") << huge << true;
        // 14 + 40 is the file header plus the info header, and the extra 4 bytes hold a single
        // colour table entry.
        QTest::newRow("truncated bitmap") << bmp.left(14 + 40 + 4) << true;
    }
    // On failure the call returns false without a dialog and leaves the file byte for byte as it
    // was. It leaves no temporary beside it, and a missing file stays missing.
    void reencodeFailureKeepsTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        const QString p = m_dir + QStringLiteral("4.bmp");
        if (create)
            touch(p, content);
        QVERIFY(!ConvertBMPtoJPG(p, p, 75));
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(QFileInfo::exists(p), create);
        if (create)
            QCOMPARE(bytesOf(p), content);
        QCOMPARE(filesIn(m_dir).size(), create ? 1 : 0);
    }

    // 0.bmp and 1.del count as two, so the first capture is named 2.bmp but holds JPEG data.
    void storeCaptureWritesJpegUnderBmpName()
    {
        touch(m_dir + QStringLiteral("0.bmp"));
        touch(m_dir + QStringLiteral("1.del"));
        ImageStore store(m_dir);
        QCOMPARE(store.storeCapture(sample(), false), QStringLiteral("2.bmp"));
        QVERIFY(isJpeg(bytesOf(m_dir + "2.bmp")));
        // With the flag set, numbering restarts at 0 and takes the first free .bmp name. 0.bmp is
        // taken and 1.del doesn't block 1.bmp.
        QCOMPARE(store.storeCapture(sample(), true), QStringLiteral("1.bmp"));   // 0.bmp is taken
        QCOMPARE(bytesOf(m_dir + "0.bmp"), QByteArray("x"));
        // The four files are 0.bmp, 1.del, 2.bmp and 1.bmp.
        QCOMPARE(filesIn(m_dir).size(), 4);
    }

    // The examination's folder or its image/ moved out of the station folder while a still is
    // written, a link left in its place: the still is not renamed through the link, the
    // write is refused naming the folder, and nothing of it stays outside.
    void folderSwappedDuringTheWrite_data()
    {
        QTest::addColumn<bool>("capture");
        QTest::addColumn<bool>("image");   // image/ moved, else the examination's folder
        QTest::addColumn<bool>("before");  // moved before the write began: nothing is written
        for (const bool before : {false, true}) {
            const char *when = before ? "before the write" : "during the write";
            QTest::addRow("capture, image folder, %s", when) << true << true << before;
            QTest::addRow("capture, examination folder, %s", when) << true << false << before;
            QTest::addRow("import, image folder, %s", when) << false << true << before;
            QTest::addRow("import, examination folder, %s", when) << false << false << before;
        }
    }
    // m_dir ends in "/image/", so cleaning m_dir + ".." gives the examination folder. The swap
    // moves the chosen folder into a separate temporary directory and leaves a symbolic link at
    // its old path.
    void folderSwappedDuringTheWrite()
    {
        QFETCH(bool, capture);
        QFETCH(bool, image);
        QFETCH(bool, before);
        QTemporaryDir outside;
        const QString folder = QDir::cleanPath(image ? m_dir : m_dir + QStringLiteral(".."));
        const QString there = outside.filePath(QFileInfo(folder).fileName());
        const QString src = m_tmp.path() + QStringLiteral("/picked.jpg");
        touch(src, "picked");
        // When the swap happens beforehand, the written-still hook must never fire, so the count
        // stays 1 only if nothing was written.
        int swaps = 0;
        const auto swap = [&] {
            ++swaps;
            QVERIFY(QDir().rename(folder, there));
            QVERIFY(QFile::link(there, folder));
        };
        if (before)
            swap();
        ImageStore::setStillWrittenHookForTesting([&](const QString &) { swap(); });
        ImageStore store(m_dir);
        QString refused;
        const QString name = capture ? store.storeCapture(sample(), true, false, &refused) : store.importFile(src, &refused);
        // The hook is cleared straight away so later tests write without swapping.
        ImageStore::setStillWrittenHookForTesting({});
        QCOMPARE(swaps, 1);
        QCOMPARE(name, QString());
        // The message must name the cleaned image folder in native separators and carry the fixed
        // refusal wording.
        QVERIFY2(refused.contains(QDir::toNativeSeparators(QDir::cleanPath(m_dir))) && refused.contains(QStringLiteral("工作站文件夹之外")),
                 qPrintable(refused));
        // This is where a still would have landed through the link; it must be empty.
        const QString inside = image ? there : there + QStringLiteral("/image");
        QCOMPARE(filesIn(inside), QStringList());
    }

    // Stills are readable beyond their owner, as the report files beside them are.
    void storedStillsAreReadableByOthers()
    {
        const QString src = m_tmp.path() + QStringLiteral("/picked.jpg");
        touch(src, "picked");
        ImageStore store(m_dir);
        const QString captured = store.storeCapture(sample(), true);
        const QString imported = store.importFile(src);
        QVERIFY(!captured.isEmpty() && !imported.isEmpty());
        for (const QString &name : {captured, imported})
            QVERIFY2(QFile::permissions(m_dir + name).testFlag(QFile::ReadOther), qPrintable(name));
    }

    // A soft delete renames 1.bmp to 1.del. The .del still counts, so the next capture is 2.bmp.
    // restoreAll returns how many it brought back, and the bytes survive the round trip.
    void deleteAndRestoreSequence()
    {
        ImageStore store(m_dir);
        touch(m_dir + "0.bmp", "zero");
        touch(m_dir + "1.bmp", "one");
        QCOMPARE(store.softDelete("1.bmp"), QStringLiteral("1.del"));
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.del"}));
        QCOMPARE(store.nextCaptureName(false), QStringLiteral("2.bmp"));
        QCOMPARE(store.restoreAll(), 1);
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.bmp"}));
        QCOMPARE(bytesOf(m_dir + "1.bmp"), QByteArray("one"));

        // Everything deleted: the list is empty, the next capture is 0.bmp again, and a restore
        // cannot take 0.bmp back from it.
        QCOMPARE(store.softDelete("0.bmp"), QStringLiteral("0.del"));
        QCOMPARE(store.softDelete("1.bmp"), QStringLiteral("1.del"));
        QVERIFY(store.stills().isEmpty());
        QCOMPARE(store.nextCaptureName(true), QStringLiteral("0.bmp"));
        touch(m_dir + "0.bmp", "new zero");
        // Only 1.del is restored. 0.del stays deleted because the new 0.bmp holds its name.
        QCOMPARE(store.restoreAll(), 1);
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "0.del", "1.bmp"}));
        QCOMPARE(bytesOf(m_dir + "0.bmp"), QByteArray("new zero"));
        QCOMPARE(bytesOf(m_dir + "0.del"), QByteArray("zero"));
    }

    // 3.del already exists, so deleting 3.bmp gives 3~1.del, then 3~2.del. Older deleted copies
    // are never overwritten.
    void deleteKeepsAnOlderDeletedCopy()
    {
        ImageStore store(m_dir);
        touch(m_dir + "3.del", "old three");
        touch(m_dir + "3.bmp", "new three");
        QCOMPARE(store.softDelete("3.bmp"), QStringLiteral("3~1.del"));
        touch(m_dir + "3.bmp", "newest three");
        QCOMPARE(store.softDelete("3.bmp"), QStringLiteral("3~2.del"));
        QCOMPARE(bytesOf(m_dir + "3.del"), QByteArray("old three"));
        QCOMPARE(bytesOf(m_dir + "3~1.del"), QByteArray("new three"));
        QCOMPARE(store.restoreAll(), 1);      // the oldest comes back, the others stay deleted
        QCOMPARE(bytesOf(m_dir + "3.bmp"), QByteArray("old three"));
        QCOMPARE(filesIn(m_dir), (QStringList{"3.bmp", "3~1.del", "3~2.del"}));
        // Deleting a still that does not exist gives an empty name.
        QVERIFY(store.softDelete("9.bmp").isEmpty());
    }

    // The format follows the extension, with case ignored. A name with no extension is written as
    // BMP.
    void exportWritesTheNamedFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("bmp") << "out.bmp" << QByteArray("BM");
        QTest::newRow("jpg") << "out.jpg" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("JPEG") << "out.JPEG" << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("png") << "out.png" << QByteArray("\x89PNG");
        QTest::newRow("no extension") << "out" << QByteArray("BM");
    }
    // The old file is removed first, so one left from an earlier call can't pass the signature
    // check.
    void exportWritesTheNamedFormat()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        const QString p = m_tmp.path() + QStringLiteral("/") + name;
        QFile::remove(p);
        QVERIFY(exportPicture(sample(), p));
        QVERIFY(bytesOf(p).startsWith(magic));
        QCOMPARE(loadStill(p).size(), QSize(40, 30));
    }

    // A capture or re-encode killed half way: the temporary files go, a still left as bitmap
    // data becomes the JPEG it was meant to be, whole stills and deleted ones are not touched.
    void interruptedCapturesAreFinished()
    {
        ImageStore store(m_dir);
        QVERIFY(sample().save(m_dir + QStringLiteral("0.bmp"), "BMP"));
        QVERIFY(sample().save(m_dir + QStringLiteral("1.bmp"), "JPEG"));
        const QByteArray jpeg = bytesOf(m_dir + QStringLiteral("1.bmp"));
        touch(m_dir + QStringLiteral("2.del"), "BM old");
        touch(m_dir + QStringLiteral(".capture-Ab12Cd"), "BM half");
        touch(m_dir + QStringLiteral(".import-x1y2z3"), "half");
        touch(m_dir + QStringLiteral("1.bmp.Qx7Tz2"), "\xFF\xD8 half");
        // Names of ours with a newline after them are another program's files.
        const QStringList theirs{QStringLiteral("3.bmp\n"), QStringLiteral(".capture-Ab12Cd\n"), QStringLiteral("1.bmp.Qx7Tz2\n")};
        QMap<QString, QByteArray> theirBytes;
        for (const QString &name : theirs) {
            QVERIFY(sample().save(m_dir + name, "BMP"));
            theirBytes.insert(name, bytesOf(m_dir + name));
        }
        // Four actions: 0.bmp re-encoded, and the .capture-, .import- and 1.bmp.XXXXXX temporaries
        // removed. 1.bmp, 2.del and the newline-suffixed names are left alone.
        QCOMPARE(store.finishInterrupted(), 4);
        for (const QString &name : theirs) {
            QCOMPARE(bytesOf(m_dir + name), theirBytes.value(name));
            // The foreign files are removed so the listing below holds only the store's files.
            QVERIFY(QFile::remove(m_dir + name));
        }
        QCOMPARE(filesIn(m_dir), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("1.bmp"), QStringLiteral("2.del")}));
        QVERIFY(isJpeg(bytesOf(m_dir + QStringLiteral("0.bmp"))));
        QCOMPARE(loadStill(m_dir + QStringLiteral("0.bmp")).size(), sample().size());
        QCOMPARE(bytesOf(m_dir + QStringLiteral("1.bmp")), jpeg);
        QCOMPARE(bytesOf(m_dir + QStringLiteral("2.del")), QByteArray("BM old"));
        // 0.bmp, 1.bmp and 2.del count as three, giving 3.bmp.
        QCOMPARE(store.nextCaptureName(false), QStringLiteral("3.bmp"));
        // A second pass finds nothing left to finish.
        QCOMPARE(store.finishInterrupted(), 0);
    }

    // The inbox name is the date as year-month-day with dashes, then the time as six digits with
    // no separator, then .bmp.
    void imageLibraryInbox()
    {
        const QDateTime when(QDate(2015, 3, 7), QTime(14, 30, 12));
        QCOMPARE(imageLibraryInboxName(when), QStringLiteral("2015-03-07143012.bmp"));
        const QString first = sendToImageLibrary(sample(), when);
        QCOMPARE(first, appPath("tk_temp/2015-03-07143012.bmp"));
        QVERIFY(QFileInfo(appPath("tk")).isDir());
        // The same timestamp gives the same path, and the second picture replaces the first. That
        // leaves one file, now a 20x20 bitmap.
        QCOMPARE(sendToImageLibrary(sample(20, 20), when), first);
        QCOMPARE(filesIn(appPath("tk_temp")).size(), 1);
        QVERIFY(isBmp(bytesOf(first)));
        QCOMPARE(loadStill(first).size(), QSize(20, 20));
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestImageStore)
#include "tst_imagestore.moc"
