// One A4 page with six 1920 × 1080 stills printed (into a PDF at 1200 dpi), beside the same
// page drawn from stills scaled beforehand to their printed size at 300 dpi: time and size.
#include "common/bench.h"
#include "common/stationfixture.h"
#include "common/stillpictures.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "printing/reportprint.h"
#include "records/w_fieldwrite.h"
#include "model/reportlayout.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QPrinter>
#include <QtTest>

class BenchPrint : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sixFullHdStills()
    {
        ES_BENCH_ONLY();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("page.pdf"));
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
        registerFontSubstitutions();
        StationFixture st;
        QVERIFY(st.isValid());
        QVERIFY(db_open());
        QVERIFY(db_query(QStringLiteral("select * from zhu")));
        w_fieldwrite::instance();
        AppState &s = appState();
        s.g_cur_exam_id = QStringLiteral("57");
        s.g_cur_image_dir = st.path(QStringLiteral("img/"));
        const QString scaledDir = st.path(QStringLiteral("scaled/"));
        QDir().mkpath(s.g_cur_image_dir);
        QDir().mkpath(scaledDir);
        const QString templ = QStringLiteral("标准图文报告");
        s.g_cur_template = templ;
        s.g_layout_path = st.path(QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini"));
        std::unique_ptr<w_rpt> cur(w_rpt::create(QStringLiteral("rpt_cur")));
        cur->s_loadrpt();
        reportPrinter()->setResolution(1200);
        ini_write(QStringLiteral("zhi"), QStringLiteral("value"), QStringLiteral("0"), st.setIni());
        while (cur->c_image.size() < 6)
            cur->add_imgbz();

        const QImage still = fullHdStill();
        const QSizeF paper = reportPrinter()->pageLayout().paintRect(QPageLayout::Inch).size();
        for (int i = 0; i < 6; ++i) {
            QLabel *slot = cur->c_image[i];
            const QString name = QString::number(i) + QStringLiteral(".bmp");
            QVERIFY(still.save(s.g_cur_image_dir + name, "JPEG", 75));
            // The baseline's still: scaled to its printed size at 300 dpi beforehand.
            const QSize printed(qRound(slot->width() / 753.0 * paper.width() * 300),
                                qRound(slot->height() / 1097.0 * paper.height() * 300));
            QVERIFY(still.scaled(printed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .save(scaledDir + name, "JPEG", 75));
            slot->show();
            slot->setPixmap(QPixmap::fromImage(still.scaled(slot->size())));
            setCtlTag(slot, name);
        }

        prints(cur.get());   // fonts and the printer warmed up for both
        const double ours = bench::medianMs(7, [&] { prints(cur.get()); });
        const qint64 oursSize = QFileInfo(pdf).size();
        s.g_cur_image_dir = scaledDir;
        const double raw = bench::medianMs(7, [&] { prints(cur.get()); });
        const qint64 rawSize = QFileInfo(pdf).size();
        bench::result(QStringLiteral("print one A4 page, six 1080p stills (time)"), QStringLiteral("%1 ms").arg(ours, 0, 'f', 1),
                      QStringLiteral("pre-scaled stills %1 ms (ratio %2)").arg(raw, 0, 'f', 1).arg(ours / raw, 0, 'f', 2),
                      QStringLiteral("< 60 ms"), ours < 60);
        bench::result(QStringLiteral("print one A4 page, six 1080p stills (size)"),
                      QStringLiteral("%1 KB").arg(oursSize / 1024.0, 0, 'f', 0),
                      QStringLiteral("pre-scaled stills %1 KB").arg(rawSize / 1024.0, 0, 'f', 0), QStringLiteral("< 600 KB"),
                      oursSize < 600 * 1024);
        cur.reset();
        delete w_fieldwrite::loaded();
        db_close();
    }
};

QTEST_MAIN(BenchPrint)
#include "bench_print.moc"
