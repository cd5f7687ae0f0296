// The thumbnail grid: which stills it lists, in what order, and how rebuilds and layout behave.
#include "images/stilldrop.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/thumbgrid/thumbscale.h"
#include "model/appstate.h"

#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The picture is always saved as JPEG whatever the name, so files named .bmp hold JPEG bytes, and
// files that are not stills still decode; only their names can keep them out.
void writeStill(const QString &path, QColor color = Qt::blue)
{
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "JPEG"));
}

// An empty grid still counts one box, so this gives one empty name for it.
QStringList names(const ThumbnailGrid &g)
{
    QStringList out;
    for (int i = 0; i < g.count(); ++i)
        out << g.fileName(i);
    return out;
}

} // namespace

class TestThumbGrid : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Counts the folders made so far, so each call gets its own f1/, f2/ and so on under the
    // temporary directory.
    int m_n = 0;

    QString newFolder(const QStringList &files)
    {
        // The trailing slash is kept because the tests join file names straight onto the folder.
        const QString dir = m_tmp.path() + QStringLiteral("/f") + QString::number(++m_n) + QStringLiteral("/");
        QDir().mkpath(dir);
        for (const QString &f : files)
            writeStill(dir + f);
        return dir;
    }

    // A grid whose inner width holds `columns` thumbnails of 20 x 10 pixels beside the bar.
    static void sizeFor(ThumbnailGrid &g, int columns, int height = 25)
    {
        g.setThumbSize(20, 10);
        // For 3 columns the width is 60 plus the bar plus 5; the 5 spare pixels are fewer than one
        // 20-pixel thumbnail.
        g.resize(columns * 20 + g.vsbSlide->sizeHint().width() + 5, height);
    }

