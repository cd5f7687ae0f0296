// One A4 page with six 1920 × 1080 stills printed (into a PDF at 1200 dpi), timed in turn with
// the plain way to the same page on paper: a QPdfWriter of the same page and resolution
// drawing the six stills, already scaled to their printed size at 300 dpi, and the page's
// words in their fonts, at the same places. Then the size of the station's PDF.
#include "common/bench.h"
#include "common/stationfixture.h"
#include "common/stillpictures.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "printing/pagerender.h"
#include "printing/reportprint.h"
#include "records/w_fieldwrite.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QtTest>

// Times the station's own print of one report page against a QPdfWriter page drawn by hand with
// the same stills and words at the same places, then reports how big the station's PDF is.
class BenchPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixFullHdStills()
    {
        ES_BENCH_ONLY();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("page.pdf"));
        // The print writes into this file: its existence is checked after the first print, and its
        // size is read after the last timed run.
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
        registerFontSubstitutions();
        StationFixture st;
        QVERIFY(st.isValid());
        QVERIFY(db_open());
        QVERIFY(db_query(QStringLiteral("select * from zhu")));
        w_fieldwrite::instance();
        AppState &s = appState();
        // Document number 57, with its stills taken from the fixture's 57/image/ folder.
        placeNumber(currentDocument(), QStringLiteral("57"));
        placeStills(currentDocument(), st.path(QStringLiteral("57/image/")));
        const QString scaledDir = st.path(QStringLiteral("scaled/"));
        QDir().mkpath(currentDocument().imageDir());
        QDir().mkpath(scaledDir);
        const QString templ = QStringLiteral("标准图文报告");
        currentDocument().setTemplate(templ);
        s.g_layout_path = st.path(QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini"));
        std::unique_ptr<w_rpt> cur(w_rpt::create(QStringLiteral("rpt_cur")));
        cur->s_loadrpt();
        // This is set before the baseline reads it, because the probe and every raw writer copy
        // the printer's layout and resolution, so both PDFs are at 1200 dpi.
        reportPrinter()->setResolution(1200);
        ini_write(QStringLiteral("zhi"), QStringLiteral("value"), QStringLiteral("0"), st.setIni());
        // The loops below index slots 0 to 5, so slots are added until there are at least six.
        while (cur->stillSlots().size() < 6)
            cur->add_imgbz();

        const QImage still = fullHdStill();
        for (int i = 0; i < 6; ++i) {
            QLabel *slot = cur->stillSlots()[i];
            const QString name = QString::number(i) + QStringLiteral(".bmp");
            QVERIFY(still.save(currentDocument().imageDir() + name, "JPEG", 75));
            slot->show();
            // Each slot is given the name of the JPEG just saved and the still scaled to the
            // slot's own size.
            cur->setSlot(i, name, still.scaled(slot->size()));
        }
        // This first print stays outside the timed pairs, so every timed run of either side starts
        // warm.
        QVERIFY(prints(cur->page()).ok);   // fonts, paper and printer settled
        QVERIFY(QFileInfo::exists(pdf));

        // The baseline's page: the printer's paper and resolution; its stills scaled to their
        // printed size at 300 dpi beforehand, placed as the page places them.
        const QString rawPdf = out.filePath(QStringLiteral("raw.pdf"));
        // Each still's rectangle in device pixels of the PDF page. It is filled once here and
        // reused by every raw run.
        QRectF places[6];
        {
            // The probe only lends its page size. The block closes it before the timed writers
            // reopen the same file.
            QPdfWriter probe(rawPdf);
            probe.setPageLayout(reportPrinter()->pageLayout());
            probe.setResolution(reportPrinter()->resolution());
            for (int i = 0; i < 6; ++i) {
                const QLabel *slot = cur->stillSlots()[i];
                // Slot geometry is in page-scale units, so a slot whose x is half of
                // PageScaleWidth starts at half the writer's width.
                places[i] = QRectF(probe.width() * slot->x() / pagerender::PageScaleWidth,
                                   probe.height() * slot->y() / pagerender::PageScaleHeight,
                                   probe.width() * slot->width() / pagerender::PageScaleWidth,
                                   probe.height() * slot->height() / pagerender::PageScaleHeight);
                // Going by the 300 dpi the file names, k is 300 over 1200, or 0.25, so a place
                // 2000 device pixels wide gets a still 500 pixels wide.
                const double k = pagerender::PictureDpi / probe.resolution();
                const QSize printed(qRound(places[i].width() * k), qRound(places[i].height() * k));
                QVERIFY(still.scaled(printed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .save(scaledDir + QString::number(i) + QStringLiteral(".jpg"), "JPEG", 75));
            }
        }
        // The page's words too, each in its element's font at its place: a PDF carries the
        // glyphs of every font it shows, and finding and embedding them is part of printing
        // any report.
        struct Words {
            QRectF place;
            QString text;
            QFont font;
        };
        QVector<Words> words;
        const ReportPage page = cur->page();
        // This maps a page rectangle through the printer's own size, which the writers share
        // because they copy its layout and resolution.
        auto placeOf = [&](const QRect &r) {
            return QRectF(reportPrinter()->width() * r.x() / pagerender::PageScaleWidth,
                          reportPrinter()->height() * r.y() / pagerender::PageScaleHeight,
                          reportPrinter()->width() * r.width() / pagerender::PageScaleWidth,
                          reportPrinter()->height() * r.height() / pagerender::PageScaleHeight);
        };
        // Only texts that are visible and not empty are kept, from all five of the page's text
        // lists.
        for (const QVector<PageText> *texts : {&page.labels, &page.dans, &page.fieldCaptions, &page.fieldValues,
                                               &page.hintLabels}) {
            for (const PageText &t : *texts)
                if (t.visible && !t.text.isEmpty())
                    words.push_back({placeOf(t.rect), t.text, t.font});
        }
        // A body that is only whitespace is skipped. Otherwise its lines are joined by newlines
        // and drawn in a font built from its name and its size rounded.
        for (const PageBody &b : page.bodies)
            if (b.visible && !b.text.trimmed().isEmpty())
                words.push_back({placeOf(b.rect), b.lines.join(QLatin1Char('\n')),
                                 QFont(b.fontName, qRound(b.fontSize))});
        if (page.footer.visible)
            words.push_back({placeOf(page.footer.rect), page.footer.text.trimmed(), page.footer.font});
        // Without words the raw page would leave out the font lookup and embedding that the
        // station's print pays for.
        QVERIFY(!words.isEmpty());

        // Each run reprints the whole page, from the current page state, into the same PDF.
        auto ours = [&] { return bench::elapsedMs([&] { QVERIFY(prints(cur->page()).ok); }); };
        // The scaled JPEGs are read from disk inside the timed part, so decoding them counts on
        // this side too.
        auto raw = [&] {
            return bench::elapsedMs([&] {
                QPdfWriter writer(rawPdf);
                writer.setPageLayout(reportPrinter()->pageLayout());
                writer.setResolution(reportPrinter()->resolution());
                QPainter painter(&writer);
                for (int i = 0; i < 6; ++i)
                    painter.drawImage(places[i], QImage(scaledDir + QString::number(i) + QStringLiteral(".jpg")));
                for (const Words &w : std::as_const(words)) {
                    painter.setFont(w.font);
                    painter.drawText(w.place, Qt::TextWordWrap, w.text);
                }
                // A failed write shows up here, because end() returns false.
                QVERIFY(painter.end());
            });
        };
        const bench::Pairs p = bench::alternate(bench::kPairs, ours, raw);
        // These sizes are those left by the last run of each side.
        const qint64 oursSize = QFileInfo(pdf).size();
        const qint64 rawSize = QFileInfo(rawPdf).size();
        bench::ratioResult(QStringLiteral("print one A4 page, six 1080p stills"), p, QStringLiteral("print"),
                           QStringLiteral("QPdfWriter of the pre-scaled stills and the words"), 2.0);
        // Passes only when the station's PDF is at most 600 KB. The raw size is shown alongside
        // for comparison.
        bench::result(QStringLiteral("print one A4 page, six 1080p stills (size)"),
                      QStringLiteral("%1 KB").arg(oursSize / 1024.0, 0, 'f', 0),
                      QStringLiteral("QPdfWriter of the pre-scaled stills and the words %1 KB").arg(rawSize / 1024.0, 0, 'f', 0),
                      QStringLiteral("<= 600 KB"), oursSize <= 600 * 1024);
        // The report is destroyed first, then the field writer instance created at the start
        // (deleted by the test itself), and the database is closed last.
        cur.reset();
        delete w_fieldwrite::loaded();
        db_close();
    }
};

QTEST_MAIN(BenchPrint)
#include "bench_print.moc"
