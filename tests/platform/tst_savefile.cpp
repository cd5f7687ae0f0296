// A stored file is replaced, never rewritten in place: while the new content is written the
// target holds the old one whole, a failed last step leaves it as it was, and a reader that
// had the old file open keeps reading the old content.
#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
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
};

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
