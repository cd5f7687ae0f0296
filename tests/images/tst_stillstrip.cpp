// The browsers' thumbnail strip: stills in numeric order read from the files listed, a menu
// only on a shown still, the zoom of the whole still, deletion of a stored examination's still
// (right and question), and the export in the format the name's extension asks for.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "images/stilldrop.h"
#include "images/stillstrip.h"
#include "images/viewer/stillcanvas.h"
#include "images/viewer/w_zoom.h"
#include "platform/dialogs.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeStill(const QString &path, const QSize &size, QColor color = Qt::blue)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "JPEG"));
}

// A folder nothing may be renamed in, also by root (whom permissions do not stop): immutable
// where the file system lets us, else read-only for a user.
struct LockedFolder {
    QString path;
    bool made = false;
    explicit LockedFolder(const QString &p) : path(p)
    {
        made = ::geteuid() == 0 ? setImmutable(true) : ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
    }
    ~LockedFolder()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        ::chmod(QFile::encodeName(path).constData(), 0755);
    }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
};

QByteArray head(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(4) : QByteArray();
}

} // namespace

class TestStillStrip : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QString dir;

    void rightClick(StillStrip &s, int index)
    {
        QTest::mouseClick(s.img_image[index], Qt::RightButton);
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>(false);
        QVERIFY(st->isValid());
        dir = st->path(QStringLiteral("2015-3/1024/image/"));
        QVERIFY(QDir().mkpath(dir));
        DialogSeam::reset();
    }
    void cleanup()
    {
        if (w_zoom *z = w_zoom::loaded())
            delete z;
        st.reset();
    }

    void ordersAndReadsAtThumbnailSize()
    {
        for (const char *f : {"1000.bmp", "101.bmp", "100.bmp"})
            writeStill(dir + QLatin1String(f), QSize(800, 600));
        writeStill(dir + QStringLiteral("2.del"), QSize(8, 8));
        StillStrip s(StillStrip::AllActions);
        s.setThumbSize(154, 139);
        s.resize(500, 300);
        s.CreateThumbs(dir);
        QStringList names;
        for (int i = 0; i < s.count(); ++i) {
            names << s.fileName(i);
            // A thumbnail holds a picture of its own size, never the whole still.
            QVERIFY(s.img_image[i]->pixmap().width() <= 154);
        }
        QCOMPARE(names, (QStringList{"100.bmp", "101.bmp", "1000.bmp"}));
        QCOMPARE(s.img_image[2]->toolTip(), QStringLiteral("第 3 幅"));

        // A press marks nothing; the zoom shows the whole still read from its file.
        rightClick(s, 1);
        QVERIFY(s.shpSel->isHidden());
        QCOMPARE(s.img_selindex, 1);
        s.zoomSelected();
        QVERIFY(w_zoom::loaded());
        QCOMPARE(w_zoom::loaded()->pic_temp->image().size(), QSize(800, 600));
    }

    void menuOnlyOnAShownStill()
    {
        StillStrip s(StillStrip::Zoom | StillStrip::Export);
        s.CreateThumbs(dir);                   // empty: one box without a picture
        rightClick(s, 0);
        QCOMPARE(s.img_selindex, -1);
        // The specimen library's menu: zoom and export only; the cell tool only under "qy".
        QVERIFY(s.menu_zoom->isVisible() && s.menu_imageout->isVisible());
        QVERIFY(!s.menu_del->isVisible() && !s.menu_dispose->isVisible() && !s.menu_xbfx->isVisible());
        appState().g_edition_code = QStringLiteral("qy");
        QVERIFY(StillStrip(StillStrip::AllActions).menu_xbfx->isVisible());
        appState().g_edition_code.clear();
        QVERIFY(!StillStrip(StillStrip::AllActions).menu_xbfx->isVisible());
    }

    void deleteOfAStoredStill_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("locked");   // the folder refuses the rename
        QTest::newRow("no right") << false << int(ID_YES) << false << false;
        QTest::newRow("declined") << true << int(ID_NO) << false << false;
        QTest::newRow("agreed") << true << int(ID_YES) << true << false;
        QTest::newRow("agreed, the folder refuses") << true << int(ID_YES) << false << true;
    }
    void deleteOfAStoredStill()
    {
        QFETCH(bool, right);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(bool, locked);
        writeStill(dir + QStringLiteral("0.bmp"), QSize(40, 30));
        writeStill(dir + QStringLiteral("1.bmp"), QSize(40, 30));
        StillStrip s(StillStrip::AllActions);
        s.setStoredExaminations(true);
        s.CreateThumbs(dir);
        appState().g_right_modify_report = right;
        DialogSeam::queueAnswer(answer);
        QSignalSpy spy(&s, &StillStrip::stillDeleted);
        rightClick(s, 1);
        {
            std::optional<LockedFolder> lock;
            if (locked) {
                lock.emplace(dir);
                if (!lock->made)
                    QSKIP("the folder cannot be locked here");
            }
            s.deleteSelected();
        }
        QCOMPARE(QFileInfo::exists(dir + QStringLiteral("1.bmp")), !deleted);
        QCOMPARE(QFileInfo::exists(dir + QStringLiteral("1.del")), deleted);
        QCOMPARE(s.img_image[1]->pixmap().isNull(), deleted);
        QCOMPARE(spy.size(), deleted ? 1 : 0);
        // The refusal or the question, never both; a delete the folder refused is said after it.
        QCOMPARE(DialogSeam::asked().size(), locked ? 2 : 1);
        if (locked)
            QCOMPARE(DialogSeam::messages().last(), QStringLiteral("图像删除失败！"));
        if (deleted) {
            // The emptied box opens no menu: the same still cannot be deleted twice.
            rightClick(s, 1);
            QVERIFY(s.selectedFile().isEmpty());
            s.CreateThumbs(dir);
            QCOMPARE(s.count(), 1);
        }
    }

    void exportEncodesTheNamedFormat()
    {
        writeStill(dir + QStringLiteral("0.bmp"), QSize(40, 30));
        StillStrip s(StillStrip::AllActions);
        s.CreateThumbs(dir);
        rightClick(s, 0);
        const QString jpg = st->path(QStringLiteral("out.jpg"));
        const QString bmp = st->path(QStringLiteral("out.bmp"));
        DialogSeam::queueText(jpg);
        s.exportSelected();
        DialogSeam::queueText(bmp);
        s.exportSelected();
        QCOMPARE(head(jpg).left(2), QByteArray("\xFF\xD8"));
        QCOMPARE(head(bmp).left(2), QByteArray("BM"));
        QCOMPARE(QImage(jpg).size(), QSize(40, 30));
    }
};

QTEST_MAIN(TestStillStrip)
#include "tst_stillstrip.moc"
