// The image editor: crop saved as a new still, overwrite bound to the file it opened, labels,
// the phrase library, negative and undo, the closing question, the measuring tools and the
// ruler window.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/editor/w_biaochi.h"
#include "images/editor/w_imghint.h"
#include "model/imagestore.h"
#include "images/viewer/stillcanvas.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fills each quarter of a w×h picture with its own colour (red top left, blue bottom left, green
// top right, yellow bottom right), so a crop's offset or a mirroring shows in any sampled pixel;
// for 200×160 the quarters meet at (100, 80).
QImage quadrants(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? (y < h / 2 ? qRgb(200, 40, 40) : qRgb(40, 40, 200))
                                         : (y < h / 2 ? qRgb(40, 200, 40) : qRgb(220, 220, 60)));
    return img;
}

// Reads a whole file, giving an empty array when it cannot be opened, so a deleted file compares
// equal before and after a refused save.
QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares colours channel by channel within a tolerance, because the original still is written as
// JPEG and its pixels drift from the exact quarter colours.
bool near(QRgb a, QRgb b, int tolerance = 24)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Builds the mouse event with both the local and the global position and delivers it with
// sendEvent, so the widget's handler has run before the next line of the test; a release passes
// the released button with no buttons still held.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent ev(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
    QApplication::sendEvent(w, &ev);
}

// A click is a press and a release at the same point, with the same modifiers on both.
void click(QWidget *w, const QPoint &pos, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, b, b, mods);
    sendMouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton, mods);
}

} // namespace

// Each test gets its own station folder with one still, 0.bmp, in examination 2026-12/1, and a
// thumbnail list built from that folder; the editor is always opened through the list.
class TestImgHint : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // The examination's image folder, ending with "/".
    QString m_dir;
    // The picture as drawn in memory, kept for comparing pixels against crops.
    QImage m_picture;
    w_imglist *m_list = nullptr;

    // Selects thumbnail 0, fires the list's annotate action and takes the editor from
    // w_imghint::loaded(), which may be null; the editor is shown only if it exists, so that the
    // isVisible checks on its frames mean something.
    w_imghint *openEditor()
    {
        appState().g_sel_thumb = 0;
        m_list->m_hint->trigger();
        w_imghint *e = w_imghint::loaded();
        if (e)
            e->show();
        return e;
    }
    // Holds JPEG data despite its .bmp name (see init), so an overwrite that starts with "BM"
    // proves the file was rewritten.
    QString original() const { return m_dir + QStringLiteral("0.bmp"); }

