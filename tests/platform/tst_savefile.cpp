// A stored file is replaced, never rewritten in place: while the new content is written the
// target holds the old one whole, a failed last step leaves it as it was, and a reader that
// had the old file open keeps reading the old content.
#include "common/smalldisk.h"
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Runs write as a user the permissions bind: as itself, or, run as root (who may write over
// anything), in a child process that has become the user "nobody", its files given to it first.
// The result of write, or nothing when the child could not run.
std::optional<bool> asBoundUser(const QStringList &files, const std::function<bool()> &write)
{
    if (::geteuid() != 0)
        return write();
    constexpr uid_t kNobody = 65534;
    for (const QString &f : files)
        if (::lchown(QFile::encodeName(f).constData(), kNobody, kNobody) != 0)
            return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        ::_exit(write() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}
} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { setCommitFaultForTesting({}); }

    void oldFileWholeUntilTheRename_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("renameFails");
        QTest::newRow("text written") << false << false;
        QTest::newRow("text, rename fails") << false << true;
        QTest::newRow("picture written") << true << false;
        QTest::newRow("picture, rename fails") << true << true;
    }
    void oldFileWholeUntilTheRename()
    {
        QFETCH(bool, picture);
        QFETCH(bool, renameFails);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("0.bmp"));
        const QByteArray old(100000, 'o');
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        // A viewer that has the old file open.
        QFile reader(target);
        QVERIFY(reader.open(QIODevice::ReadOnly));

        QByteArray seenWhileWriting;
        setCommitFaultForTesting([&](const QString &path) {
            if (path == target)
                seenWhileWriting = contents(target);
            return renameFails;
        });
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const bool written = picture ? writeImageAside(image, target, "bmp")
                                     : writeFileAside(target, QByteArray(5000, 'n'));
        setCommitFaultForTesting({});

        QCOMPARE(seenWhileWriting, old);   // empty when the file was not written aside
        QCOMPARE(written, !renameFails);
        QCOMPARE(reader.readAll(), old);   // the open file was replaced, not rewritten
        const QByteArray now = contents(target);
        if (renameFails)
            QCOMPARE(now, old);
        else if (picture)
            QCOMPARE(QImage::fromData(now).size(), image.size());
        else
            QCOMPARE(now, QByteArray(5000, 'n'));
        // Nothing is left beside the target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("0.bmp")});
    }

    // A file of ours that its owner cannot write over (read-only, a copy from other media) is
    // replaced all the same, removed first; in a folder that takes no change it stays as it was
    // and the write says it failed. Root writes over anything, so there the write runs as a
    // user bound by the permissions.
    void ownFileReadOnly_data()
    {
        QTest::addColumn<bool>("folderReadOnly");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only file in a read-only folder") << true;
    }
    void ownFileReadOnly()
    {
        QFETCH(bool, folderReadOnly);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("saving.jnl"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        }
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), folderReadOnly ? 0555 : 0755) == 0);
        const std::optional<bool> written = asBoundUser({dir.path(), target}, [&] {
            return writeOwnFileAside(target, "new");
        });
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QVERIFY2(written.has_value(), "the write could not be run as a user bound by the permissions");
        QCOMPARE(*written, !folderReadOnly);
        QCOMPARE(contents(target), folderReadOnly ? QByteArray("old") : QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saving.jnl")});
    }

    // A write that finds no room left says so in the station's words, whether the disk fills
    // under the write itself or only at its last flush, and the old file stays whole; another
    // failure is not called a full disk. The disk is a tiny file system mounted in a child of
    // its own, which only root may do.
    void fullDiskIsNamed_data()
    {
        QTest::addColumn<int>("filler");    // bytes written before, of the 64 KiB there are
        QTest::addColumn<int>("size");      // bytes of the new content
        QTest::addColumn<bool>("folder");   // the target's folder exists
        QTest::addColumn<bool>("full");     // the failure is named as a full disk
        QTest::newRow("full under the write") << 0 << 200000 << true << true;
        QTest::newRow("full at the last flush") << 60000 << 6000 << true << true;
        QTest::newRow("no such folder") << 0 << 10 << false << false;
    }
    void fullDiskIsNamed()
    {
        QFETCH(int, filler);
        QFETCH(int, size);
        QFETCH(bool, folder);
        QFETCH(bool, full);
        if (::geteuid() != 0)
            QSKIP("mounting the small disk needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(folder ? QStringLiteral("set.ini") : QStringLiteral("gone/set.ini"));
        const SmallDisk outcome = onSmallDisk(dir.path(), "64k", [&] {
            if (folder) {
                QFile old(target);
                if (!old.open(QIODevice::WriteOnly) || old.write("old") != 3 || !old.flush())
                    return false;
            }
            QFile fill(dir.filePath(QStringLiteral("filler")));
            if (filler > 0 && (!fill.open(QIODevice::WriteOnly) || fill.write(QByteArray(filler, 'f')) != filler || !fill.flush()))
                return false;
            QString why;
            const bool written = writeFileAside(target, QByteArray(size, 'n'), &why);
            const bool kept = !folder || contents(target) == "old";
            std::fprintf(stderr, "written %d, reason \"%s\", old file kept %d\n", written, qPrintable(why), kept);
            return !written && (why == diskFullReason()) == full && kept;
        });
        if (outcome == SmallDisk::Unavailable)
            QSKIP("no small disk can be mounted here");
        QCOMPARE(outcome, SmallDisk::Passed);
    }

    // The system's refusal for want of room is a full disk to the operator whether the disk or
    // the user's quota ran out; any other refusal is said in the system's words. Either way the
    // old file stays whole and no copy is left beside it.
    void refusalForRoomIsAFullDisk_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("full");
        QTest::newRow("disk full") << ENOSPC << true;
        QTest::newRow("quota exceeded") << EDQUOT << true;
        QTest::newRow("failing disk") << EIO << false;
    }
    void refusalForRoomIsAFullDisk()
    {
        QFETCH(int, err);
        QFETCH(bool, full);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("set.ini"));
        QVERIFY(writeFileAside(target, "old"));
        setWriteErrnoForTesting([target, err](const QString &path) { return path == target ? err : 0; });
        QString why;
        const bool written = writeFileAside(target, "new", &why);
        setWriteErrnoForTesting({});
        QVERIFY(!written);
        QCOMPARE(why, full ? diskFullReason() : QString::fromLocal8Bit(std::strerror(err)));
        QCOMPARE(contents(target), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("set.ini")});
    }

    // A name read from a folder's listing stays in that folder: one that could climb out or
    // name a sub-path gives no path, and one beginning with ':' is the folder's file, not a Qt
    // resource (whose path a QFile takes as a file of the current folder).
    void childPathKeepsNamesInTheirFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/st/image" << "1.bmp" << "/st/image/1.bmp";
        QTest::newRow("folder with its slash") << "/st/image/" << "1.bmp" << "/st/image/1.bmp";
        QTest::newRow("hidden") << "/st" << ".3.avi.part" << "/st/.3.avi.part";
        QTest::newRow("colon first") << "/st" << ":x.saving" << "/st/:x.saving";
        QTest::newRow("hidden, colon") << "/st/avi/" << ".:x.avi.part" << "/st/avi/.:x.avi.part";
        QTest::newRow("resource path") << "/st" << ":/res" << "";
        QTest::newRow("colon folder") << ":res" << "a" << "./:res/a";
        QTest::newRow("dots inside") << "/st" << "a..b" << "/st/a..b";
        QTest::newRow("parent") << "/st" << ".." << "";
        QTest::newRow("itself") << "/st" << "." << "";
        QTest::newRow("empty") << "/st" << "" << "";
        QTest::newRow("sub-path") << "/st" << "a/b" << "";
        QTest::newRow("climbing sub-path") << "/st" << "../etc" << "";
        QTest::newRow("backslash") << "/st" << "a\\b" << "";
        QTest::newRow("no folder") << "" << "a" << "";
    }
    void childPathKeepsNamesInTheirFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(childPath(folder, name), path);
    }

    // What the path names on disk: the ':' file of the folder, never the one of the current folder.
    void colonNameIsTheFoldersFile()
    {
        QTemporaryDir folder, current;
        QVERIFY(folder.isValid() && current.isValid());
        for (const QString &dir : {folder.path(), current.path()}) {
            QFile f(dir + QStringLiteral("/:x.saving"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        const bool removed = QFile::remove(childPath(folder.path(), QStringLiteral(":x.saving")));
        QVERIFY(QDir::setCurrent(before));
        QVERIFY(removed);
        QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/:x.saving")));
        QVERIFY(QFileInfo::exists(current.path() + QStringLiteral("/:x.saving")));
    }

    // The copy a killed write aside left goes only under its writer's whole name: one letter
    // more, less, or a newline after it is another program's file and stays.
    void asideCopiesMatchedWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("swept");
        QTest::newRow("the copy") << "saving.jnl.AbC123" << true;
        QTest::newRow("a newline after it") << "saving.jnl.AbC123\n" << false;
        QTest::newRow("a newline inside") << "saving.jnl\n.AbC123" << false;
        QTest::newRow("one letter short") << "saving.jnl.AbC12" << false;
        QTest::newRow("one letter more") << "saving.jnl.AbC1234" << false;
        QTest::newRow("a prefix") << "xsaving.jnl.AbC123" << false;
        QTest::newRow("the file itself") << "saving.jnl" << false;
    }
    void asideCopiesMatchedWhole()
    {
        QFETCH(QString, name);
        QFETCH(bool, swept);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("left") == 4);
        f.close();
        QCOMPARE(removeAsideCopies(dir.path(), QStringLiteral("saving\\.jnl")), swept ? 1 : 0);
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), !swept);
    }

    // Where a folder lies below a root, links on the way resolved: a link below the root that
    // leads elsewhere (outside, or elsewhere inside) is not the place its name says.
    void placeBelowFollowsLinks_data()
    {
        QTest::addColumn<QString>("path");   // below the root
        QTest::addColumn<QString>("below");  // null: not there
        QTest::newRow("a folder") << "set_info/bg_info" << "set_info/bg_info";
        QTest::newRow("not made yet") << "set_info/new" << "set_info/new";
        QTest::newRow("a link out") << "out/bg_info" << QString();
        QTest::newRow("the link out itself") << "out" << QString();
        QTest::newRow("a link elsewhere inside") << "again/bg_info" << QString();
        QTest::newRow("a link leading nowhere") << "nowhere" << QString();
        QTest::newRow("the root itself") << "" << QString();
        QTest::newRow("climbing") << "set_info/../set_info" << QString();
    }
    void placeBelowFollowsLinks()
    {
        QFETCH(QString, path);
        QFETCH(QString, below);
        QTemporaryDir root, outside;
        QVERIFY(root.isValid() && outside.isValid());
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("set_info/bg_info"))));
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("bg_info"))));
        QVERIFY(QFile::link(outside.path(), root.filePath(QStringLiteral("out"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("set_info")), root.filePath(QStringLiteral("again"))));
        QVERIFY(QFile::link(root.filePath(QStringLiteral("gone")), root.filePath(QStringLiteral("nowhere"))));
        const QString r = root.path();
        const QString full = path.isEmpty() ? r : r + QLatin1Char('/') + path;
        QCOMPARE(placeBelow(full, r), below);
        QCOMPARE(placeBelow(full, r).isNull(), below.isNull());
        // The root named through a link of its own is the same root.
        QVERIFY(QFile::link(r, outside.filePath(QStringLiteral("station"))));
        const QString viaLink = outside.filePath(QStringLiteral("station")) + (path.isEmpty() ? QString() : QLatin1Char('/') + path);
        QCOMPARE(placeBelow(viaLink, outside.filePath(QStringLiteral("station"))), below);
    }
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
