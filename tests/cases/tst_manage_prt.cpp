// The case-list printer: pages of 35 rows in landscape with their labels (read back with
// pdftotext), the preview of 28 rows, list styles saved and loaded, and the rows read afresh
// at every opening.
#include "cases/caselist.h"
#include "cases/w_manage_prt.h"
#include "common/filesizelimit.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "printing/pagerender.h"
#include "printing/pdftools.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QGroupBox>
#include <QSqlQuery>
#include <QtTest>

class TestManagePrt : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QTemporaryDir out;
    QString pdf;

    bool seed(int rows)
    {
        QSqlQuery q(g_db_connection());
        return q.exec(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO zhu (标识号, 报告日期, 姓名, 性别) SELECT i, '2015-03-04 09:00:00', "
                   "'病人' || i, '女' FROM n").arg(rows));
    }
    w_manage_prt *open(const QString &sql = QStringLiteral("select * from zhu  order by [标识号]"))
    {
        appState().g_list_query = sql;
        return w_manage_prt::showList();
    }
    void choose(w_manage_prt *w, int place, const QString &column)
    {
        QComboBox *box = w->cb[place];
        box->setCurrentIndex(box->findText(column));
        Q_EMIT box->activated(box->currentIndex());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        pdf = out.filePath(QStringLiteral("list.pdf"));
        qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
        registerFontSubstitutions();
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        DialogSeam::reset();
    }
    void cleanup()
    {
        delete w_manage_prt::loaded();
        db_close();
        st.reset();
    }

    void printsPagesOf35_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::newRow("empty") << 0 << 1;
        QTest::newRow("35") << 35 << 1;
        QTest::newRow("36") << 36 << 2;
        QTest::newRow("71") << 71 << 3;
    }
    void printsPagesOf35()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        QFETCH(int, rows);
        QFETCH(int, pages);
        QVERIFY(seed(rows));
        w_manage_prt *w = open();
        QCOMPARE(w->cb[0]->currentText(), QStringLiteral("空项目"));
        QCOMPARE(w->cb[0]->findText(QStringLiteral("标识号")), -1);
        QCOMPARE(w->cb[0]->findText(QStringLiteral("报告日期")), -1);
        choose(w, 0, QStringLiteral("姓名"));
        choose(w, 3, QStringLiteral("性别"));
        QCOMPARE(w->c_label[0]->text(), QStringLiteral("姓名"));
        QFile::remove(pdf);
        QVERIFY(w->prints());
        QCOMPARE(DialogSeam::messages().size(), 1);   // where the PDF went
        const QVector<QSizeF> sizes = pdftools::pageSizes(pdf);
        QCOMPARE(sizes.size(), pages);
        QVERIFY(sizes[0].width() > sizes[0].height());   // landscape
        const QVector<pdftools::Word> words = pdftools::words(pdf);
        for (int page = 1; page <= pages; ++page) {
            const QString text = pdftools::pageText(words, page);
            QVERIFY2(text.contains(QStringLiteral("第%1页").arg(page)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("共%1页").arg(pages)));
            QVERIFY(text.contains(QStringLiteral("姓名")));
            QVERIFY(text.contains(QStringLiteral("打印日期")));
            QCOMPARE(text.contains(QStringLiteral("病历报表")), page == 1);
        }
        if (rows == 36) {
            const QString last = pdftools::pageText(words, 2);
            QVERIFY(last.contains(QStringLiteral("病人36")));
            QVERIFY(!last.contains(QStringLiteral("病人35")));
            QVERIFY(pdftools::pageText(words, 1).contains(QStringLiteral("病人35")));
            // The labels grow with the paper (× its width in twips / 10290), the values keep
            // the cell font's 9 points: each printed at its exact size.
            const QPageSize paper(QPageSize::id(sizes[0].transposed(), QPageSize::Point, QPageSize::FuzzyMatch));
            const double scale =
                pagerender::paperWidthTwips(QPageLayout(paper, QPageLayout::Landscape, QMarginsF())) / 10290;
            const auto runs = pdftools::textRuns(pdf);
            const QList<std::pair<QString, double>> expected{{QStringLiteral("病历报表"), 14.25 * scale},
                                                             {QStringLiteral("姓名"), 7.5 * scale},
                                                             {QStringLiteral("打印日期"), 9 * scale},
                                                             {QStringLiteral("病人36"), 9}};
            for (const auto &[text, size] : expected) {
                const pdftools::Word *word = pdftools::findWord(words, text);
                QVERIFY2(word, qPrintable(text));
                const double printed = pdftools::printedSize(runs, *word);
                QVERIFY2(qAbs(printed - size) < 0.005,
                         qPrintable(text + QLatin1Char(' ') + QString::number(printed, 'f', 4)));
            }
        }
    }

    // A full disk cuts the PDF short: the printout is not announced and nothing of it stays.
    void printoutCutShortIsNotAnnounced()
    {
        QVERIFY(seed(71));
        w_manage_prt *w = open();
        choose(w, 0, QStringLiteral("姓名"));
        QFile::remove(pdf);
        {
            const FileSizeLimit room(4000);
            QVERIFY(room.isValid());
            QVERIFY(!w->prints());
        }
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("病历报表打印失败！")});
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".part")));
    }

    // The window is maximised on screens of every size: the list styles and the print and
    // return buttons stay whole at its bottom (打印 and 返回 at its right), below the sheet's
    // frame, which takes the rest of the window. At the design's size everything keeps its
    // design place.
    void contentFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366 x 768 under a title bar") << QSize(1366, 749);
        QTest::newRow("the design") << QSize(twipsToPx(15390), 776);
        QTest::newRow("1920 x 1080 under a title bar") << QSize(1920, 1050);
    }
    void contentFollowsTheWindow()
    {
        QFETCH(QSize, size);
        w_manage_prt *w = open();
        w->showNormal();
        w->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(w->size(), size);
        const QRect client = w->rect();
        for (QWidget *c : std::initializer_list<QWidget *>{w->Frame1, w->Command1, w->Command2, w->Command4, w->Command5}) {
            const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
            QVERIFY2(client.contains(r), qPrintable(c->objectName()));
        }
        QVERIFY(w->pic_box->geometry().bottom() < w->Frame1->geometry().top());
        // The design's margins to the window's right and bottom edges, whatever its size.
        QCOMPARE(size.height() - w->Frame1->geometry().bottom(), 776 - (twipsToPx(10755) + twipsToPx(825) - 1));
        QCOMPARE(size.width() - w->Command2->geometry().right(), twipsToPx(15390) - (twipsToPx(13590) + twipsToPx(1230) - 1));
        QCOMPARE(size.width() - w->pic_box->width(), twipsToPx(15390) - twipsToPx(15270));
        if (size.width() == twipsToPx(15390)) {
            QCOMPARE(w->Frame1->y(), twipsToPx(10755));
            QCOMPARE(w->Command1->pos(), QPoint(twipsToPx(11925), twipsToPx(10845)));
            QCOMPARE(w->pic_box->height(), twipsToPx(10050));
        }
    }

    // Without a stored interface colour the window keeps the design's colours, not black.
    void noInterfaceColourKeepsTheDesignColours()
    {
        appState().g_interface_color.clear();
        w_manage_prt *w = open();
        QCOMPARE(w->palette().color(QPalette::Window), QApplication::palette(w).color(QPalette::Window));
        QCOMPARE(w->Frame1->palette().color(QPalette::Window), QApplication::palette(w->Frame1).color(QPalette::Window));
    }

    // A header GBK cannot hold is said before a file name is asked for, and no style is
    // written; one it holds is saved as typed.
    void headerGbkCannotHold_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("saved");
        QTest::newRow("GBK holds it") << QStringLiteral("三月病历·胃镜") << true;
        QTest::newRow("a character GBK lacks") << QStringLiteral("三月病历\U0001F4CB") << false;
    }
    void headerGbkCannotHold()
    {
        QFETCH(QString, header);
        QFETCH(bool, saved);
        QVERIFY(seed(3));
        w_manage_prt *w = open();
        w->Text1->setText(header);
        const QString file = cases::listStyleFolder() + QStringLiteral("表头.ini");
        DialogSeam::reset();
        DialogSeam::queueText(file);
        w->Command4->click();
        QCOMPARE(QFileInfo::exists(file), saved);
        if (saved) {
            QVERIFY(DialogSeam::messages().isEmpty());
            QCOMPARE(ini_read(QStringLiteral("cb"), QStringLiteral("headtext"), file), header);
        } else {
            QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("表头名称含有无法保存的字符。")});
            QCOMPARE(DialogSeam::asked().size(), 1);
        }
    }

    void stylesAndFreshRows()
    {
        QVERIFY(seed(40));
        w_manage_prt *w = open();
        QCOMPARE(w->query()->rowCount(), 40);
        choose(w, 1, QStringLiteral("姓名"));
        w->Text1->setText(QStringLiteral("三月病历"));
        QCOMPARE(w->c_lb[8]->text(), QStringLiteral("三月病历"));
        QCOMPARE(w->c_lb[8]->x(), (1292 - w->c_lb[8]->width()) / 2);

        // Saved under a name without ".ini", and under one ending in ".INI".
        const QString dir = cases::listStyleFolder();
        DialogSeam::queueText(dir + QStringLiteral("常用"));
        w->Command4->click();
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("常用.ini")));
        QCOMPARE(ini_read(QStringLiteral("cb"), QStringLiteral("id1"), dir + QStringLiteral("常用.ini")), QStringLiteral("姓名"));
        QCOMPARE(ini_read(QStringLiteral("cb"), QStringLiteral("headtext"), dir + QStringLiteral("常用.ini")), QStringLiteral("三月病历"));
        DialogSeam::queueText(dir + QStringLiteral("B.INI"));
        w->Command4->click();
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("B.INI")));
        // An existing name asks first; No keeps the file as it was.
        choose(w, 1, QStringLiteral("性别"));
        DialogSeam::reset();
        DialogSeam::queueText(dir + QStringLiteral("常用"));
        DialogSeam::queueAnswer(ID_NO);
        w->Command4->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("此文件名已经存在，是否替换？  ")});
        QCOMPARE(ini_read(QStringLiteral("cb"), QStringLiteral("id1"), dir + QStringLiteral("常用.ini")), QStringLiteral("姓名"));
        QCOMPARE(w->File1->count(), 2);

        // Loading a style sets its places and title.
        w->s_loadstyle(dir + QStringLiteral("常用.ini"));
        QCOMPARE(w->cb[1]->currentText(), QStringLiteral("姓名"));
        QCOMPARE(w->c_label[1]->text(), QStringLiteral("姓名"));

        // Opening again reads the rows afresh and keeps the places.
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("delete from zhu where 标识号 > 30")));
        QCOMPARE(open(), w);
        QCOMPARE(w->query()->rowCount(), 30);
        QCOMPARE(w->cb[1]->currentText(), QStringLiteral("姓名"));

        // Deleting the selected style.
        w->File1->setCurrentRow(0);
        const QString first = w->File1->item(0)->text();
        w->Command5->click();
        QVERIFY(!QFileInfo::exists(dir + first));
        QCOMPARE(w->File1->count(), 1);

        // A refused list query leaves only the empty place to choose.
        delete w;
        w = open(QStringLiteral("select * from zhu  order by "));
        QCOMPARE(w->cb[0]->count(), 1);
    }
};

QTEST_MAIN(TestManagePrt)
#include "tst_manage_prt.moc"