private Q_SLOTS:
    // The global state and the dialog seam are reset first, so no answer queued or message
    // recorded by an earlier test leaks into this one.
    void init()
    {
        resetAppState();
        DialogSeam::reset();
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_dir = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(m_dir));
        placeStills(currentDocument(), m_dir);
        m_picture = quadrants(200, 160);
        // Quality 95 keeps the JPEG close enough for near() with its default tolerance.
        QVERIFY(m_picture.save(original(), "JPEG", 95));
        m_list = w_imglist::instance();
        m_list->CreateThumbs(m_dir);
    }
    // The editor goes first, then the list, then the station folder.
    void cleanup()
    {
        if (w_imghint *e = w_imghint::loaded())
            delete e;
        delete m_list;
        m_station.reset();
    }

    // Checks the defaults of a fresh editor: bound to 0.bmp, thumbnail 0 in edit, the picture at
    // full size, option a and Check1 on, only the label frame shown.
    void opensOnTheChosenStill()
    {
        w_imghint *e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->boundFile(), original());
        QCOMPARE(appState().g_edit_thumb, 0);
        QCOMPARE(e->Pic_Scale->image().size(), QSize(200, 160));
        QVERIFY(e->op_a->isChecked());
        QVERIFY(e->Check1->isChecked());
        QVERIFY(e->frm_bz->isVisible());
        QVERIFY(!e->frm_cl->isVisible());
        QVERIFY(!e->sp_size->isVisible());
        // No tool pressed: a click on the picture does nothing.
        click(e->c_hint, QPoint(20, 20));
        QVERIFY(!e->ls_hint->isVisible());
        QVERIFY(!e->hasUnsavedChanges());
    }

    // op_Click(0) picks the crop tool; with option a still checked, save writes the frame's area
    // as a new still, 1.bmp.
    void cropSavedAsNewIsANewStill()
    {
        const QByteArray before = bytes(original());
        w_imghint *e = openEditor();
        e->op_Click(0);
        QVERIFY(e->crop_chosen);
        QVERIFY(e->sp_size->isVisible());
        // The frame (90, 70, 60, 40) covers x 90–149 and y 70–109, so it crosses the quarter edges
        // at x 100 and y 80.
        e->sp_size->setGeometry(90, 70, 60, 40);        // across all four quarters
        QVERIFY(e->save());
        QCOMPARE(QDir(m_dir).entryList(QDir::Files), QStringList({"0.bmp", "1.bmp"}));
        const QImage made = loadStill(m_dir + QStringLiteral("1.bmp"));
        QCOMPARE(made.size(), QSize(60, 40));
        // Pixel (2, 2) of the crop is pixel (90 + 2, 70 + 2) of the original, and (57, 37) is
        // (147, 107); matching both ends proves the offset and the size.
        QVERIFY(near(made.pixel(2, 2), m_picture.pixel(92, 72)));
        QVERIFY(near(made.pixel(57, 37), m_picture.pixel(147, 107)));
        QCOMPARE(bytes(original()), before);
        QCOMPARE(m_list->img_image.size(), 2);
        QCOMPARE(m_list->grid->fileName(1), QStringLiteral("1.bmp"));
        QVERIFY(currentDocument().modified());
        // The frame is remembered for the next opening.
        e->close();
        QTRY_VERIFY(!w_imghint::loaded());
        QCOMPARE(ini_read(QStringLiteral("截取框大小"), QStringLiteral("left"), setIniPath()), QStringLiteral("90"));
        QCOMPARE(ini_read(QStringLiteral("截取框大小"), QStringLiteral("width"), setIniPath()), QStringLiteral("60"));
        e = openEditor();
        QCOMPARE(e->sp_size->geometry(), QRect(90, 70, 60, 40));
    }

    // Option b overwrites the file the editor opened instead of adding a still.
    void overwriteWritesTheBoundFile()
    {
        w_imghint *e = openEditor();
        const QImage shown = e->Pic_Scale->image();
        e->negative();
        // After negative() the red of a pixel is 255 minus its red before.
        QCOMPARE(QColor(e->Pic_Scale->image().pixel(10, 10)).red(), 255 - QColor(shown.pixel(10, 10)).red());
        e->op_b->setChecked(true);
        QVERIFY(e->save());
        // The original held JPEG data, so a "BM" start shows the overwrite wrote a bitmap.
        QVERIFY(bytes(original()).startsWith("BM"));
        const QImage written = loadStill(original());
        QCOMPARE(written.convertToFormat(QImage::Format_RGB32).pixel(10, 10), e->Pic_Scale->image().pixel(10, 10));
        QCOMPARE(QDir(m_dir).entryList(QDir::Files).size(), 1);
        // The list's thumbnail 0 is refreshed with the overwritten picture.
        QCOMPARE(m_list->img_image[0]->pixmap().toImage().convertToFormat(QImage::Format_RGB32).pixel(10, 10),
                 e->Pic_Scale->image().pixel(10, 10));
        // Undo goes back to the overwritten picture, and a second overwrite is still allowed.
        e->negative();
        // negative() then undo() brings back the picture as written; a further change can be
        // overwritten again.
        e->undo();
        QCOMPARE(e->Pic_Scale->image().pixel(10, 10), written.convertToFormat(QImage::Format_RGB32).pixel(10, 10));
        e->negative();
        QVERIFY(e->save());
    }

    // Each row names how the bound file is disturbed after opening, and a part of the message the
    // refused save must show.
    void overwriteRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("examination switched") << "switch" << "显示的检查已经改变";
        QTest::newRow("file replaced") << "file" << "原图已经被改变或删除";
        QTest::newRow("file deleted") << "delete" << "原图已经被改变或删除";
        // The examination's folder moved out of the station, a link in its place.
        QTest::newRow("folder linked outside") << "link" << "工作站文件夹之外";
    }
    // Every row changes and overwrites, disturbs the binding, then checks that save refuses, the
    // file bytes stay as they were and the changes stay unsaved.
    void overwriteRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        w_imghint *e = openEditor();
        e->negative();
        e->op_b->setChecked(true);
        if (change == QLatin1String("switch")) {
            // "switch": a second examination with a copy of the still is opened and brought in
            // front, so the examination shown is no longer the one the editor opened on.
            const QString other = m_station->path(QStringLiteral("2026-11/5/image/"));
            QVERIFY(QDir().mkpath(other));
            QVERIFY(QFile::copy(original(), other + QStringLiteral("0.bmp")));
            placeStills(openedDocument(), other);
            reportInFront().setOpened(true);
        } else if (change == QLatin1String("file")) {
            // "file": the original is replaced by a mirrored picture, and its modification time is
            // set a minute ahead so that it differs from the time seen at opening.
            QVERIFY(quadrants(200, 160).mirrored().save(original(), "JPEG"));
            QFile f(original());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        // Declared outside the branch so the moved folder lives until the save has been tried.
        QTemporaryDir outside;
        if (change == QLatin1String("link")) {
            // "link": the examination folder is moved into a temporary folder and a symbolic link
            // is left in its place, so the bound path now leads outside the station.
            const QString exam = m_station->path(QStringLiteral("2026-12/1"));
            QVERIFY(QDir().rename(exam, outside.filePath(QStringLiteral("1"))));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("1")), exam));
        } else if (change == QLatin1String("delete")) {
            QVERIFY(QFile::remove(original()));
        }
        // Taken after the disturbance, so for "delete" both this and the later read are empty.
        const QByteArray before = bytes(original());
        QVERIFY(!e->save());
        QVERIFY(DialogSeam::messages().last().contains(message));
        QCOMPARE(bytes(original()), before);
        QVERIFY(e->hasUnsavedChanges());
        // For "switch", the refused save must not have put a new still into the other
        // examination's folder either.
        if (change == QLatin1String("switch"))
            QVERIFY(!QFileInfo::exists(openedDocument().imageDir() + QStringLiteral("1.bmp")));
    }

    // With a stored report opened on these stills and g_right_modify_report false, an overwrite is
    // refused with a message; saving as a new still needs no such right.
    void overwriteOfAStoredStillNeedsTheRight()
    {
        reportInFront().setOpened(true);
        placeStills(openedDocument(), m_dir);
        appState().g_right_modify_report = false;
        w_imghint *e = openEditor();
        const QByteArray before = bytes(original());
        e->negative();
        e->op_b->setChecked(true);
        QVERIFY(!e->save());
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("没有权限")));
        QCOMPARE(bytes(original()), before);
        // Saving as a new still stays open to the operator.
        e->op_a->setChecked(true);
        // On failure the messages recorded by the seam are printed, joined by "|".
        QVERIFY2(e->save(), qPrintable(DialogSeam::messages().join(QLatin1Char('|'))));
        QVERIFY(QFileInfo::exists(m_dir + QStringLiteral("1.bmp")));
    }

    // With unsaved changes, closing asks: Cancel keeps the editor (close returns false), No closes
    // without writing, and each answer leaves one recorded message.
    void closingWithChangesAsks()
    {
        w_imghint *e = openEditor();
        e->negative();
        DialogSeam::queueAnswer(ID_CANCEL);
        QVERIFY(!e->close());
        QVERIFY(w_imghint::loaded());
        DialogSeam::queueAnswer(ID_NO);
        e->cmd_close->click();
        QTRY_VERIFY(!w_imghint::loaded());
        QCOMPARE(QDir(m_dir).entryList(QDir::Files).size(), 1);
        QCOMPARE(DialogSeam::messages().size(), 2);

        // Yes saves by the chosen option first; an unchanged editor closes without a word.
        e = openEditor();
        e->negative();
        DialogSeam::queueAnswer(ID_YES);
        e->close();
        QTRY_VERIFY(!w_imghint::loaded());
        QVERIFY(QFileInfo::exists(m_dir + QStringLiteral("1.bmp")));
        e = openEditor();
        QVERIFY(e->close());
        QCOMPARE(DialogSeam::messages().size(), 3);
    }

    // In label mode, a right click on the picture saves and closes; with option b it first asks
    // Yes/No, and No leaves both the editor and the file untouched.
    void rightClickThatOverwritesAsks()
    {
        w_imghint *e = openEditor();
        e->op_Click(1);
        e->placeHint(QStringLiteral("溃疡"), QPoint(20, 20));
        e->op_b->setChecked(true);
        const QByteArray before = bytes(original());
        DialogSeam::queueAnswer(ID_NO);
        click(e->c_hint, QPoint(100, 100), Qt::RightButton);
        QVERIFY(w_imghint::loaded());
        QCOMPARE(bytes(original()), before);
        QCOMPARE(DialogSeam::asked().last().buttons, int(MB_YESNO));
        DialogSeam::queueAnswer(ID_YES);
        click(e->c_hint, QPoint(100, 100), Qt::RightButton);
        QTRY_VERIFY(!w_imghint::loaded());
        QVERIFY(bytes(original()) != before);
    }

    // The burning is checked with Check1 on (opaque labels) and off (transparent).
    void labelsAreBurntWhereTheyWereShown_data()
    {
        QTest::addColumn<bool>("opaque");
        QTest::newRow("opaque") << true;
        QTest::newRow("transparent") << false;
    }
    // Labels are burnt into c_hint at the place and look they had on screen: the grab of a shown
    // label's area before saving must equal the saved image there.
    void labelsAreBurntWhereTheyWereShown()
    {
        QFETCH(bool, opaque);
        w_imghint *e = openEditor();
        e->op_Click(1);
        if (e->Check1->isChecked() != opaque)
            e->Check1->click();
        e->placeHint(QStringLiteral("胃窦"), QPoint(30, 40));
        e->placeHint(QStringLiteral("幽门"), QPoint(110, 100));
        QCOMPARE(e->lb_hint.size(), 2);
        // Right button on a label: hidden, and not burnt.
        click(e->lb_hint[1], QPoint(2, 2), Qt::RightButton);
        QVERIFY(!e->lb_hint[1]->isVisible());
        const QRect shownAt = e->lb_hint[0]->geometry();
        const QRect hiddenAt = e->lb_hint[1]->geometry();
        const QImage shown = e->c_hint->grab(shownAt).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage under = e->c_hint->image().copy(hiddenAt);
        QVERIFY(e->save());
        // After the save the shown label is in the image, the hidden area is as before, and a
        // single hidden label is left.
        QCOMPARE(e->c_hint->image().copy(shownAt), shown);
        QCOMPARE(e->c_hint->image().copy(hiddenAt), under);
        QCOMPARE(e->lb_hint.size(), 1);
        QVERIFY(!e->lb_hint[0]->isVisible());
        // The next save starts again from the master copy, without the labels.
        QVERIFY(e->Pic_Scale->image().copy(shownAt) != shown);
    }

    // The library file is GBK with CRLF line ends; its three lines, the empty one included, become
    // three list entries.
    void phraseLibrary()
    {
        const QString hlt = m_station->path(QStringLiteral("set_info/imghint.hlt"));
        QVERIFY(writeGbkFile(hlt, QStringLiteral("胃窦\r\n\r\n溃疡\r\n")));
        w_imghint *e = openEditor();
        e->op_Click(1);
        // A plain left click in label mode shows the list and keeps the point as hint_point.
        click(e->c_hint, QPoint(40, 50));
        QVERIFY(e->ls_hint->isVisible());
        QCOMPARE(e->ls_hint->count(), 3);                  // the empty line is an entry too
        QCOMPARE(e->hint_point, QPoint(40, 50));
        // Ctrl with the left button opens the library editor; Ctrl+Shift counts as a plain click.
        click(e->c_hint, QPoint(40, 50), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!e->pic_hintbox->isVisible());
        click(e->c_hint, QPoint(40, 50), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(e->pic_hintbox->isVisible());
        QVERIFY(!e->ls_hint->isVisible());
        // The editor shows the lines with "\n" ends; on saving they are written back with "\r\n",
        // and no end is added after the last line.
        QCOMPARE(e->rch_hint->toPlainText(), QStringLiteral("胃窦\n\n溃疡\n"));
        e->rch_hint->setPlainText(QStringLiteral("息肉\n出血"));
        e->cmd_hint->click();
        QVERIFY(!e->pic_hintbox->isVisible());
        QString text;
        QVERIFY(readGbkFile(hlt, &text));
        QCOMPARE(text, QStringLiteral("息肉\r\n出血"));
        QCOMPARE(e->ls_hint->count(), 2);
        QCOMPARE(e->ls_hint->item(1)->text(), QStringLiteral("出血"));
    }

    // Closing writes image_hint.ini from the designed font (bold, size 18, colour 255,
    // transparency flag 1); a later opening takes its values back.
    void annotationFont()
    {
        w_imghint *e = openEditor();
        // Without image_hint.ini the designed font stays.
        QFont f = e->lb_hint[0]->font();
        QVERIFY(f.bold());
        QVERIFY(!f.italic());
        QVERIFY(!f.underline());
        QCOMPARE(f.pointSizeF(), 18.0);
        e->close();
        QTRY_VERIFY(!w_imghint::loaded());
        const QString ini = m_station->path(QStringLiteral("set_info/image_hint.ini"));
        auto key = [&](const char *k) { return ini_read(QStringLiteral("图象标注"), QString::fromUtf8(k), ini); };
        QCOMPARE(key("FONTBOLD"), QStringLiteral("True"));
        QCOMPARE(key("FONTITALIC"), QStringLiteral("False"));
        QCOMPARE(key("FONTSIZE"), QStringLiteral("18"));
        QCOMPARE(key("FORECOLOR"), QStringLiteral("255"));
        QCOMPARE(key("透明"), QStringLiteral("1"));

        ini_write(QStringLiteral("图象标注"), QStringLiteral("FONTSIZE"), QStringLiteral("10.5"), ini);
        ini_write(QStringLiteral("图象标注"), QStringLiteral("FONTITALIC"), QStringLiteral("True"), ini);
        ini_write(QStringLiteral("图象标注"), QStringLiteral("FORECOLOR"), QStringLiteral("16711680"), ini);
        // "maybe" is not a readable boolean, so bold keeps its designed value while the readable
        // keys apply.
        ini_write(QStringLiteral("图象标注"), QStringLiteral("FONTBOLD"), QStringLiteral("maybe"), ini);
        ini_write(QStringLiteral("图象标注"), QStringLiteral("透明"), QStringLiteral("0"), ini);
        e = openEditor();
        f = e->lb_hint[0]->font();
        QCOMPARE(f.pointSizeF(), 10.5);
        QVERIFY(f.italic());
        QVERIFY(f.bold());                                 // unreadable: as designed
        QCOMPARE(e->lb_hint[0]->palette().color(QPalette::WindowText), QColor(Qt::blue));
        // A transparency flag of 0 unchecks Check1 and stops label 0 filling its background.
        QVERIFY(!e->Check1->isChecked());
        QVERIFY(!e->lb_hint[0]->autoFillBackground());
        // A font chosen in the dialog goes to label 0 and to labels placed later.
        QFont chosen(QStringLiteral("宋体"));
        chosen.setPointSizeF(24);
        e->lb_hint[0]->setFont(chosen);
        e->placeHint(QStringLiteral("a"), QPoint(1, 1));
        e->placeHint(QStringLiteral("b"), QPoint(1, 1));
        QCOMPARE(e->lb_hint[1]->font().pointSizeF(), 24.0);
    }

    // A font larger than a page, or a crop frame beyond any screen, is a damaged entry: the
    // editor opens as if it were never stored, and each file is said once.
    void storedSizesBeyondTheirBounds()
    {
        // The first opening gives the designed crop frame, used below for the entries that get
        // rejected.
        w_imghint *e = openEditor();
        QVERIFY(e);
        const QRect designed = e->sp_size->geometry();
        delete e;
        const QString ini = m_station->path(QStringLiteral("set_info/image_hint.ini"));
        // Size 823 and left 8193 or width -8193 are each out of bounds and fall back to the
        // designed value, while a height of 30 is kept; top was never written, so it stays as
        // designed.
        QVERIFY(ini_write(QStringLiteral("图象标注"), QStringLiteral("FONTSIZE"), QStringLiteral("823"), ini));
        QVERIFY(ini_write(QStringLiteral("截取框大小"), QStringLiteral("left"), QStringLiteral("8193"), setIniPath()));
        QVERIFY(ini_write(QStringLiteral("截取框大小"), QStringLiteral("width"), QStringLiteral("-8193"), setIniPath()));
        QVERIFY(ini_write(QStringLiteral("截取框大小"), QStringLiteral("height"), QStringLiteral("30"), setIniPath()));
        e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->lb_hint[0]->font().pointSizeF(), 18.0);
        QCOMPARE(e->sp_size->geometry(), QRect(designed.left(), designed.top(), designed.width(), 30));
        const QStringList said = DialogSeam::messages();
        // One message for each damaged file, each naming its path, not one for each entry.
        QCOMPARE(said.size(), 2);
        QVERIFY(said.join(QLatin1Char('\n')).contains(ini));
        QVERIFY(said.join(QLatin1Char('\n')).contains(setIniPath()));
    }

    // Pixel (150, 20) lies in the green quarter; each of its channels becomes 255 minus itself, in
    // both the master copy and the shown canvas.
    void negativeTwiceGivesThePictureBack()
    {
        w_imghint *e = openEditor();
        const QImage before = e->Pic_Scale->image();
        e->negative();
        const QRgb p = e->Pic_Scale->image().pixel(150, 20);
        QCOMPARE(p, qRgb(255 - qRed(before.pixel(150, 20)), 255 - qGreen(before.pixel(150, 20)),
                         255 - qBlue(before.pixel(150, 20))));
        QCOMPARE(e->c_hint->image().pixel(150, 20), p);
        e->negative();
        QCOMPARE(e->Pic_Scale->image(), before);
    }

    // op_Click(2) opens the measuring frame with distance as the tool; each result is written with
    // two decimals and a line end, below the results before it.
    void measuringTools()
    {
        w_imghint *e = openEditor();
        e->op_Click(2);
        QVERIFY(e->Pic_Scale->isVisible());
        QVERIFY(e->frm_cl->isVisible());
        QVERIFY(e->Op_Dist->isChecked());
        const QImage before = e->Pic_Scale->image();

        // Distance in pixels without a ruler, labelled with the unit.
        click(e->Pic_Scale, QPoint(10, 10));
        QVERIFY(e->Line8.visible);
        click(e->Pic_Scale, QPoint(40, 50));
        QCOMPARE(e->T_Dist->toPlainText(), QStringLiteral("50.00\n"));
        QVERIFY(!e->Line8.visible);
        QVERIFY(e->Pic_Scale->image() != before);
        QVERIFY(e->hasUnsavedChanges());

        // Angle: three presses.
        e->op_j->click();
        for (const QPoint &p : {QPoint(0, 0), QPoint(100, 0), QPoint(100, 100)})
            click(e->Pic_Scale, p);
        QCOMPARE(e->angle_clicks, 0);

        // Area: a freehand outline drawn with the left button.
        e->Op_Amas->click();
        sendMouse(e->Pic_Scale, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        for (const QPoint &p : {QPoint(110, 10), QPoint(110, 110), QPoint(10, 110)})
            sendMouse(e->Pic_Scale, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        sendMouse(e->Pic_Scale, QEvent::MouseButtonRelease, QPoint(10, 110), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(e->T_Amas->toPlainText(), QStringLiteral("10000.00\n"));

        // Perimeter: a right press and release reports 0.
        e->Op_Length->click();
        click(e->Pic_Scale, QPoint(60, 60), Qt::RightButton);
        QCOMPARE(e->T_Length->toPlainText(), QStringLiteral("0.00\n"));

        // Undo takes the measurements away; the result boxes keep their lines.
        e->undo();
        QCOMPARE(e->Pic_Scale->image(), before);
        QCOMPARE(e->T_Dist->toPlainText(), QStringLiteral("50.00\n"));
    }

    // rular.ini gives 123.45 pixels for 10 units: the 50-pixel line from (0,0) to (30,40) is 50 ×
    // 10 / 123.45 ≈ 4.0502, shown as 4.05.
    void rulersScaleTheDistance()
    {
        const QString rular = m_station->path(QStringLiteral("set_info/rular.ini"));
        ini_write(QStringLiteral("rular"), QStringLiteral("rular_x"), QStringLiteral("123.45"), rular);
        ini_write(QStringLiteral("rular"), QStringLiteral("rular_s"), QStringLiteral("10"), rular);
        w_imghint *e = openEditor();
        QCOMPARE(appState().g_ruler_pixels, 123.45);       // decimals kept over a reopening
        e->op_Click(2);
        click(e->Pic_Scale, QPoint(0, 0));
        click(e->Pic_Scale, QPoint(30, 40));
        QCOMPARE(e->T_Dist->toPlainText(), QStringLiteral("4.05\n"));

        // With the ruler window open the distance measures pixels for it.
        e->comd1->click();
        QVERIFY(e->biaochi);
        QVERIFY(e->biaochi->isVisible());
        QCOMPARE(e->biaochi->lb_curb->text(), QStringLiteral("123.45 : 10"));
        click(e->Pic_Scale, QPoint(0, 0));
        click(e->Pic_Scale, QPoint(60, 80));
        QCOMPARE(e->biaochi->txt_x->text(), QStringLiteral("100.00"));
        QCOMPARE(e->T_Dist->toPlainText(), QStringLiteral("4.05\n"));
        QVERIFY(e->Line8.visible);

        // Adding a ruler makes it current and stores it.
        e->biaochi->txt_s->setText(QStringLiteral("5"));
        DialogSeam::queueText(QStringLiteral("结肠"));
        e->biaochi->Command7->click();
        QCOMPARE(e->biaochi->lst_r->count(), 1);
        QCOMPARE(ini_read(QStringLiteral("rular"), QStringLiteral("0"), rular), QStringLiteral("结肠←→100.00/5"));
        QCOMPARE(ini_read(QStringLiteral("rular"), QStringLiteral("Count"), rular), QStringLiteral("0"));
        QCOMPARE(ini_read(QStringLiteral("rular"), QStringLiteral("rular_x"), rular), QStringLiteral("100.00"));
        QCOMPARE(appState().g_ruler_pixels, 100.0);
        QCOMPARE(appState().g_ruler_length, 5.0);
        QCOMPARE(e->biaochi->lb_curb->text(), QStringLiteral("结肠"));

        // A ruler of 0 is refused and never divided by.
        e->biaochi->txt_x->setText(QStringLiteral("0"));
        DialogSeam::queueText(QStringLiteral("坏"));
        e->biaochi->Command7->click();
        QCOMPARE(e->biaochi->lst_r->count(), 1);
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("大于0")));
        QCOMPARE(appState().g_ruler_pixels, 100.0);

        // A name the file cannot give back (a line break, the separator) is refused.
        e->biaochi->txt_x->setText(QStringLiteral("100"));
        for (const QString &name : {QStringLiteral("第一\n第二"), QStringLiteral("a←→b")}) {
            DialogSeam::queueText(name);
            e->biaochi->Command7->click();
            QCOMPARE(e->biaochi->lst_r->count(), 1);
            QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("标尺名称")));
        }

        // Closed window: distances are real lengths again, at the new scale.
        e->biaochi->close();
        QTRY_VERIFY(!e->biaochi);
        click(e->Pic_Scale, QPoint(0, 0));
        click(e->Pic_Scale, QPoint(60, 80));
        QCOMPARE(e->T_Dist->toPlainText(), QStringLiteral("4.05\n5.00\n"));

        // Deleting the only ruler leaves an empty list; the current ruler stays.
        e->comd1->click();
        e->biaochi->lst_r->setCurrentRow(0);
        e->biaochi->Command1->click();
        QCOMPARE(e->biaochi->lst_r->count(), 0);
        QCOMPARE(ini_read(QStringLiteral("rular"), QStringLiteral("Count"), rular), QStringLiteral("-1"));
        QCOMPARE(ini_read(QStringLiteral("rular"), QStringLiteral("rular_x"), rular), QStringLiteral("100.00"));
    }
};

// Makes the application object and runs each private slot as a test, with init before it and
// cleanup after it.
QTEST_MAIN(TestImgHint)
#include "tst_imghint.moc"
