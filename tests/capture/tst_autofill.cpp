// Auto-fill of the report's picture slots by captures and imports: the slot of the same
// index when it is shown and empty, and the growing row of a standard template.
#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "capture/w_videowdm.h"
#include "common/stationfixture.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QtTest>
#include <memory>

namespace {

// The WDM window whose frame grab runs a step of the test while the capture is under way.
class GrabbingWindow : public w_videowdm {
public:
    std::function<void()> duringGrab;
    void cap_get() override
    {
        w_videowdm::cap_get();
        if (duringGrab)
            duringGrab();
    }
};

// The first entry of a JPEG's first quantisation table: the encoder's quality scales it (16 at
// quality 50, 8 at 75); -1 when the file holds no table.
int firstQuantiser(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.readAll();
    const qsizetype at = b.indexOf(QByteArray("\xFF\xDB", 2));
    return at < 0 || at + 5 >= b.size() ? -1 : int(uchar(b[at + 5]));
}

} // namespace

class TestAutoFill : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    w_rpt *m_rpt = nullptr;
    CaptureWindow *m_cw = nullptr;

    QStringList slotTags(const w_rpt *report = nullptr) const
    {
        const w_rpt *r = report ? report : m_rpt;
        QStringList tags;
        for (int i = 0; i < r->slotCount(); ++i)
            tags << r->slotFile(i);
        return tags;
    }

    // The current report on 内镜报告 and examination 2 opened beside it on the same template,
    // the opened one in front.
    std::unique_ptr<w_rpt> openExaminationTwo()
    {
        ExamDocument &opened = openedDocument();
        loadTemplate(QStringLiteral("内镜报告"));
        opened.place(QStringLiteral("2"), currentDocument().monthDir(), m_station->path(QStringLiteral("2026-12/2/")));
        QDir().mkpath(opened.imageDir());
        opened.setTemplate(QStringLiteral("内镜报告"));
        reportInFront().setOpened(true);
        std::unique_ptr<w_rpt> open(w_rpt::create(QStringLiteral("rpt_open")));
        open->s_loadrpt();
        return open;
    }

    void loadTemplate(const QString &name)
    {
        currentDocument().setTemplate(name);
        appState().g_layout_path = m_station->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini"));
        m_rpt->s_loadrpt();
        w_imglist::instance()->grid->CreateThumbs(currentDocument().imageDir());
    }