private Q_SLOTS:
    // Application state is reset so a setting left by an earlier test cannot change the grid.
    void init() { resetAppState(); }

    void emptyFolderGivesEmptyGrid()
    {
        ThumbnailGrid g;
        QLabel count;
        g.countLabel = &count;
        sizeFor(g, 3);
        g.CreateThumbs(newFolder({}));
        QVERIFY(g.isEmpty());
        // The grid keeps one box with no picture, so it counts 1 while isEmpty() is true and the
        // label says 0.
        QCOMPARE(g.count(), 1);
        QCOMPARE(count.text(), QStringLiteral("0"));
        QVERIFY(!g.vsbSlide->isEnabled());
    }

    void listsStillsInNumericOrder()
    {
        ThumbnailGrid g;
        sizeFor(g, 3);
        const QString dir = newFolder({"100.bmp", "2.bmp", "1000.bmp", "10.bmp", "101.bmp"});
        // Neither deleted stills, nor other files, nor names that are no still number.
        for (const char *f : {"3.del", "7.jpg", "007.bmp", "notes.bmp", "x.txt"})
            writeStill(dir + QLatin1String(f));
        g.CreateThumbs(dir);
        // The order is numeric; ordered as text, 10, 100, 1000 and 101 would come before 2.
        QCOMPARE(names(g), (QStringList{"2.bmp", "10.bmp", "100.bmp", "101.bmp", "1000.bmp"}));
        for (QLabel *t : g.img_image)
            QVERIFY(!t->pixmap().isNull());
        // Tooltips count from 1, so the box at index 4 is the fifth.
        QCOMPARE(g.img_image[4]->toolTip(), QStringLiteral("第 5 幅"));
    }

    void undecodableStillKeepsItsPlace()
    {
        ThumbnailGrid g;
        sizeFor(g, 3);
        const QString dir = newFolder({"0.bmp", "2.bmp"});
        QFile f(dir + "1.bmp");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("broken");
        f.close();
        g.CreateThumbs(dir);
        // The still that cannot be decoded keeps its place between 0 and 2, with an empty picture.
        QCOMPARE(names(g), (QStringList{"0.bmp", "1.bmp", "2.bmp"}));
        QVERIFY(g.img_image[1]->pixmap().isNull());
        QVERIFY(!g.img_image[2]->pixmap().isNull());
    }

    void missingFolderNeverShowsThePreviousStills()
    {
        ThumbnailGrid g;
        sizeFor(g, 3);
        g.CreateThumbs(newFolder({"0.bmp", "1.bmp"}));
        QCOMPARE(g.count(), 2);
        // A folder that does not exist empties the grid; the two earlier stills must not stay.
        g.CreateThumbs(m_tmp.path() + QStringLiteral("/no-such-exam/image/"));
        QVERIFY(g.isEmpty());
        QVERIFY(g.fileName(0).isEmpty());
    }

    void layout_data()
    {
        QTest::addColumn<int>("stills");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QSize>("slide");
        QTest::addColumn<QPoint>("lastPos");
        // With 10-pixel rows, 12 stills make 4 rows, so the strip is 60 x 40; still 11 is in row
        // 3, column 2, at (40, 30).
        QTest::newRow("12 in 3 columns") << 12 << 3 << QSize(60, 40) << QPoint(40, 30);
        // 7 stills make 3 rows (60 x 30); still 6 begins the third row at (0, 20).
        QTest::newRow("7 in 3 columns") << 7 << 3 << QSize(60, 30) << QPoint(0, 20);
        // With room for no column the grid still lays out one: 3 rows in a strip 20 wide.
        QTest::newRow("narrower than one") << 3 << 0 << QSize(20, 30) << QPoint(0, 20);
    }
    void layout()
    {
        QFETCH(int, stills);
        QFETCH(int, columns);
        QFETCH(QSize, slide);
        QFETCH(QPoint, lastPos);
        QStringList files;
        for (int i = 0; i < stills; ++i)
            files << QString::number(i) + ".bmp";
        ThumbnailGrid g;
        sizeFor(g, columns);
        g.CreateThumbs(newFolder(files));
        QCOMPARE(g.picSlide->size(), slide);
        QCOMPARE(g.img_image.last()->pos(), lastPos);
        QVERIFY(g.vsbSlide->isEnabled());
        // The range is what the strip overhangs the grid: 40 - 25 = 15 for 12 stills and 30 - 25 =
        // 5 for 7.
        QCOMPARE(g.vsbSlide->maximum(), slide.height() - g.height());
    }

    void zeroThumbSizeDoesNotFail()
    {
        ThumbnailGrid g;
        g.resize(100, 50);
        g.CreateThumbs(newFolder({"0.bmp", "1.bmp"}));
        g.setThumbSize(0, 0);
        // The thumbnail size is set to 0 x 0 only after the build; the layout that follows must
        // run through and keep both boxes.
        g.change_size();
        QCOMPARE(g.count(), 2);
    }

    void rebuildReturnsToTopAndDropsTheSelection()
    {
        ThumbnailGrid g;
        // Two columns of six stills make 3 rows, 30 pixels in a 25-pixel grid, so there is room to
        // scroll.
        sizeFor(g, 2);
        const QString dir = newFolder({"0.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp"});
        g.CreateThumbs(dir);
        QSignalSpy reset(&g, &ThumbnailGrid::gridReset);
        g.vsbSlide->setValue(g.vsbSlide->maximum());
        // Scrolling moves the strip up by the bar's value.
        QCOMPARE(g.picSlide->y(), -g.vsbSlide->maximum());
        QTest::mouseClick(g.img_image[3], Qt::LeftButton);
        QCOMPARE(g.selectedIndex(), 3);
        QVERIFY(g.shpSel->isVisibleTo(&g));
        QCOMPARE(g.shpSel->geometry(), g.img_image[3]->geometry());

        g.CreateThumbs(dir);
        QCOMPARE(g.vsbSlide->value(), 0);
        QCOMPARE(g.picSlide->y(), 0);
        QCOMPARE(g.selectedIndex(), -1);
        QVERIFY(!g.shpSel->isVisibleTo(&g));
        // At least one emission is asked for, so a rebuild may send the signal more than once.
        QVERIFY(reset.count() >= 1);
    }

    void rebuildOrAppendDuringARebuild()
    {
        ThumbnailGrid g;
        sizeFor(g, 3);
        const QString a = newFolder({"0.bmp", "1.bmp", "2.bmp"});
        const QString b = newFolder({"0.bmp"});
        // Another rebuild asked for while one runs comes after it.
        bool once = false;
        // The slot runs inside a rebuild when gridReset comes; std::exchange returns the old flag,
        // so only the first emission starts the nested rebuild, and the nested rebuild's own
        // signal starts nothing.
        auto c = connect(&g, &ThumbnailGrid::gridReset, this, [&] {
            if (!std::exchange(once, true))
                g.CreateThumbs(b);
        });
        g.CreateThumbs(a);
        // The rebuild asked for last, for b, is the one that stands.
        QCOMPARE(g.folder(), b);
        QCOMPARE(names(g), QStringList{"0.bmp"});
        // The first slot is disconnected so it does not fire in the second part.
        disconnect(c);

        // A still appended meanwhile is in the folder already: listed once, nothing stacked.
        once = false;
        connect(&g, &ThumbnailGrid::gridReset, this, [&] {
            if (!std::exchange(once, true)) {
                // These appends come while folder a is being rebuilt, and a already holds 1.bmp
                // and 2.bmp on disk.
                g.appendThumb(QImage(4, 4, QImage::Format_RGB32), QStringLiteral("1.bmp"));
                g.appendThumb(QImage(4, 4, QImage::Format_RGB32), QStringLiteral("2.bmp"));
            }
        });
        g.CreateThumbs(a);
        QCOMPARE(names(g), (QStringList{"0.bmp", "1.bmp", "2.bmp"}));
        // Three labels under the strip show that the appends made no boxes beyond those from the
        // folder.
        QCOMPARE(g.picSlide->findChildren<QLabel *>(QStringLiteral("img_image")).size(), 3);
    }

    void appendAfterTheLast()
    {
        ThumbnailGrid g;
        QLabel count;
        g.countLabel = &count;
        sizeFor(g, 2);
        g.CreateThumbs(newFolder({}));
        QImage pic(8, 8, QImage::Format_RGB32);
        pic.fill(Qt::red);
        // An append onto an empty grid takes the place of its lone empty box, so the count is 1,
        // not 2.
        g.appendThumb(pic, QStringLiteral("0.bmp"));
        QCOMPARE(g.count(), 1);
        QVERIFY(!g.isEmpty());
        QCOMPARE(count.text(), QStringLiteral("1"));
        g.appendThumb(pic, QStringLiteral("1.bmp"));
        g.appendThumb(pic, QStringLiteral("2.bmp"), true);
        QCOMPARE(names(g), (QStringList{"0.bmp", "1.bmp", "2.bmp"}));
        QCOMPARE(count.text(), QStringLiteral("3"));
        QCOMPARE(g.vsbSlide->value(), g.vsbSlide->maximum());
        // Clearing goes back to the empty state, and the count label follows.
        g.clear_image();
        QVERIFY(g.isEmpty());
        QCOMPARE(count.text(), QStringLiteral("0"));
    }

    // The grid's scroll bar is drawn in bands of rows; on screen and grabbed it looks exactly as
    // a scroll bar drawn in one piece, whether disabled, at its top, in the middle or at its end,
    // at heights that are and are not a whole number of bands.
    void scrollBarLooksAsOneDrawnWhole_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("disabled") << 600 << 0 << 0;
        QTest::newRow("top") << 600 << 1200 << 0;
        QTest::newRow("middle, large slider") << 577 << 150 << 75;
        QTest::newRow("end") << 600 << 1200 << 1200;
        QTest::newRow("whole bands") << 450 << 300 << 300;
        QTest::newRow("one band") << 40 << 20 << 20;
    }
    void scrollBarLooksAsOneDrawnWhole()
    {
        QFETCH(int, height);
        QFETCH(int, maximum);
        QFETCH(int, value);
        ThumbnailGrid g;
        g.resize(200, height);
        g.show();   // laid out now, not over the bar set below
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QWidget host;
        QScrollBar plain(Qt::Vertical, &host);
        // Both bars get the same size, range, steps and value, so any difference in the images
        // comes from how they are drawn.
        for (QScrollBar *bar : {g.vsbSlide, &plain}) {
            bar->resize(bar->sizeHint().width(), height);
            bar->setRange(0, maximum);
            bar->setPageStep(height);
            bar->setSingleStep(133);
            bar->setValue(value);
            // A range of 0 leaves the bar disabled, as in the first row.
            bar->setEnabled(maximum > 0);
        }
        // The palette is copied so both bars draw in the same colours.
        plain.setPalette(g.vsbSlide->palette());
        const QImage whole = plain.grab().toImage();
        const QImage banded = g.vsbSlide->grab().toImage();
        QCOMPARE(banded.size(), QSize(plain.width(), height));
        QCOMPARE(banded, whole);
        // The repaint draws the bar now, so the screen grab below shows its present state.
        g.vsbSlide->repaint();
        const QRect bar = g.vsbSlide->geometry();
        const QImage shown = g.screen()->grabWindow(g.winId(), bar.x(), bar.y(), bar.width(), bar.height()).toImage();
        // The screen grab is converted to the widget grab's format, because QImage equality is
        // false across formats.
        QCOMPARE(shown.convertToFormat(whole.format()), whole);
    }

    // Captures lengthen the range and move the slider to the end, and the bar draws only where
    // that changed; going back to the top greys the other arrow. On screen it stays the bar
    // drawn whole, step after step.
    void scrollBarDrawnInPartsStaysWhole()
    {
        ThumbnailGrid g;
        g.resize(200, 600);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QScrollBar *bar = g.vsbSlide;
        QWidget host;
        QScrollBar plain(Qt::Vertical, &host);
        plain.setPalette(bar->palette());
        plain.resize(bar->size());
        const struct {
            int maximum, value;
        } steps[] = {{1200, 1200}, {1333, 1333}, {1466, 1466}, {1466, 0}, {1466, 700}, {100, 100}, {2000, 2000}};
        for (const auto &step : steps) {
            for (QScrollBar *b : {bar, &plain}) {
                b->setPageStep(bar->height());
                b->setSingleStep(133);
                b->setRange(0, step.maximum);
                b->setValue(step.value);
                b->setEnabled(true);
            }
            // Pending paint requests for the grid's window are sent now, so the partial drawing
            // reaches the screen before the grab.
            QCoreApplication::sendPostedEvents(&g, QEvent::UpdateRequest);
            const QRect r = bar->geometry();
            const QImage shown = g.screen()->grabWindow(g.winId(), r.x(), r.y(), r.width(), r.height()).toImage();
            const QImage whole = plain.grab().toImage();
            // The message names the step whose drawing differs.
            QVERIFY2(shown.convertToFormat(whole.format()) == whole,
                     qPrintable(QStringLiteral("maximum %1, value %2").arg(step.maximum).arg(step.value)));
        }
    }

    // A thumbnail holds a picture of its own size, never the full still, whether it was
    // appended from the frame or read from the folder; the still itself comes from its file.
    void thumbnailKeepsASmallPicture()
    {
        ThumbnailGrid g;
        g.resize(400, 400);
        const QString dir = newFolder({});
        QImage frame(1920, 1080, QImage::Format_RGB32);
        frame.fill(Qt::blue);
        // A full-size frame is saved under a still's name, so the grid reads it from the folder
        // while the next line appends the same frame straight from memory.
        QVERIFY(frame.save(dir + QStringLiteral("0.bmp"), "JPEG", 75));
        g.CreateThumbs(dir);
        g.appendThumb(frame, QStringLiteral("1.bmp"));
        QCOMPARE(g.count(), 2);
        for (QLabel *t : std::as_const(g.img_image)) {
            QVERIFY(!t->pixmap().isNull());
            QVERIFY2(t->pixmap().width() <= g.thumbSize().width() && t->pixmap().height() <= g.thumbSize().height(),
                     qPrintable(QStringLiteral("%1x%2").arg(t->pixmap().width()).arg(t->pixmap().height())));
        }
        // stillPicture reads the still from its file, so it has the frame's full 1920 x 1080
        // although the thumbnail is small.
        QCOMPARE(ThumbnailGrid::stillPicture(g.img_image[0]).size(), QSize(1920, 1080));
        // A still smaller than the thumbnail is not enlarged.
        g.appendThumb(QImage(20, 10, QImage::Format_RGB32), QStringLiteral("2.bmp"));
        // A 20 x 10 picture fits inside the thumbnail and keeps its size.
        QCOMPARE(g.img_image.last()->pixmap().size(), QSize(20, 10));
    }

    // The quick reduction keeps a plain colour exact and each side's colour on its side, for
    // the frame formats it reduces itself and for those it leaves to Qt.
    void shrinkForThumbKeepsColours_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("768x576 frame") << QImage::Format_RGB32 << QSize(768, 576) << QSize(149, 131);
        QTest::newRow("1080p frame") << QImage::Format_RGB32 << QSize(1920, 1080) << QSize(149, 131);
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied << QSize(640, 480) << QSize(100, 80);
        QTest::newRow("24-bit, through Qt") << QImage::Format_RGB888 << QSize(640, 480) << QSize(100, 80);
        // 200 x 150 to 149 x 131 is less than half on neither side, and the next row does not
        // shrink at all.
        QTest::newRow("less than twice") << QImage::Format_RGB32 << QSize(200, 150) << QSize(149, 131);
        QTest::newRow("same size") << QImage::Format_RGB32 << QSize(149, 131) << QSize(149, 131);
    }
    void shrinkForThumbKeepsColours()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QImage frame(from, format);
        frame.fill(QColor(200, 40, 90));
        QImage small = shrinkForThumb(frame, to);
        QCOMPARE(small.size(), to);
        // The fill is opaque, so even the premultiplied format must give back the exact colour at
        // the centre.
        QCOMPARE(QColor(small.pixel(to.width() / 2, to.height() / 2)), QColor(200, 40, 90));
        // Left half red, right half blue.
        frame.fill(Qt::blue);
        for (int y = 0; y < from.height(); ++y)
            for (int x = 0; x < from.width() / 2; ++x)
                frame.setPixel(x, y, qRgb(255, 0, 0));
        small = shrinkForThumb(frame, to);
        // The pixels checked are one column in from each side, far from the middle where the two
        // halves meet.
        QCOMPARE(QColor(small.pixel(1, to.height() / 2)), QColor(Qt::red));
        QCOMPARE(QColor(small.pixel(to.width() - 2, to.height() / 2)), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestThumbGrid)
#include "tst_thumbgrid.moc"
