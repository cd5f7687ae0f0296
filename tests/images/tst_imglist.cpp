// The image list window: load options, menus, the store operations on the selected still,
// the image-tool hand-over and its poll, and the drop of a still on a report slot.
#include "common/stationfixture.h"
#include "images/imagetools.h"
#include "images/stilldrop.h"
#include "images/viewer/w_zoom.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

namespace {

// Writes a 24x18 still filled with one colour in JPEG format, whatever extension the path has. A
// failed save records a test failure through QVERIFY.
void writeStill(const QString &path, QColor color = Qt::blue)
{
    QImage img(24, 18, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "JPEG"));
}

// Lists only the regular files of the folder, sorted by name, so the expected lists can be
// compared in order, such as 0.bmp, 1.del, 2.bmp.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

// Reads up to n leading bytes of a file. A file that cannot be opened gives an empty array, which
// then fails the comparison.
QByteArray head(const QString &path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

// Tests the image list window. init resets the app state and builds a new station fixture before
// each test, with a new image folder given to the current document through placeStills; cleanup
// drops the fixture.
class TestImgList : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // Image folder of the current examination. It ends in a slash, so file names are appended to
    // it directly.
    QString m_dir;

    // Writes n stills named 0.bmp up to (n-1).bmp, each in its own hue 40 degrees apart (for n=3:
    // hues 0, 40 and 80), then builds a list over the folder. The caller owns the returned window.
    w_imglist *listWithStills(int n)
    {
        for (int i = 0; i < n; ++i)
            writeStill(m_dir + QString::number(i) + QStringLiteral(".bmp"), QColor::fromHsv(i * 40, 200, 200));
        auto *list = new w_imglist;
        list->resize(456, 345);
        list->CreateThumbs(m_dir);
        return list;
    }
    // A press followed by a release on the thumbnail at index i. The tests read the selection and
    // the menu after this pair.
    static void pressThumb(w_imglist *list, int i, Qt::MouseButton b)
    {
        QTest::mousePress(list->img_image[i], b);
        QTest::mouseRelease(list->img_image[i], b);
    }
    // Reads a key from the graphics ini, where the list writes the folder and the selected still
    // for an outside tool.
    static QString graphics(const char *section, const char *key)
    {
        return ini_read(QLatin1String(section), QLatin1String(key), graphicsIniPath());
    }

private Q_SLOTS:
    // The app state is reset first because tests read and set global fields such as g_sel_thumb,
    // g_edition_code and g_right_image_settings, which would otherwise carry over from an earlier
    // test.
    void init()
    {
        resetAppState();
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_dir = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(m_dir));
        placeStills(currentDocument(), m_dir);
    }
    void cleanup() { m_station.reset(); }

    // Only the exact text False leaves the option unticked. Lower-case false, -1, True and a
    // missing section all tick it, as the rows show.
    void autoAddOption_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("False") << "False" << false;
        QTest::newRow("false") << "false" << true;
        QTest::newRow("True") << "True" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("missing") << QString() << true;
    }
    void autoAddOption()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ticked);
        // A null string marks the missing row: the whole zdimg section is deleted rather than
        // written empty.
        if (stored.isNull())
            ini_delete(QStringLiteral("zdimg"), QString(), setIniPath());
        else
            ini_write(QStringLiteral("zdimg"), QStringLiteral("value"), stored, setIniPath());
        w_imglist list;
        QCOMPARE(list.m_autoadd->isChecked(), ticked);
        QCOMPARE(appState().g_auto_add_images, ticked);

        // Triggering flips the app-wide flag and writes back the capitalised word: False when the
        // option was ticked, True when it was not.
        list.m_autoadd->trigger();
        QCOMPARE(appState().g_auto_add_images, !ticked);
        QCOMPARE(ini_read(QStringLiteral("zdimg"), QStringLiteral("value"), setIniPath()),
                 ticked ? QStringLiteral("False") : QStringLiteral("True"));
    }

    // The inner scope destroys the first list before the edition code changes. The two lists
    // differ, which shows the edition is read when a list is built. The button is checked with
    // isHidden because the list is never shown, so isVisible would be false for every child
    // widget.
    void editionDecidesTheCellTools()
    {
        {
            w_imglist list;
            QVERIFY(!list.m_xbfx->isVisible());
            QVERIFY(list.exbt_bb->isHidden());
        }
        appState().g_edition_code = QStringLiteral("qy");
        w_imglist list;
        QVERIFY(list.m_xbfx->isVisible());
        QVERIFY(!list.exbt_bb->isHidden());
    }

    // A right press on a list with no stills shows no menu. On a still, a left or right press
    // selects it, and a right press also shows the edit menu.
    void pressesSelectDragAndOfferTheMenu()
    {
        {
            w_imglist empty;
            empty.CreateThumbs(m_dir);
            pressThumb(&empty, 0, Qt::RightButton);
            QVERIFY(!empty.menu_edit->isVisible());     // no picture, no menu
        }
        std::unique_ptr<w_imglist> list(listWithStills(3));
        pressThumb(list.get(), 1, Qt::LeftButton);
        QCOMPARE(appState().g_sel_thumb, 1);
        pressThumb(list.get(), 2, Qt::RightButton);
        QCOMPARE(appState().g_sel_thumb, 2);
        QVERIFY(list->menu_edit->isVisible());
        list->menu_edit->hide();
        // The count label shows the number of stills built by CreateThumbs.
        QCOMPARE(list->lb_imgcount->text(), QStringLiteral("3"));
        // The capture window reaches the count label and the scroll bar by these names.
        QCOMPARE(list->findChild<QLabel *>(QStringLiteral("lb_imgcount")), list->lb_imgcount);
        QCOMPARE(list->findChild<QScrollBar *>(QStringLiteral("vsbSlide")), list->vsbSlide);
    }

    // A double-click on a still opens it in 图片放大; one on an empty slot opens no viewer.
    void doubleClickOpensTheViewer_data()
    {
        QTest::addColumn<int>("stills");
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("opens");
        // Slot 0 is clicked on a list with no stills, so the list holds thumbnail slots even when
        // its folder has no files.
        QTest::newRow("empty list") << 0 << 0 << false;
        QTest::newRow("a still") << 2 << 1 << true;
    }
    void doubleClickOpensTheViewer()
    {
        QFETCH(int, stills);
        QFETCH(int, slot);
        QFETCH(bool, opens);
        std::unique_ptr<w_imglist> list(listWithStills(stills));
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        // The viewer is one shared instance reached through w_zoom::loaded(), and it must not be
        // showing before the click. It is deleted at the end so the next row starts without it.
        QVERIFY(!w_zoom::loaded() || !w_zoom::loaded()->isVisible());
        QTest::mouseDClick(list->img_image[slot], Qt::LeftButton);
        QCOMPARE(bool(w_zoom::loaded() && w_zoom::loaded()->isVisible()), opens);
        delete w_zoom::loaded();
    }

    // Without g_right_image_settings, the settings button raises one message and shows no menu.
    // With it, the menu opens.
    void settingsNeedTheImageRight()
    {
        w_imglist list;
        list.show();
        appState().g_right_image_settings = false;
        list.exbt_changyang->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(!list.menu_set->isVisible());
        appState().g_right_image_settings = true;
        list.exbt_changyang->click();
        QVERIFY(list.menu_set->isVisible());
        list.menu_set->hide();
    }

    // A still added to the list of a new examination is read in full from that examination's
    // folder (zoom, editor, report slots): not its thumbnail, nor the same name of the
    // examination listed before.
    void newExaminationsStillIsItsFile_data()
    {
        QTest::addColumn<bool>("listedBefore");
        QTest::newRow("list never built") << false;
        QTest::newRow("after another examination") << true;
    }
    void newExaminationsStillIsItsFile()
    {
        QFETCH(bool, listedBefore);
        // Either a list that already showed the first examination's 0.bmp, or one never built over
        // any folder. That earlier 0.bmp is a 24x18 still, so the size check below tells the two
        // files apart.
        std::unique_ptr<w_imglist> list(listedBefore ? listWithStills(1) : new w_imglist);
        const QString next = m_station->path(QStringLiteral("2026-12/2/image/"));
        QVERIFY(QDir().mkpath(next));
        placeStills(currentDocument(), next);
        // Clearing empties the grid, so storeCapture receives true as its second argument and the
        // new folder's first name is 0.bmp.
        list->clear_image();   // as a new examination does
        QImage still(640, 480, QImage::Format_RGB32);
        still.fill(Qt::red);
        const QString name = ImageStore::active().storeCapture(still, list->grid->isEmpty());
        QCOMPARE(name, QStringLiteral("0.bmp"));
        list->grid->appendThumb(still, name);
        // The picture must come from the stored file at its full 640x480 size. The centre pixel is
        // checked against thresholds rather than exact values.
        const QImage full = ThumbnailGrid::stillPicture(list->img_image.last()).toImage();
        QCOMPARE(full.size(), QSize(640, 480));
        QVERIFY(qRed(full.pixel(320, 240)) > 200 && qBlue(full.pixel(320, 240)) < 60);
    }

    // Delete renames the selected file to .del, rebuilds the grid without it and clears the
    // selection to -1. Restore renames the file back and the list has three slots again.
    void deleteThenRestore()
    {
        std::unique_ptr<w_imglist> list(listWithStills(3));
        pressThumb(list.get(), 1, Qt::LeftButton);
        list->m_delete->trigger();
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.del", "2.bmp"}));
        QCOMPARE(list->grid->fileName(0), QStringLiteral("0.bmp"));
        QCOMPARE(list->grid->fileName(1), QStringLiteral("2.bmp"));
        QCOMPARE(appState().g_sel_thumb, -1);

        // The rebuilt list has another still at index 1: a second delete must not hit it.
        list->m_delete->trigger();
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.del", "2.bmp"}));

        list->m_restore->trigger();
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.bmp", "2.bmp"}));
        QCOMPARE(list->img_image.size(), 3);
    }

    // With the opened report in front, delete acts on the folder of the opened examination that
    // the list was rebuilt over, and m_dir stays as it was.
    void deleteWorksOnTheOpenedExamination()
    {
        std::unique_ptr<w_imglist> list(listWithStills(2));
        const QString open = m_station->path(QStringLiteral("2026-11/7/image/"));
        QDir().mkpath(open);
        writeStill(open + QStringLiteral("0.bmp"));
        writeStill(open + QStringLiteral("1.bmp"));
        placeStills(openedDocument(), open);
        reportInFront().setOpened(true);
        list->CreateThumbs(open);
        pressThumb(list.get(), 0, Qt::LeftButton);
        list->m_delete->trigger();
        QCOMPARE(filesIn(open), (QStringList{"0.del", "1.bmp"}));
        QCOMPARE(filesIn(m_dir), (QStringList{"0.bmp", "1.bmp"}));
    }

    // The report shown empties its slots showing the deleted still (the document's
    // clearSlotsShowing); the list tells it which.
    void deletedStillIsToldToTheReport()
    {
        // The stillDeleted hook receives the file name of the deleted still, exactly once.
        std::unique_ptr<w_imglist> list(listWithStills(2));
        QStringList told;
        imageListHooks().stillDeleted = [&told](const QString &name) { told << name; };
        pressThumb(list.get(), 1, Qt::LeftButton);
        list->m_delete->trigger();
        QCOMPARE(told, QStringList{QStringLiteral("1.bmp")});
    }

    // A drop on the current report marks the current document modified. A drop on the opened
    // report fills the slot but leaves the current document unmodified. A name whose file does not
    // exist is refused.
    void dropOnASlot_data()
    {
        QTest::addColumn<QString>("still");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("modified");
        QTest::newRow("current report") << "1.bmp" << false << true << true;
        QTest::newRow("opened report") << "1.bmp" << true << true << false;
        QTest::newRow("deleted meanwhile") << "5.bmp" << false << false << false;
    }
    void dropOnASlot()
    {
        QFETCH(QString, still);
        QFETCH(bool, opened);
        QFETCH(bool, taken);
        QFETCH(bool, modified);
        // Only 1.bmp is written, so the row naming 5.bmp points at a missing file.
        writeStill(m_dir + QStringLiteral("1.bmp"));
        reportInFront().setOpened(opened);
        // As the report's slot takes a drop: the still the data names, from its folder, into
        // the slot of the report's examination.
        ExamDocument exam(opened);
        // Two empty pictures. The drop targets slot 1, so slot 0 must stay empty.
        exam.setStills(QVector<ExamDocument::Picture>(2));
        // Because of &&, dropStillOnSlot runs only when the MIME data names a still, and the slot
        // is untouched otherwise.
        const auto drop = [&exam](const QMimeData *mime) {
            QString dir, name;
            return stillFromMime(mime, &dir, &name) && dropStillOnSlot(exam, 1, dir, name);
        };
        std::unique_ptr<QMimeData> mime(makeStillMime(m_dir, still));
        QCOMPARE(drop(mime.get()), taken);
        QCOMPARE(!exam.slotEmpty(1), taken);
        QCOMPARE(exam.slotFile(1), taken ? still : QString());
        QVERIFY(exam.slotEmpty(0));
        QCOMPARE(currentDocument().modified(), modified);

        // Plain text holding a still's path is not taken as still data.
        QMimeData text;
        text.setText(m_dir + QStringLiteral("1.bmp"));
        QVERIFY(!drop(&text));
    }

    // Triggering writes the over key as no, plus the folder and the folder with the selected name.
    // The poll then waits for over to become yes.
    void handOverToTheImageTool()
    {
        std::unique_ptr<w_imglist> list(listWithStills(2));
        pressThumb(list.get(), 1, Qt::LeftButton);

        // No tool installed: the keys are written, the poll stops and the operator is told.
        list->m_graphics->trigger();
        QCOMPARE(graphics("graphics", "over"), QStringLiteral("no"));
        QCOMPARE(graphics("graphics", "path"), m_dir);
        QCOMPARE(graphics("graphics", "path_sel"), m_dir + QStringLiteral("1.bmp"));
        QVERIFY(!list->tm_graphics->isActive());
        QCOMPARE(DialogSeam::messages().size(), 1);

        // An executable file named graphics in the station folder stands for the tool. After it
        // exists, the poll timer runs and no further message is raised.
        QFile tool(m_station->path(QStringLiteral("graphics")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexit 0\n");
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        list->m_graphics->trigger();
        QVERIFY(list->tm_graphics->isActive());
        QCOMPARE(DialogSeam::messages().size(), 1);

        writeStill(m_dir + QStringLiteral("2.bmp"));       // what the tool left
        const char *notFinished[] = {"YES", nullptr};     // wrong case, then no key at all
        for (const char *value : notFinished) {
            if (value)
                ini_write(QStringLiteral("graphics"), QStringLiteral("over"), QLatin1String(value), graphicsIniPath());
            else
                ini_delete(QStringLiteral("graphics"), QStringLiteral("over"), graphicsIniPath());
            // The timer slot is called directly, so no waiting for the interval is needed.
            list->tm_graphics_Timer();
            QVERIFY(list->tm_graphics->isActive());
            QCOMPARE(list->img_image.size(), 2);
        }
        // Only lower-case yes ends the poll. The list is then rebuilt, picking up the 2.bmp the
        // tool left, which gives three slots.
        ini_write(QStringLiteral("graphics"), QStringLiteral("over"), QStringLiteral("yes"), graphicsIniPath());
        list->tm_graphics_Timer();
        QVERIFY(!list->tm_graphics->isActive());
        QCOMPARE(list->img_image.size(), 3);
    }

    // The cell tool gets the same folder and selected path keys, under the xbfx section.
    void handOverToTheCellTool()
    {
        std::unique_ptr<w_imglist> list(listWithStills(1));
        pressThumb(list.get(), 0, Qt::LeftButton);
        list->m_xbfx->trigger();
        QCOMPARE(graphics("xbfx", "path"), m_dir);
        QCOMPARE(graphics("xbfx", "path_sel"), m_dir + QStringLiteral("0.bmp"));
    }

    void exportAndImageLibrary()
    {
        std::unique_ptr<w_imglist> list(listWithStills(1));
        pressThumb(list.get(), 0, Qt::LeftButton);
        // With no queued answer, the file dialog counts as cancelled.
        list->m_export->trigger();                        // cancelled: nothing, no message
        QVERIFY(DialogSeam::messages().isEmpty());

        const QString target = m_station->path(QStringLiteral("out.jpg"));
        // The queued text answers the next file dialog with the target path.
        DialogSeam::queueText(target);
        list->m_export->trigger();
        // The exported file must start with the three bytes given and load back at the still's
        // 24x18 size.
        QCOMPARE(head(target, 3), QByteArray("\xFF\xD8\xFF"));
        QCOMPARE(QImage(target).size(), QSize(24, 18));

        // Saving to the image library leaves exactly one .bmp file in the station's tk_temp
        // folder.
        list->m_tk_save->trigger();
        const QStringList inbox = filesIn(m_station->path(QStringLiteral("tk_temp")));
        QCOMPARE(inbox.size(), 1);
        QVERIFY(inbox[0].endsWith(QLatin1String(".bmp")));
    }

    // close returns false because the close is refused, yet the window is hidden.
    void closingOnlyHides()
    {
        w_imglist list;
        list.show();
        QVERIFY(!list.close());
        QVERIFY(!list.isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which the widgets under test need.
QTEST_MAIN(TestImgList)
#include "tst_imglist.moc"
