// Leaving the station by 退出 and by the close box: the questions about the current and the
// opened examination, what each answer keeps, the examination folder of a declined
// examination emptied, and the daily copy of the database.
#include "cases/openexam.h"
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/backup/quit.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/clicklabel.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/imagestore.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"
#include "cases/w_kuaisu.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>

namespace {
const QString kFindings = QStringLiteral("检查所见");
const QString kSaveNew = QStringLiteral("报告尚未保存,是否保存?");
const QString kSaveChanged = QStringLiteral("报告已做过修改,是否保存?");
const QString kConfirm = QStringLiteral("确认是否退出？\r\r退出系统，请点击 【是】");

// A question as asked about an examination: its patient named above it.
QString about(const ExamDocument &exam, const QString &question)
{
    return reportdocs::examNamed(exam) + QStringLiteral("\n") + question;
}

RichTextBox *body(w_rpt *r, const QString &name)
{
    for (RichTextBox *b : r->bodies())
        if (b->toolTip() == name && !b->isHidden())
            return b;
    return nullptr;
}

// The database as SQL text, read by the sqlite3 program.
QString dump(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".dump")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

class TestQuit : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;
    int ended = 0;

    void start()
    {
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        bar = w_pkvkey::existing();
        QVERIFY(mdi && bar);
        DialogSeam::reset();
    }
    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }
    QString counter() const { return ini_read(QStringLiteral("标识号"), QStringLiteral("当前"), setIniPath()); }
    int rows() const
    {
        Recordset rs;
        return rs.open(QStringLiteral("select 标识号 from zhu"), g_db_connection()) ? rs.recordCount() : -1;
    }
    QStringList currentStills() const { return ImageStore(currentDocument().imageDir()).stills(); }
    void capture(int n)
    {
        const int before = int(currentStills().size());
        for (int i = 0; i < n; ++i)
            bar->pkv_cj->click();
        QTRY_COMPARE(int(currentStills().size()), before + n);
    }
    void quit(std::initializer_list<int> answers)
    {
        DialogSeam::reset();
        for (int a : answers)
            DialogSeam::queueAnswer(a);
        bar->exbt_exit->click();
    }
    reportdocs::StoredRow storedRow(const QString &id) const { return storedExamRow(id); }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), st->setIni());
        ended = 0;
        backup::quitHooks() = backup::QuitHooks();
        backup::quitHooks().endProcess = [this] { ++ended; };
        backup::quitHooks().today = [] { return QDate(2026, 12, 5); };
        start();
    }
    void cleanup()
    {
        unloadStation();
        backup::quitHooks() = backup::QuitHooks();
        st.reset();
    }

    // Stills of an examination declined at the quit stay in the folder of the number that the
    // next examination takes, and would show up on the next patient's report.
    void declinedStillsNeverReachTheNextPatient()
    {
        ExamDocument &cur = currentDocument();
        const QString id = cur.id();
        const QString imageDir = cur.imageDir();
        capture(3);
        quit({ID_NO, ID_YES});
        QCOMPARE(DialogSeam::messages(), (QStringList{about(currentDocument(), kSaveNew), kConfirm}));
        QCOMPARE(ended, 1);
        QVERIFY(ImageStore(imageDir).stills().isEmpty());
        QCOMPARE(counter(), id);
        QCOMPARE(rows(), 0);

        unloadStation();
        start();
        QCOMPARE(cur.id(), id);
        QVERIFY(currentStills().isEmpty());
        QVERIFY(w_imglist::instance()->grid->isEmpty());
    }

    // Stills the operator kept at the start (left by a run that ended unsaved) are an unsaved
    // examination though nothing was typed: the quit asks about it; 否 removes them so they
    // never reach the next patient, 是 stores them with the examination.
    void keptStillsAloneAreAskedAbout_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("否") << int(ID_NO);
        QTest::newRow("是") << int(ID_YES);
    }
    void keptStillsAloneAreAskedAbout()
    {
        QFETCH(int, answer);
        const QString id = currentDocument().id();
        capture(2);
        unloadStation();
        DialogSeam::queueAnswer(ID_YES);   // the stills found are kept for this examination
        start();
        QCOMPARE(currentDocument().id(), id);
        QCOMPARE(int(currentStills().size()), 2);
        QVERIFY(!currentDocument().modified());
        const QString imageDir = currentDocument().imageDir();

        quit({answer, ID_YES});
        QCOMPARE(DialogSeam::messages(), (QStringList{about(currentDocument(), kSaveNew), kConfirm}));
        QCOMPARE(ended, 1);
        QCOMPARE(rows(), answer == ID_YES ? 1 : 0);
        QCOMPARE(int(ImageStore(imageDir).stills().size()), answer == ID_YES ? 2 : 0);
    }

    // 否 for a saved examination's later edits drops the edits only: the examination stays as
    // saved, its files and stills and its row, and no examination after it is begun; the
    // station ends as it would with nothing to ask.
    void savedExaminationKeptAsSavedOnNo()
    {
        capture(1);
        body(current(), kFindings)->setText(QStringLiteral("存过"));
        QVERIFY(reportdocs::saveBg());
        const QString id = currentDocument().id();
        body(current(), kFindings)->setText(QStringLiteral("改过没存"));
        QVERIFY(currentDocument().modified());
        const QString month = currentDocument().monthDir();
        const auto files = contentsOf(month);
        const QString next = counter();
        const QString asked = about(currentDocument(), kSaveChanged);

        quit({ID_NO, ID_YES});
        QCOMPARE(DialogSeam::messages(), (QStringList{asked, kConfirm}));
        QCOMPARE(ended, 1);
        QCOMPARE(contentsOf(month), files);
        QCOMPARE(counter(), next);
        QCOMPARE(rows(), 1);
        QCOMPARE(reportdocs::storedRowText(storedRow(id), QStringLiteral("标识号")), id);
    }

    // A full disk at the quit: the settings the quit keeps (set.ini, the quick-search pane's
    // view in manage_bgys.ini) cannot be written; that is said once, naming the files, before
    // the quit's question.
    void settingsThatCannotBeWrittenAreSaidOnce()
    {
        w_kuaisu::instance();
        setWriteFaultForTesting([](const QString &path) { return path.endsWith(QStringLiteral(".ini")); });
        quit({ID_OK, ID_NO});
        setWriteFaultForTesting({});
        const QStringList said = DialogSeam::messages();
        QCOMPARE(said.size(), 2);
        QVERIFY2(said[0].startsWith(QStringLiteral("写出错！")), qPrintable(said[0]));
        for (const QString &file : {setIniPath(), appState().g_app_dir + QStringLiteral("set_info/manage_bgys.ini")})
            QVERIFY2(said[0].count(QDir::toNativeSeparators(QDir::cleanPath(file))) == 1, qPrintable(said[0]));
        QCOMPARE(said[1], kConfirm);
        QCOMPARE(ended, 0);
        // A write that fails alone, outside the quit, is said as before.
        DialogSeam::reset();
        setWriteFaultForTesting([](const QString &) { return true; });
        QVERIFY(!ini_write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), setIniPath()));
        setWriteFaultForTesting({});
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("写出错！")});
    }

    // No to the confirmation: the station stays as it was, stills and all.
    void declinedThenStayingKeepsEverything()
    {
        capture(1);
        quit({ID_NO, ID_NO});
        QCOMPARE(ended, 0);
        QCOMPARE(int(currentStills().size()), 1);
        QVERIFY(mdi->isVisible());
    }

    // A stored examination shown with its stills: the empty current report is neither asked
    // about nor saved.
    void emptyCurrentReportIsNotSavedWhileAStoredOneIsShown()
    {
        capture(1);
        body(current(), kFindings)->setText(QStringLiteral("胃窦充血"));
        mdi->save_bg();
        const QString stored = currentDocument().id();
        mdi->new_bg();
        const QString next = counter();
        QVERIFY(reportdocs::openStoredExam(storedRow(stored)));
        QVERIFY(reportInFront().opened());
        QVERIFY(!w_imglist::instance()->grid->isEmpty());    // the stored examination's still

        quit({ID_NO});
        QCOMPARE(DialogSeam::messages(), QStringList{kConfirm});
        QCOMPARE(rows(), 1);
        QCOMPARE(counter(), next);
        QCOMPARE(ended, 0);
        // Cancelled: the stored examination is still open and shown.
        QVERIFY(reportInFront().opened());
        QVERIFY(!bar->tclose->isHidden());

        quit({ID_YES});
        QCOMPARE(DialogSeam::messages(), QStringList{kConfirm});
        QCOMPARE(rows(), 1);
        QCOMPARE(ended, 1);
    }

    // Typed and never saved: Yes saves and advances the number even when the operator then
    // stays; saved and unchanged: only the confirmation.
    void savedAnswersKeepTheirEffect()
    {
        const QString id = currentDocument().id();
        body(current(), kFindings)->setText(QStringLiteral("未存"));
        quit({ID_YES, ID_NO});
        QCOMPARE(DialogSeam::messages(), (QStringList{about(currentDocument(), kSaveNew), kConfirm}));
        QCOMPARE(rows(), 1);
        QCOMPARE(counter(), QString::number(id.toInt() + 1));
        QCOMPARE(ended, 0);

        quit({ID_NO});
        QCOMPARE(DialogSeam::messages(), QStringList{kConfirm});

        body(current(), kFindings)->setText(QStringLiteral("改过"));
        quit({ID_CANCEL});
        QCOMPARE(DialogSeam::messages(), QStringList{about(currentDocument(), kSaveChanged)});
        QCOMPARE(ended, 0);
    }

    // Unsaved edits of the opened examination are asked about; Cancel closes nothing. File
    // times decide nothing: a saved layout stamped later than the edit (a share whose clock
    // runs ahead, a clock set back) still leaves the edit unsaved.
    void openedEditsAreAskedAbout_data()
    {
        QTest::addColumn<int>("layoutAhead");
        QTest::newRow("clocks agree") << 0;
        QTest::newRow("layout stamped an hour ahead") << 3600;
    }
    void openedEditsAreAskedAbout()
    {
        QFETCH(int, layoutAhead);
        body(current(), kFindings)->setText(QStringLiteral("存"));
        mdi->save_bg();
        const QString stored = currentDocument().id();
        mdi->new_bg();
        QVERIFY(cases::openExamination(storedRow(stored), QString()));
        w_rpt *open = w_rpt::byTag(QStringLiteral("rpt_open"));
        QVERIFY(!cases::openedHasUnsavedEdits());
        body(open, kFindings)->setText(QStringLiteral("改了没存"));
        if (layoutAhead) {
            const QDir folder(openedDocument().dir());
            for (const QFileInfo &fi : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
                QFile f(fi.filePath());
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(layoutAhead), QFileDevice::FileModificationTime));
            }
        }

        quit({ID_CANCEL});
        QCOMPARE(DialogSeam::messages(), QStringList{about(openedDocument(), kSaveChanged)});
        QVERIFY(reportInFront().opened());
        QCOMPARE(body(open, kFindings)->Text(), QStringLiteral("改了没存"));
        QCOMPARE(ended, 0);
    }

    // The daily copy is the database as it was at the quit: the later of two quits on the
    // same day wins.
    void dailyCopyIsTheDatabaseAtQuit()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
            QSKIP("sqlite3 is not installed");
        const QString copy = st->path(QStringLiteral("save365/5.mdb"));
        body(current(), kFindings)->setText(QStringLiteral("第一例"));
        quit({ID_YES, ID_YES});
        QCOMPARE(ended, 1);
        QVERIFY(QFile::exists(copy));
        QCOMPARE(dump(copy), dump(st->dbPath()));

        mdi->new_bg();
        body(current(), kFindings)->setText(QStringLiteral("第二例"));
        mdi->save_bg();
        QCOMPARE(rows(), 2);
        quit({ID_YES});
        QCOMPARE(ended, 2);
        const QString live = dump(st->dbPath());
        QVERIFY(live.contains(QStringLiteral("第二例")));
        QCOMPARE(dump(copy), live);
    }

    // The quit saves the current examination while a stored one is in front: the network
    // report is the current one's, under its own 检查号; the stored one's picture stays as it was.
    void quitSaveWritesTheCurrentExaminationsNetworkReport()
    {
        appState().g_network_report_on = true;
        const QString folder = st->path(QStringLiteral("report/"));
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral("A1")));
        body(current(), kFindings)->setText(QStringLiteral("第一例"));
        QVERIFY(reportdocs::saveBg());
        const QString stored = currentDocument().id();
        QFile a1(folder + QStringLiteral("A1.jpg"));
        QVERIFY(a1.open(QIODevice::ReadOnly));
        const QByteArray a1Bytes = a1.readAll();
        a1.close();
        mdi->new_bg();
        QVERIFY(w_fieldwrite::instance()->setFieldText(QStringLiteral("检查号"), QStringLiteral("B2")));
        body(current(), kFindings)->setText(QStringLiteral("第二例"));
        QVERIFY(reportdocs::openStoredExam(storedRow(stored)));
        QVERIFY(reportInFront().opened());

        quit({ID_YES, ID_YES});
        QCOMPARE(DialogSeam::messages(), (QStringList{about(currentDocument(), kSaveNew), kConfirm}));
        QCOMPARE(ended, 1);
        QCOMPARE(rows(), 2);
        QVERIFY(QFile::exists(folder + QStringLiteral("B2.jpg")));
        QVERIFY(a1.open(QIODevice::ReadOnly));
        QCOMPARE(a1.readAll(), a1Bytes);
        QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{QStringLiteral("A1.jpg"), QStringLiteral("B2.jpg")}));
    }

    // Nothing saved in this run, or a quit that only confirms: no daily copy.
    void noDailyCopyWithoutASave()
    {
        quit({ID_YES});
        QCOMPARE(DialogSeam::messages(), QStringList{kConfirm});
        QCOMPARE(ended, 1);
        QVERIFY(!QFile::exists(st->path(QStringLiteral("save365/5.mdb"))));
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
