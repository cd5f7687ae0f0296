// The quick-search pane on a started station: its lists in examination order, filters, the
// exact search with hostile values, stepping, the refresh after a save, the barcode of a
// printed report read back and scanned, and the batch print that marks what printed.
#include "cases/quicksearch.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/querycount.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/rtf/richtextbox.h"
#include "model/code39.h"
#include "model/reportinfront.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/shell.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using reportdocs::docHooks;

class TestKuaisu : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    QTemporaryDir out;

    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }
    w_kuaisu *pane() const { return w_kuaisu::loaded(); }
    // The pane shown, so that its list is read (a hidden pane reads none).
    w_kuaisu *shownPane() const
    {
        mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
        return pane();
    }

    // Saves the current examination under a name; returns its number. startNext: new_bg after.
    QString saveExam(const QString &name, bool startNext = true)
    {
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), name);
        current()->body(0)->setText(name + QStringLiteral("的所见"));
        const QString id = currentDocument().id();
        mdi->save_bg();
        if (startNext)
            mdi->new_bg();
        DialogSeam::reset();
        return id;
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(g_db_connection());
        return q.exec(sql);
    }
    QStringList listedIds() const
    {
        QStringList ids;
        PagedQueryModel *m = pane()->query();
        const int col = m->fieldIndex(QStringLiteral("标识号"));
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->rowValues(r).value(col).toString();
        return ids;
    }
    void pressEnter(QLineEdit *box, const QString &text)
    {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        qputenv("ES_PRINT_PDF", QFile::encodeName(out.filePath(QStringLiteral("r.pdf"))));
    }
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        QVERIFY(pane());
        DialogSeam::reset();
        docHooks().createThumbs = [](const QString &) {};
        docHooks().clearImages = [] {};
        docHooks().printReport = [](const ReportPage &) { return PrintOutcome{true, {}, {}}; };
        docHooks().networkReport = [](const ReportPage &, const ExamDocument &) {};
    }
    void cleanup()
    {
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    void queryPieces_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("sql");
        const QString head = QStringLiteral("select * from zhu where ");
        QTest::newRow("integer") << "标识号" << " 125 " << head + "[标识号] = 125";
        QTest::newRow("integer, injected") << "标识号" << "1 or 1=1" << QString();
        QTest::newRow("integer, decimal") << "标识号" << "12.5" << QString();
        QTest::newRow("text") << "姓名" << "王五" << head + "[姓名] = '王五'";
        QTest::newRow("text, quote") << "姓名" << "x' or '1'='1" << head + "[姓名] = 'x'' or ''1''=''1'";
        QTest::newRow("real is text") << "费用" << "12" << head + "[费用] = '12'";
        QTest::newRow("unknown column") << "姓名 or 1=1 --" << "x" << QString();
    }
    void queryPieces()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, sql);
        QCOMPARE(cases::quickValueSql(column, value, db_table_columns(QStringLiteral("zhu"), g_db_connection())), sql);
    }

    void scansAndSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("up");
        QTest::addColumn<qint64>("scanned");   // -1: nothing
        QTest::addColumn<qint64>("stepped");   // -1: nothing
        QTest::newRow("barcode") << "2512125" << true << qint64(125) << qint64(2512124);
        QTest::newRow("date part not read") << "9999123" << true << qint64(123) << qint64(9999122);
        QTest::newRow("short") << "2512" << false << qint64(-1) << qint64(2513);
        QTest::newRow("letters") << "2512abc" << true << qint64(-1) << qint64(2511);
        QTest::newRow("leading number") << "7kg" << false << qint64(-1) << qint64(8);
        QTest::newRow("zero") << "0" << true << qint64(-1) << qint64(-1);
        QTest::newRow("empty") << "" << false << qint64(-1) << qint64(-1);
        QTest::newRow("decimal") << "12.9" << false << qint64(-1) << qint64(13);
    }
    void scansAndSteps()
    {
        QFETCH(QString, text);
        QFETCH(bool, up);
        QFETCH(qint64, scanned);
        QFETCH(qint64, stepped);
        QCOMPARE(cases::scannedExamNumber(text).value_or(-1), scanned);
        QCOMPARE(cases::steppedValue(text, up).value_or(-1), stepped);
    }

    void listsSearchesAndSteps()
    {
        w_kuaisu *k = shownPane();
        const QString a = saveExam(QStringLiteral("李四"));
        const QString b = saveExam(QStringLiteral("王五"));
        const QString c = saveExam(QStringLiteral("赵六"));
        // Read on 全部 when first shown, refreshed by every save, in ascending number.
        QCOMPARE(k->cb_mrbl->currentText(), QStringLiteral("全部"));
        QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 3 例"));
        QCOMPARE(listedIds(), (QStringList{a, b, c}));
        QCOMPARE(k->dgd_currday->currentIndex().row(), 0);
        QCOMPARE(k->Kuai_id, a);
        QCOMPARE(k->ls_rpt->count(), 1);
        QCOMPARE(k->cb_name->currentText(), QStringLiteral("姓名"));
        QCOMPARE(k->cb_name->findText(QStringLiteral("标识号")), -1);

        // Fixed filters.
        QVERIFY(exec(QStringLiteral("update zhu set 打印='是' where 标识号=") + b));
        k->ExBtn3->click();
        QCOMPARE(listedIds(), (QStringList{a, c}));
        k->ExBtn5->click();
        QCOMPARE(listedIds().size(), 3);

        // Hostile values change nothing: no row matches, nothing opens, nothing is lost.
        for (const QString &v : {QStringLiteral("x' or '1'='1"), QStringLiteral("1 or 1=1"), QStringLiteral("'; drop table zhu; --")}) {
            DialogSeam::reset();
            pressEnter(k->txt_value, v);
            QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("未找到相关病历，请检查查询条件！")});
            QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 0 例"));
            QVERIFY(!reportInFront().opened());
        }
        QVERIFY(exec(QStringLiteral("select count(*) from zhu")));

        // The exact search opens its first match.
        DialogSeam::reset();
        pressEnter(k->txt_value, QStringLiteral("王五"));
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().id(), b);
        // The opened page, not the pane, has the keyboard after the opening.
        QVERIFY(activeReport()->editor()->tabStops().contains(QApplication::focusWidget()));

        // Stepping through a list of three opens each neighbour; at the ends nothing moves.
        k->ExBtn5->click();
        k->cmd_down->click();
        QCOMPARE(openedDocument().id(), b);
        k->cmd_down->click();
        QCOMPARE(openedDocument().id(), c);
        k->cmd_up->click();
        k->cmd_up->click();
        QCOMPARE(openedDocument().id(), a);

        // The field choice is kept at once.
        k->cb_name->setCurrentIndex(k->cb_name->findText(QStringLiteral("性别")));
        QCOMPARE(ini_read(QStringLiteral("s_qt"), QStringLiteral("value"), setIniPath()), QStringLiteral("性别"));

        // refkuai keeps the row position; the new row is listed.
        k->dgd_currday->setCurrentIndex(k->query()->index(1, 0));
        mdi->closeopen();
        saveExam(QStringLiteral("钱七"));
        QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 4 例"));
        QCOMPARE(k->dgd_currday->currentIndex().row(), 1);

        // The current examination is not opened a second time.
        const QString cur = saveExam(QStringLiteral("孙八"), false);
        DialogSeam::reset();
        k->cb_name->setCurrentIndex(k->cb_name->findText(QStringLiteral("姓名")));
        pressEnter(k->txt_value, QStringLiteral("孙八"));
        QCOMPARE(k->Kuai_id, cur);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("该报告为当前报告，已经是编辑状态！")});
        QVERIFY(!reportInFront().opened());
    }

    void barcodeOfAPrintedReportOpensIt()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        if (!pdftools::haveDecoder())
            QSKIP("zxing-cpp is not installed");
        w_kuaisu *k = shownPane();
        k->setBarcodeShown(true);
        QVERIFY(barcodeOptionOn());
        saveExam(QStringLiteral("李四"));
        const QString id = saveExam(QStringLiteral("王五"), false);
        const QString pdf = out.filePath(QStringLiteral("r.pdf"));
        QFile::remove(pdf);
        reportPrinter()->setResolution(300);
        prints(current()->page());
        QVERIFY(QFileInfo::exists(pdf));
        const QString scanned = pdftools::decodeCode39(pdftools::raster(pdf, 1, 300, 40));
        QCOMPARE(scanned, reportBarcodeText(QDate::currentDate(), id));
        mdi->new_bg();
        DialogSeam::reset();

        // Nonsense opens nothing; the printed code opens its examination.
        k->bt_tm->click();
        pressEnter(k->txt_tm, QStringLiteral("25"));
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("未找到相关病历，请检查查询条件！")});
        QVERIFY(!reportInFront().opened());
        pressEnter(k->txt_tm, scanned);
        QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 1 例"));
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().id(), id);

        // The switch off: no barcode on the next printout.
        k->setBarcodeShown(false);
        QVERIFY(!barcodeOptionOn());
    }

    void batchPrintMarksWhatPrinted()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        const QString a = saveExam(QStringLiteral("李四"));
        const QString b = saveExam(QStringLiteral("王五"));
        const QString c = saveExam(QStringLiteral("赵六"));
        QVERIFY(exec(QStringLiteral("update zhu set 打印='否'")));
        w_kuaisu *k = shownPane();
        k->ExBtn5->click();
        // b's saved report is gone: it prints nothing and stays unprinted.
        k->dgd_currday->setCurrentIndex(k->query()->index(1, 0));
        QCOMPARE(k->Kuai_id, b);
        QVERIFY(QFile::remove(k->Kuai_id_path + k->ls_rpt->item(0)->text() + QStringLiteral("_report.ini")));
        DialogSeam::queueAnswer(ID_NO);
        k->ExBtn2->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        k->ExBtn2->click();
        QCOMPARE(DialogSeam::messages().size(), 2);
        QVERIFY2(DialogSeam::messages()[1].contains(QStringLiteral("已打印 2 例")), qPrintable(DialogSeam::messages()[1]));
        QVERIFY(DialogSeam::messages()[1].contains(b));
        QVERIFY(!reportInFront().opened());
        Recordset rs;
        QVERIFY(rs.open(QStringLiteral("select 标识号, 打印 from zhu order by 标识号"), g_db_connection()));
        QStringList marks;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            marks << rs.text(QStringLiteral("打印"));
        QCOMPARE(marks, (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("是")}));
        Q_UNUSED(a)
        Q_UNUSED(c)
    }

    // A list nobody sees is not read after a save or a new examination: it is read once when it
    // shows again, with the rows saved meanwhile. A shown pane is read at once.
    void refreshesOnlyWhileShown_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("hidden by 病历速查") << false;
        QTest::newRow("main window minimised") << true;
    }
    void refreshesOnlyWhileShown()
    {
        QFETCH(bool, minimise);
        w_kuaisu *k = shownPane();
        QVERIFY(k->isVisible());
        // The queries of zhu the refresh after each save and new examination makes.
        QueryCount reads(g_db_connection(), "zhu");
        QVERIFY(reads.isValid());
        int refreshReads = 0;
        reads.countIn(docHooks().refreshQuickSearch, &refreshReads);
        const QString a = saveExam(QStringLiteral("李四"));
        QCOMPARE(listedIds(), QStringList{a});
        const int shownReads = refreshReads;
        QVERIFY(shownReads > 0);

        auto hide = [&] {
            if (minimise)
                mdi->setWindowState(Qt::WindowMinimized);
            else
                mdi->cmd_kuai->click();
        };
        auto show = [&] {
            if (minimise)
                mdi->setWindowState(Qt::WindowNoState);
            else
                mdi->cmd_kuai->click();
        };
        hide();
        QTRY_VERIFY(minimise ? mdi->isMinimized() : !k->isVisible());
        refreshReads = 0;
        const QString b = saveExam(QStringLiteral("王五"));
        const QString c = saveExam(QStringLiteral("赵六"));
        QCOMPARE(refreshReads, 0);
        QCOMPARE(listedIds(), QStringList{a});

        reads.take();
        show();
        QTRY_VERIFY(k->isVisible() && !mdi->isMinimized());
        QCOMPARE(listedIds(), (QStringList{a, b, c}));
        QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 3 例"));
        // Once, however many saves it missed.
        const int onShow = reads.take();
        QVERIFY2(onShow > 0 && onShow <= shownReads, qPrintable(QStringLiteral("%1 reads").arg(onShow)));
        QCoreApplication::processEvents();
        QCOMPARE(reads.take(), 0);

        // Shown again, it follows each save at once.
        const QString d = saveExam(QStringLiteral("钱七"));
        QCOMPARE(listedIds(), (QStringList{a, b, c, d}));
        QVERIFY(refreshReads > 0);
    }

    // An examination deleted in 病历管理 is gone from the pane too: it is no longer there to be
    // opened from its folder and saved with no row.
    void browserDeleteLeavesThePane()
    {
        appState().g_right_delete = true;
        w_kuaisu *k = shownPane();
        const QString a = saveExam(QStringLiteral("李四"));
        const QString b = saveExam(QStringLiteral("王五"));
        const QString c = saveExam(QStringLiteral("赵六"));
        QCOMPARE(listedIds(), (QStringList{a, b, c}));
        w_manage *m = w_manage::instance();
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
        m->exbt_showall->click();
        PagedQueryModel *list = m->query();
        const int idColumn = list->fieldIndex(QStringLiteral("标识号"));
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->rowValues(r).value(idColumn).toString() == b)
                m->dgd_currday->setCurrentIndex(list->index(r, 0));
        DialogSeam::reset();
        m->exbt_del->click();
        QCOMPARE(DialogSeam::messages().size(), 1);   // the question alone
        m->exbt_exit->click();
        QCOMPARE(listedIds(), (QStringList{a, c}));
        QCOMPARE(k->lb_ren->text(), QStringLiteral("共有 2 例"));
    }

    void shownAndHiddenByTheButton()
    {
        const bool shown = mdi->dock->isShown(QStringLiteral("w_kuaisu"));
        QVERIFY(!shown);   // [kuaisubl] is not "yes" in a new station
        QVERIFY(!pane()->query());   // a hidden pane has read no list
        mdi->cmd_kuai->click();
        QVERIFY(mdi->dock->isShown(QStringLiteral("w_kuaisu")));
        QVERIFY(pane()->query() && pane()->query()->isOpen());
        // A report field's value goes into the value box while the pane is shown.
        pane()->cb_name->setCurrentIndex(pane()->cb_name->findText(QStringLiteral("姓名")));
        pane()->takeFieldValue(QStringLiteral("姓名"), QStringLiteral("李四"));
        QCOMPARE(pane()->txt_value->text(), QStringLiteral("李四"));
        mdi->cmd_kuai->click();
        QVERIFY(!mdi->dock->isShown(QStringLiteral("w_kuaisu")));
    }
};

QTEST_MAIN(TestKuaisu)
#include "tst_kuaisu.moc"