private Q_SLOTS:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        QVERIFY(m_station->isValid());
        QVERIFY(db_open());
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), setIniPath());
        m_rpt = w_rpt::create(QStringLiteral("rpt_cur"));
        placeStills(currentDocument(), m_station->path(QStringLiteral("2026-12/1/image/")));
        QVERIFY(QDir().mkpath(currentDocument().imageDir()));
        reportInFront().setOpened(false);
        appState().g_auto_add_images = true;
        appState().g_video_interface = QStringLiteral("wdm");
        m_cw = createCaptureWindow(QStringLiteral("wdm"));
        stationWindows().g_capture_window = m_cw;
        m_cw->form_load();
        DialogSeam::reset();
    }
    void cleanup()
    {
        delete m_cw;
        delete m_rpt;
        m_station.reset();
    }

    void standardRowGrowsToFour()
    {
        loadTemplate(QStringLiteral("标准图文报告"));
        QCOMPARE(m_rpt->stillSlots().size(), 1);
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_cw->cap_image());
        QCOMPARE(slotTags(), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("1.bmp"), QStringLiteral("2.bmp"),
                                          QStringLiteral("3.bmp")}));
        QVERIFY(!m_rpt->stillSlots()[3]->pixmap().isNull());
    }

    void slotOfSameIndexOnly()
    {
        loadTemplate(QStringLiteral("内镜报告"));
        QCOMPARE(m_rpt->stillSlots().size(), 4);
        m_rpt->stillSlots()[2]->hide();
        for (int i = 0; i < 5; ++i)
            QVERIFY(m_cw->cap_image());
        QCOMPARE(slotTags(), (QStringList{QStringLiteral("0.bmp"), QStringLiteral("1.bmp"), QString(),
                                          QStringLiteral("3.bmp")}));
        QCOMPARE(m_rpt->stillSlots().size(), 4);
    }

    void filledSlotIsKept()
    {
        // The operator has dragged the first still into the third slot: the capture of the
        // same index leaves it there and the others fill around it.
        loadTemplate(QStringLiteral("内镜报告"));
        appState().g_auto_add_images = false;
        QVERIFY(m_cw->cap_image());
        appState().g_auto_add_images = true;
        QImage dragged(30, 20, QImage::Format_RGB32);
        dragged.fill(Qt::blue);
        m_rpt->setSlot(2, QStringLiteral("0.bmp"), dragged);
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_cw->cap_image());
        QCOMPARE(slotTags(), (QStringList{QString(), QStringLiteral("1.bmp"), QStringLiteral("0.bmp"),
                                          QStringLiteral("3.bmp")}));
        QCOMPARE(m_rpt->stillSlots()[2]->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    void importFillsTheSlotButNeverGrowsTheRow()
    {
        loadTemplate(QStringLiteral("标准图文报告"));
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        m_cw->pic_cap->setPicture(img);
        QVERIFY(m_cw->scan_image());
        QVERIFY(m_cw->scan_image());
        QCOMPARE(slotTags(), QStringList{QStringLiteral("0.bmp")});
    }

    void openedExaminationIsNotFilledByImports()
    {
        ExamDocument &cur = currentDocument();
        loadTemplate(QStringLiteral("内镜报告"));
        reportInFront().setOpened(true);
        placeStills(openedDocument(), cur.imageDir());
        openedDocument().setTemplate(QStringLiteral("内镜报告"));
        std::unique_ptr<w_rpt> open(w_rpt::create(QStringLiteral("rpt_open")));
        open->s_loadrpt();
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        m_cw->pic_cap->setPicture(img);
        QVERIFY(m_cw->scan_image());
        QCOMPARE(slotTags(open.get()), (QStringList{QString(), QString(), QString(), QString()}));
        QVERIFY(!cur.modified());
        // A capture fills it, and sets the opened examination's captured flag.
        QVERIFY(m_cw->cap_image());
        QCOMPARE(slotTags(open.get()).value(1), QStringLiteral("1.bmp"));
        QCOMPARE(slotTags(), (QStringList{QString(), QString(), QString(), QString()}));
        QCOMPARE(openedDocument().captured(), QStringLiteral("是"));
        QVERIFY(!cur.modified());
    }

    // A still captured, imported or grabbed from a clip goes into the examination in front, at
    // the quality of its kind (an import into an opened examination at 50, as it always was), and
    // marks the current examination modified, never an opened one.
    void stillIntoTheExaminationInFront_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inOpened");
        QTest::addColumn<int>("quality");
        QTest::newRow("capture, current") << "capture" << false << 75;
        QTest::newRow("capture, opened") << "capture" << true << 75;
        QTest::newRow("import, current") << "import" << false << 75;
        QTest::newRow("import, opened") << "import" << true << 50;
        QTest::newRow("frame of a clip, current") << "clip" << false << 75;
        QTest::newRow("frame of a clip, opened") << "clip" << true << 75;
    }
    void stillIntoTheExaminationInFront()
    {
        QFETCH(QString, how);
        QFETCH(bool, inOpened);
        QFETCH(int, quality);
        ExamDocument &cur = currentDocument();
        ExamDocument &opened = openedDocument();
        std::unique_ptr<w_rpt> open = openExaminationTwo();
        cur.setModified(false);
        opened.setModified(false);
        reportInFront().setOpened(inOpened);
        ExamDocument &exam = inOpened ? opened : cur;
        ExamDocument &other = inOpened ? cur : opened;
        w_imglist::instance()->grid->CreateThumbs(exam.imageDir());

        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
        bool stored = false;
        if (how == QLatin1String("capture")) {
            stored = m_cw->cap_image();
        } else if (how == QLatin1String("import")) {
            m_cw->pic_cap->setPicture(picture);
            stored = m_cw->scan_image();
        } else {
            stored = CaptureWindow::storeClipFrame(picture, picture.rect());
        }
        QVERIFY(stored);
        QCOMPARE(QDir(exam.imageDir()).entryList(QDir::Files), QStringList{QStringLiteral("0.bmp")});
        QCOMPARE(QDir(other.imageDir()).entryList(QDir::Files), QStringList());
        QCOMPARE(firstQuantiser(exam.imageDir() + QStringLiteral("0.bmp")), quality == 50 ? 16 : 8);
        QCOMPARE(cur.modified(), !inOpened);
        QVERIFY(!opened.modified());
    }

    // The other report comes to the front while the frame is grabbed: the still, its slot and
    // the flags all go to the examination that was in front when the capture began.
    void captureKeepsTheExaminationOfThePress_data()
    {
        QTest::addColumn<bool>("openedAtPress");
        QTest::newRow("current at the press") << false;
        QTest::newRow("opened at the press") << true;
    }
    void captureKeepsTheExaminationOfThePress()
    {
        QFETCH(bool, openedAtPress);
        ExamDocument &cur = currentDocument();
        ExamDocument &opened = openedDocument();
        std::unique_ptr<w_rpt> open = openExaminationTwo();
        for (ExamDocument *doc : {&cur, &opened}) {
            doc->setFlags(QStringLiteral("否"), QStringLiteral("否"));
            doc->setModified(false);
        }
        ExamDocument &atPress = openedAtPress ? opened : cur;
        ExamDocument &other = openedAtPress ? cur : opened;
        reportInFront().setOpened(openedAtPress);
        w_imglist::instance()->grid->CreateThumbs(atPress.imageDir());

        delete m_cw;
        auto *cw = new GrabbingWindow;
        m_cw = cw;
        stationWindows().g_capture_window = cw;
        cw->form_load();
        cw->duringGrab = [openedAtPress] { reportInFront().setOpened(!openedAtPress); };
        QVERIFY(cw->cap_image());
        QCOMPARE(reportInFront().opened(), !openedAtPress);

        QCOMPARE(QDir(atPress.imageDir()).entryList(QDir::Files), QStringList{QStringLiteral("0.bmp")});
        QCOMPARE(QDir(other.imageDir()).entryList(QDir::Files), QStringList());
        QCOMPARE(slotTags(openedAtPress ? open.get() : m_rpt).value(0), QStringLiteral("0.bmp"));
        QCOMPARE(slotTags(openedAtPress ? m_rpt : open.get()), (QStringList{QString(), QString(), QString(), QString()}));
        QCOMPARE(atPress.captured(), QStringLiteral("是"));
        QCOMPARE(other.captured(), QStringLiteral("否"));
        // A capture marks the current examination modified, never the opened one.
        QCOMPARE(cur.modified(), !openedAtPress);
        QVERIFY(!opened.modified());
    }
};

QTEST_MAIN(TestAutoFill)
#include "tst_autofill.moc"
