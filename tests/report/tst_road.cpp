// The road of one examination on a started station: new, type, save, save again, the
// questions of a new report answered each way, a stored examination opened beside the current
// one, saved with and without the right, closed; the template switch that keeps the bodies;
// the header typed with Tab; F6 while the stored examination is in front.
#include "common/stationfixture.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "printing/reportprint.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <memory>

using reportdocs::docHooks;

namespace {
const QString kEndo = QStringLiteral("内镜报告");
const QString kStandard = QStringLiteral("标准图文报告");
const QString kFindings = QStringLiteral("检查所见");
const QString kOpinion = QStringLiteral("诊断意见");

RichTextBox *body(w_rpt *r, const QString &name)
{
    for (RichTextBox *b : r->bodies())
        if (b->toolTip() == name && !b->isHidden())
            return b;
    return nullptr;
}

QLineEdit *fieldBox(w_rpt *r, const QString &column)
{
    for (int i = 0; i < r->fieldCaptions().size(); ++i)
        if (r->fieldCaptions()[i]->text() == column + QStringLiteral("："))
            return r->fieldBoxes().value(i);
    return nullptr;
}

// Typed as the keyboard types it: into the widget with the focus.
void type(const QString &text)
{
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, text, Qt::NoModifier);
}
void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

QPixmap still(Qt::GlobalColor c)
{
    QPixmap pm(32, 24);
    pm.fill(c);
    return pm;
}
} // namespace

class TestRoad : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    // The image list and the panes the operations refresh, as seen by the report operations.
    QVector<QPixmap> stills;
    int quickRefreshes = 0, networkReports = 0, printed = 0;

    QString counter() const { return ini_read(QStringLiteral("标识号"), QStringLiteral("当前"), setIniPath()); }
    int rows() const
    {
        Recordset rs;
        return rs.open(QStringLiteral("select 标识号 from zhu"), g_db_connection()) ? rs.recordCount() : -1;
    }
    QString rowText(int id, const QString &column) const
    {
        Recordset rs;
        if (!rs.open(QStringLiteral("select * from zhu where 标识号=%1").arg(id), g_db_connection())
            || rs.recordCount() != 1)
            return QStringLiteral("<no row>");
        return rs.text(column);
    }
    reportdocs::StoredRow storedRow(int id) const { return storedExamRow(QString::number(id)); }
    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        // A body parked by a run that ended badly.
        QVERIFY(QDir().mkpath(st->path(QStringLiteral("txttemp"))));
        QFile stale(st->path(QStringLiteral("txttemp/检查所见.rtf")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("{\\rtf1 stale}");
        stale.close();

        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QVERIFY(mdi);
        DialogSeam::reset();

        // Stand-ins for the image list, the quick-search pane and printing.
        stills.clear();
        quickRefreshes = networkReports = printed = 0;
        docHooks().thumbCount = [this] { return std::max<int>(1, int(stills.size())); };
        docHooks().thumbPicture = [this](int i) { return i < stills.size() ? stills[i] : QPixmap(); };
        docHooks().thumbTag = [](int i) { return QString::number(i + 1) + QStringLiteral(".jpg"); };
        docHooks().clearImages = [this] { stills.clear(); };
        docHooks().refreshQuickSearch = [this] { ++quickRefreshes; };
        docHooks().networkReport = [this](const ReportPage &, const ExamDocument &) { ++networkReports; };
        docHooks().printReport = [this](const ReportPage &) {
            ++printed;
            return PrintOutcome{true, {}, {}};
        };
    }
    void cleanup()
    {
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    void startShowsTheCurrentReportWithItsTemplate()
    {
        QVERIFY(current());
        QCOMPARE(activeReport(), current());
        QCOMPARE(current()->windowTitle(), QStringLiteral("当前的报告"));
        QCOMPARE(mdi->cb_rptlist->count(), 2);
        QCOMPARE(mdi->cb_rptlist->currentText(), kEndo);
        QCOMPARE(currentDocument().templ(), kEndo);
        QVERIFY(body(current(), kFindings));
        QVERIFY(body(current(), kFindings)->Text().isEmpty());   // the stale parked body is gone
        QVERIFY(QDir(st->path(QStringLiteral("txttemp"))).entryList({QStringLiteral("*.rtf")}).isEmpty());
        QVERIFY(!currentDocument().modified());
    }

    void currentExamination()
    {
        w_rpt *cur = current();
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));

        // Fresh: saving asks, and No writes nothing; a new report is refused.
        DialogSeam::queueAnswer(ID_NO);
        mdi->save_bg();
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n当前报告是一个新报告，尚未进行任何输入，仍然要保存吗?")});
        QCOMPARE(rows(), 0);
        DialogSeam::reset();
        mdi->new_bg();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("您好，当前报告就是一个新报告，不需要重复新建！")});
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));

        // Type and save: one row, the counter one on, the layout in the folder.
        DialogSeam::reset();
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三"));
        body(cur, kFindings)->setText(QStringLiteral("胃窦黏膜光滑"));
        QVERIFY(currentDocument().modified());
        mdi->save_bg();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(rows(), 1);
        QCOMPARE(rowText(1, kFindings), QStringLiteral("胃窦黏膜光滑"));
        QCOMPARE(rowText(1, QStringLiteral("姓名")), QStringLiteral("张三"));
        QCOMPARE(counter(), QStringLiteral("2"));
        QVERIFY(currentDocument().savedOnce());
        QVERIFY(!currentDocument().modified());
        QCOMPARE(quickRefreshes, 1);
        const QString layout = savedLayoutPath(currentDocument().dir(), kEndo);
        QVERIFY(QFileInfo::exists(layout));

        // Unchanged: nothing written, nothing refreshed, the counter stays.
        QFile::remove(layout);
        mdi->save_bg();
        QVERIFY(!QFileInfo::exists(layout));
        QCOMPARE(quickRefreshes, 1);
        QCOMPARE(counter(), QStringLiteral("2"));

        // Printing the saved examination records it in its row at once.
        mdi->print_bg();
        QCOMPARE(printed, 1);
        QCOMPARE(currentDocument().printed(), QStringLiteral("是"));
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("是"));

        // Saved and changed: Cancel keeps all; No starts the next number without the change.
        body(cur, kFindings)->setText(QStringLiteral("改过的"));
        DialogSeam::queueAnswer(ID_CANCEL);
        mdi->new_bg();
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告已做过修改,是否保存?")});
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));
        QCOMPARE(body(cur, kFindings)->Text(), QStringLiteral("改过的"));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        mdi->new_bg();
        QCOMPARE(currentDocument().id(), QStringLiteral("2"));
        QCOMPARE(rowText(1, kFindings), QStringLiteral("胃窦黏膜光滑"));
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("是"));
        QVERIFY(body(cur, kFindings)->Text().isEmpty());
        QVERIFY(!currentDocument().savedOnce());
        QVERIFY(!currentDocument().modified());

        // Never saved, No: the same number again, its folder emptied, the counter unmoved.
        DialogSeam::reset();
        stills = {still(Qt::red)};
        QFile leftover(currentDocument().imageDir() + QStringLiteral("1.jpg"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        DialogSeam::queueAnswer(ID_NO);
        const QString named = reportdocs::examNamed(currentDocument());
        mdi->new_bg();      // stills only: asks all the same
        QCOMPARE(DialogSeam::messages(), QStringList{named + QStringLiteral("\n报告尚未保存,是否保存?")});
        QCOMPARE(currentDocument().id(), QStringLiteral("2"));
        QCOMPARE(counter(), QStringLiteral("2"));
        QVERIFY(!QFileInfo::exists(currentDocument().imageDir() + QStringLiteral("1.jpg")));
        QVERIFY(stills.isEmpty());
        QCOMPARE(rows(), 1);

        // Never saved, Yes: written, the counter one on, the next number started.
        DialogSeam::reset();
        body(cur, kOpinion)->setText(QStringLiteral("慢性浅表性胃炎"));
        DialogSeam::queueAnswer(ID_YES);
        mdi->new_bg();
        QCOMPARE(rowText(2, kOpinion), QStringLiteral("慢性浅表性胃炎"));
        QCOMPARE(counter(), QStringLiteral("3"));
        QCOMPARE(currentDocument().id(), QStringLiteral("3"));
        QVERIFY(!currentDocument().savedOnce());
    }

    // Printing a saved examination, current or opened, writes 打印 (and, when the report time
    // is the print time, 报告时间) into its row at once; nothing else of the row changes.
    void printingASavedExaminationRecordsIt_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("printTime");
        QTest::newRow("current") << false << false;
        QTest::newRow("current, print time") << false << true;
        QTest::newRow("opened") << true << false;
        QTest::newRow("opened, print time") << true << true;
    }
    void printingASavedExaminationRecordsIt()
    {
        QFETCH(bool, opened);
        QFETCH(bool, printTime);
        AppState &s = appState();
        w_fieldwrite::instance()->setFieldText(QStringLiteral("报告时间"), QStringLiteral("2020/1/2"));
        body(current(), kFindings)->setText(QStringLiteral("存过的"));
        mdi->save_bg();
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("否"));
        if (opened) {
            mdi->new_bg();
            QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        }
        body(activeReport(), kFindings)->setText(QStringLiteral("未存的改动"));
        s.g_report_time_is_print_time = printTime;
        mdi->print_bg();
        s.g_report_time_is_print_time = false;
        QCOMPARE(printed, 1);
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("是"));
        QCOMPARE(rowText(1, QStringLiteral("报告时间")),
                 printTime ? QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("2020-01-02"));
        QCOMPARE(rowText(1, kFindings), QStringLiteral("存过的"));
        QCOMPARE(rows(), 1);
        if (opened && !printTime) {
            // A stored date at midnight reads as the date alone, in the panel and on the page.
            QCOMPARE(w_fieldopen::instance()->fieldText(QStringLiteral("报告时间")), QStringLiteral("2020/1/2"));
            w_rpt *open = activeReport();
            bool onPage = false;
            for (int i = 0; i < open->fieldCaptions().size(); ++i)
                if (open->fieldCaptions()[i]->text() == QStringLiteral("报告时间：")) {
                    QCOMPARE(open->fieldBoxes()[i]->text(), QStringLiteral("2020/1/2"));
                    onPage = true;
                }
            QVERIFY(onPage);
        }

        // A never saved examination gets no row from printing.
        if (opened)
            mdi->closeopen();
        else
            mdi->new_bg();
        body(current(), kFindings)->setText(QStringLiteral("新的"));
        mdi->print_bg();
        QCOMPARE(rows(), 1);
    }

    // A printout that was not made (the station's PDF cannot be written) is said and recorded
    // nowhere: 打印 and 报告时间 stay in the row, and an examination saved after it says 否.
    void failedPrintoutIsNotRecorded_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::newRow("saved current") << "current";
        QTest::newRow("opened") << "opened";
        QTest::newRow("never saved") << "unsaved";
    }
    void failedPrintoutIsNotRecorded()
    {
        QFETCH(QString, exam);
        AppState &s = appState();
        w_fieldwrite::instance()->setFieldText(QStringLiteral("报告时间"), QStringLiteral("2020/1/2"));
        body(current(), kFindings)->setText(QStringLiteral("存过的"));
        if (exam != QLatin1String("unsaved"))
            mdi->save_bg();
        if (exam == QLatin1String("opened")) {
            mdi->new_bg();
            QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        }
        QFile blocker(st->path(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString target = blocker.fileName() + QStringLiteral("/report.pdf");
        const QByteArray pdfBefore = qgetenv("ES_PRINT_PDF");
        qputenv("ES_PRINT_PDF", QFile::encodeName(target));
        docHooks().printReport = [](const ReportPage &page) { return prints(page); };
        s.g_report_time_is_print_time = true;
        DialogSeam::reset();
        mdi->print_bg();
        s.g_report_time_is_print_time = false;
        qputenv("ES_PRINT_PDF", pdfBefore);

        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(QDir::toNativeSeparators(target)),
                 qPrintable(DialogSeam::messages().first()));
        const ExamDocument &doc = exam == QLatin1String("opened") ? openedDocument() : currentDocument();
        QCOMPARE(doc.printed(), QStringLiteral("否"));
        if (exam == QLatin1String("unsaved"))
            mdi->save_bg();
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("否"));
        QCOMPARE(rowText(1, QStringLiteral("报告时间")), QStringLiteral("2020-01-02"));
    }

    // Saving an opened examination unchanged writes back the layout it was opened from: no
    // element moves or grows, no font name changes.
    void openedReportSavedUnchangedKeepsItsLayout_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<int>("stillCount");
        QTest::newRow("endoscopy") << kEndo << 0;
        QTest::newRow("standard, one still") << kStandard << 1;
        QTest::newRow("standard, three stills") << kStandard << 3;
    }
    void openedReportSavedUnchangedKeepsItsLayout()
    {
        QFETCH(QString, templ);
        QFETCH(int, stillCount);
        AppState &s = appState();
        s.g_auto_add_images = true;
        for (int i = 0; i < stillCount; ++i) {
            stills << still(Qt::red);
            QVERIFY(still(Qt::red).save(currentDocument().imageDir() + QString::number(i + 1) + QStringLiteral(".jpg")));
        }
        mdi->cb_rptlist->setCurrentText(templ == kEndo ? kStandard : kEndo);
        mdi->cb_rptlist->setCurrentText(templ);
        body(current(), kFindings)->setText(QStringLiteral("胃窦黏膜光滑\r\n第二行"));
        mdi->save_bg();
        const QString layout = savedLayoutPath(currentDocument().dir(), templ);
        QFile f(layout);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        mdi->new_bg();
        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        QCoreApplication::processEvents();   // the shown window settles first
        mdi->save_bg();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> a = before.split('\n'), b = f.readAll().split('\n');
        QCOMPARE(b.size(), a.size());
        // The page's elements; a hidden logo or annotation picture writes wherever it stands.
        QStringList diff;
        bool hiddenSingle = false;
        for (int i = 0; i < a.size(); ++i) {
            if (a[i].startsWith('['))
                hiddenSingle = false;
            if (a[i].startsWith("visible=false"))
                hiddenSingle = true;
            if (a[i] != b[i] && !hiddenSingle)
                diff << QString::fromLocal8Bit(a[i] + " / " + b[i]);
        }
        QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('|'))));
    }

    void reportFieldsTypedBeforeThePanelIsShownAreSaved()
    {
        // The operator captures in the video view and types into the report's record fields
        // without ever opening the patient panel.
        w_rpt *cur = current();
        currentDocument().markCaptured();
        int name = -1;
        for (int i = 0; i < cur->fieldCaptions().size(); ++i)
            if (cur->fieldCaptions()[i]->text() == QStringLiteral("姓名："))
                name = i;
        QVERIFY(name >= 0);
        cur->fieldBoxes()[name]->setText(QStringLiteral("赵六"));
        mdi->save_bg();
        QCOMPARE(rowText(1, QStringLiteral("姓名")), QStringLiteral("赵六"));
        QCOMPARE(rowText(1, QStringLiteral("采集")), QStringLiteral("是"));
    }

    void storedExaminationBesideTheCurrentOne()
    {
        AppState &s = appState();
        ExamDocument &cur = currentDocument();
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        body(current(), kFindings)->setText(QStringLiteral("食管通畅"));
        mdi->save_bg();
        QCOMPARE(rows(), 1);
        // The next examination is under way when the stored one is opened.
        mdi->new_bg();
        body(current(), kFindings)->setText(QStringLiteral("正在写的"));
        const QString counterBefore = counter();

        QFile parked(st->path(QStringLiteral("txtopentemp/旧.rtf")));
        QVERIFY(parked.open(QIODevice::WriteOnly));
        parked.close();
        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        w_rpt *open = w_rpt::byTag(QStringLiteral("rpt_open"));
        QVERIFY(open);
        QVERIFY(!parked.exists());
        QVERIFY(reportInFront().opened());
        QCOMPARE(activeReport(), open);
        QCOMPARE(openedDocument().id(), QStringLiteral("1"));
        QCOMPARE(openedDocument().templ(), kEndo);
        QVERIFY(mdi->op_open->isChecked());
        QVERIFY(w_pkvkey::existing()->lbtab[2]->text().startsWith(QStringLiteral("李四的报告")));
        QCOMPARE(body(open, kFindings)->Text(), QStringLiteral("食管通畅"));
        QCOMPARE(w_fieldopen::instance()->fieldText(QStringLiteral("姓名")), QStringLiteral("李四"));

        // Edits of the opened report never mark the current one.
        cur.setModified(false);
        body(open, kFindings)->setText(QStringLiteral("食管通畅，贲门闭合好"));
        QVERIFY(!cur.modified());

        // Without the right: refused, nothing written.
        s.g_right_modify_report = false;
        mdi->save_bg();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().startsWith(QStringLiteral("很抱歉，您没有权限")));
        QCOMPARE(rowText(1, kFindings), QStringLiteral("食管通畅"));

        // With it: the stored row and files, never the counter.
        s.g_right_modify_report = true;
        DialogSeam::reset();
        mdi->save_bg();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(rowText(1, kFindings), QStringLiteral("食管通畅，贲门闭合好"));
        QCOMPARE(counter(), counterBefore);
        QCOMPARE(rows(), 1);

        // Print-save-new on the opened report starts nothing new.
        const QString curId = cur.id();
        mdi->cmd_psn->click();
        QCOMPARE(openedDocument().printed(), QStringLiteral("是"));
        QCOMPARE(rowText(1, QStringLiteral("打印")), QStringLiteral("是"));
        QCOMPARE(cur.id(), curId);

        // A template switch while it is shown parks into its own folder and keeps geshi.
        mdi->cb_rptlist->setCurrentText(kStandard);
        QVERIFY(QFileInfo::exists(st->path(QStringLiteral("txtopentemp/检查所见.rtf"))));
        QCOMPARE(openedDocument().templ(), kStandard);
        QCOMPARE(ini_read(QStringLiteral("报告格式"), QStringLiteral("geshi"), setIniPath()), kEndo);
        QCOMPARE(body(open, kFindings)->Text(), QStringLiteral("食管通畅，贲门闭合好"));

        // Closing: no question, the current report and its template back, parked bodies gone.
        DialogSeam::reset();
        mdi->closeopen();
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(!reportInFront().opened());
        QCOMPARE(activeReport(), current());
        QCOMPARE(mdi->cb_rptlist->currentText(), kEndo);
        QCOMPARE(body(current(), kFindings)->Text(), QStringLiteral("正在写的"));
        QVERIFY(QDir(st->path(QStringLiteral("txtopentemp"))).entryList({QStringLiteral("*.rtf")}).isEmpty());
    }

    // The page moves only to follow the keyboard. With the focus in 姓名 and the page scrolled to
    // its foot, a click or double-click on the caption 检查医师, a click on the page, on the
    // scroll bar or into a box there, a wheel notch and the window activated again leave the page
    // where the operator looks, as does the report brought forward again; Tab, Enter and a
    // writing aid bring their box into view.
    void pageFollowsTheKeyboardOnly_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("follows");
        for (const char *a : {"click on a caption", "double-click on a caption", "click on the page",
                              "click on the scroll bar", "click into a box", "click into a body", "wheel",
                              "window activated", "video and back"})
            QTest::newRow(a) << QString::fromLatin1(a) << false;
        for (const char *a : {"Tab", "Enter", "writing aid", "writing aid into a body"})
            QTest::newRow(a) << QString::fromLatin1(a) << true;
    }
    void pageFollowsTheKeyboardOnly()
    {
        QFETCH(QString, action);
        QFETCH(bool, follows);
        QStringList opened;
        const EditorHooks hooks = editorHooks();
        const auto restore = qScopeGuard([hooks] { editorHooks() = hooks; });
        editorHooks().fieldList = [&opened](const QString &c, const QString &, int, const QString &) { opened << c; };
        w_rpt *r = current();
        mdi->showrpt();
        QVERIFY(QTest::qWaitForWindowActive(mdi));
        QLineEdit *name = fieldBox(r, QStringLiteral("姓名"));
        QLineEdit *doctor = fieldBox(r, QStringLiteral("检查医师"));
        QVERIFY(name && doctor);
        QLabel *caption = r->fieldCaptions()[r->fieldBoxes().indexOf(doctor)];
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), name);
        QScrollBar *bar = r->verticalBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        int stays = bar->value();
        const int shown = r->horizontalBar()->isHidden() ? r->viewport()->height() : r->horizontalBar()->y();
        const auto inView = [r, shown](QWidget *w) {
            return QRect(0, 0, r->verticalBar()->x(), shown).contains(QRect(w->mapTo(r->viewport(), QPoint()), w->size()));
        };
        QVERIFY(inView(caption) && !inView(name));
        // A box or body clicked where the page shows its top, its foot cut off by the window.
        const auto footCut = [&](QWidget *w) {
            bar->setValue(w->y() + w->height() - 6 - shown);
            stays = bar->value();
            QVERIFY(!inView(w));
        };

        QWidget *focused = name;
        if (action == QLatin1String("click on a caption")) {
            QTest::mouseClick(caption, Qt::LeftButton);
        } else if (action == QLatin1String("double-click on a caption")) {
            QTest::mouseClick(caption, Qt::LeftButton);
            QTest::mouseDClick(caption, Qt::LeftButton);
            QCOMPARE(opened, QStringList{QStringLiteral("检查医师")});
        } else if (action == QLatin1String("click on the page")) {
            QTest::mouseClick(r->pageWidget(), Qt::LeftButton, {}, caption->geometry().topLeft() - QPoint(0, 8));
        } else if (action == QLatin1String("click on the scroll bar")) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - bar->width() - 2));
        } else if (action == QLatin1String("click into a box")) {
            footCut(doctor);
            QTest::mouseClick(doctor, Qt::LeftButton, {}, QPoint(4, 4));
            focused = doctor;
        } else if (action == QLatin1String("click into a body")) {
            // On its line that the window's edge cuts: the caret put there is not followed.
            RichTextBox *opinion = body(r, kOpinion);
            opinion->setText(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八\n九\n十"));
            footCut(opinion);
            const QPoint edge(opinion->mapTo(r->viewport(), QPoint()).x() + 8, shown - 2);
            QTest::mouseClick(opinion->viewport(), Qt::LeftButton, {}, opinion->viewport()->mapFrom(r->viewport(), edge));
            focused = opinion;
        } else if (action == QLatin1String("wheel")) {
            const QPoint at = caption->mapTo(r->viewport(), QPoint(2, 2));
            QWheelEvent wheel(at, r->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(r->viewport(), &wheel);
        } else if (action == QLatin1String("window activated")) {
            w_fieldwrite *panel = w_fieldwrite::instance();
            panel->show();
            panel->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(panel));
            mdi->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(mdi));
        } else if (action == QLatin1String("video and back")) {
            mdi->showvideo();
            mdi->showrpt();
            focused = QApplication::focusWidget();   // wherever the report puts it
        } else if (action == QLatin1String("Tab")) {
            QTest::keyClick(name, Qt::Key_Tab);
            focused = fieldBox(r, QStringLiteral("性别"));
        } else if (action == QLatin1String("Enter")) {
            QTest::keyClick(name, Qt::Key_Return);
            focused = fieldBox(r, QStringLiteral("性别"));
        } else if (action == QLatin1String("writing aid")) {
            // The word picker gives the focus back to the box that had it.
            QVERIFY(r->editor()->focusField(r->fieldBoxes().indexOf(name)));
        } else if (action == QLatin1String("writing aid into a body")) {
            // A symbol or phrase goes where the body's caret is, at its top.
            RichTextBox *findings = body(r, kFindings);
            QVERIFY(!inView(findings));
            QVERIFY(r->editor()->focusBody(r->bodies().indexOf(findings)));
            QVERIFY(r->editor()->writeIntoBody(r->bodies().indexOf(findings), QStringLiteral("胃")));
            focused = findings;
        }
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), focused);
        if (auto *text = qobject_cast<RichTextBox *>(focused); text && follows) {
            const QRect caret = text->cursorRect().translated(text->viewport()->mapTo(r->viewport(), QPoint()));
            QVERIFY(QRect(0, 0, r->verticalBar()->x(), shown).contains(caret));
        } else if (follows) {
            QVERIFY(inView(focused));
        } else {
            QCOMPARE(bar->value(), action == QLatin1String("wheel") ? stays - 24 : stays);
        }
    }

    // The current report keeps its place while a stored examination is opened beside it and
    // closed again.
    void pageStaysBesideTheOpenedReport()
    {
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        mdi->save_bg();
        mdi->new_bg();
        w_rpt *r = current();
        QVERIFY(QTest::qWaitForWindowActive(mdi));
        QTest::mouseClick(fieldBox(r, QStringLiteral("姓名")), Qt::LeftButton);
        r->verticalBar()->setValue(r->verticalBar()->maximum());
        const int foot = r->verticalBar()->value();
        QVERIFY(foot > 0);
        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        QTRY_COMPARE(activeReport(), w_rpt::byTag(QStringLiteral("rpt_open")));
        mdi->closeopen();
        QCOMPARE(activeReport(), r);
        QCoreApplication::processEvents();
        QCOMPARE(r->verticalBar()->value(), foot);
    }

    // A page laid out anew shows its top: a new examination (F6, 新建) and another template,
    // after the operator scrolled the page before to its foot.
    void newPageStartsAtTheTop_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("F6") << "F6";
        QTest::newRow("新建") << "new";
        QTest::newRow("another template") << "template";
    }
    void newPageStartsAtTheTop()
    {
        QFETCH(QString, route);
        mdi->showrpt();
        body(current(), kFindings)->setText(QStringLiteral("食管通畅"));
        mdi->save_bg();
        QScrollBar *bar = current()->verticalBar();
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        if (route == QLatin1String("F6"))
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        else if (route == QLatin1String("new"))
            mdi->new_bg();
        else
            mdi->cb_rptlist->setCurrentText(kStandard);
        QVERIFY(route == QLatin1String("template") || currentDocument().id() == QStringLiteral("2"));
        QCOMPARE(current()->verticalBar()->value(), 0);
    }

    // The opened examination's tab names the patient as stored: a name changed in its panel
    // shows on the tab once it is saved (the mark kept), not when the save is refused.
    void openedTabFollowsTheSavedName()
    {
        const QChar mark(0x300A);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四"));
        body(current(), kFindings)->setText(QStringLiteral("食管通畅"));
        mdi->save_bg();
        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        w_pkvkey *bar = w_pkvkey::existing();
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("李四的报告") + mark);

        w_fieldopen::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四娘"));
        appState().g_right_modify_report = false;
        mdi->save_bg();
        QCOMPARE(rowText(1, QStringLiteral("姓名")), QStringLiteral("李四"));
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("李四的报告") + mark);

        appState().g_right_modify_report = true;
        DialogSeam::reset();
        mdi->save_bg();
        QCOMPARE(rowText(1, QStringLiteral("姓名")), QStringLiteral("李四娘"));
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("李四娘的报告") + mark);
        // With the current report in front the tab keeps the name, without the mark.
        bar->dangqianbg();
        QCOMPARE(bar->lbtab[2]->text(), QStringLiteral("李四娘的报告"));
    }

    // The layout file in use follows the report shown, so that the standard-template rules of
    // captures and slots, and printing, read the shown report's layout.
    void layoutInUseFollowsTheShownReport()
    {
        AppState &s = appState();
        const QString standard = st->path(QStringLiteral("rpt_template/") + kStandard + QStringLiteral(".ini"));
        body(current(), kFindings)->setText(QStringLiteral("存"));
        mdi->save_bg();                                    // stored on the endoscopy template
        mdi->new_bg();
        mdi->cb_rptlist->setCurrentText(kStandard);        // the next one on the standard one

        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        const QString saved = savedLayoutPath(openedDocument().dir(), kEndo);
        QCOMPARE(s.g_layout_path, saved);
        mdi->closeopen();
        QCOMPARE(s.g_layout_path, standard);

        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        mdi->showReport(false);
        QVERIFY(mdi->op_now->isChecked());
        QCOMPARE(s.g_layout_path, standard);
        mdi->showReport(true);
        QVERIFY(mdi->op_open->isChecked());
        QCOMPARE(s.g_layout_path, saved);
        mdi->cb_rptlist->setCurrentText(kStandard);        // switched, not saved: the template
        mdi->showReport(false);
        mdi->showReport(true);
        QCOMPARE(s.g_layout_path, standard);
    }

    void templateSwitchKeepsNamedBodies()
    {
        AppState &s = appState();
        w_rpt *cur = current();
        body(cur, kFindings)->setText(QStringLiteral("所见A"));
        body(cur, kOpinion)->setText(QStringLiteral("意见A"));

        mdi->cb_rptlist->setCurrentText(kStandard);
        QCOMPARE(currentDocument().templ(), kStandard);
        QCOMPARE(currentDocument().templateIndex(), 1);
        QCOMPARE(ini_read(QStringLiteral("报告格式"), QStringLiteral("geshi"), setIniPath()), kStandard);
        QVERIFY(s.g_layout_path.endsWith(QStringLiteral("rpt_template/标准图文报告.ini")));
        QCOMPARE(body(cur, kFindings)->Text(), QStringLiteral("所见A"));
        body(cur, kFindings)->setText(QStringLiteral("所见B"));
        body(cur, kOpinion)->clear();      // emptied: not parked, the older text comes back

        mdi->cb_rptlist->setCurrentText(kEndo);
        QCOMPARE(body(cur, kFindings)->Text(), QStringLiteral("所见B"));
        QCOMPARE(body(cur, kOpinion)->Text(), QStringLiteral("意见A"));

        // Under the lock only the shown entry moves.
        s.g_template_combo_lock = true;
        mdi->cb_rptlist->setCurrentText(kStandard);
        s.g_template_combo_lock = false;
        QCOMPARE(currentDocument().templ(), kEndo);

        // A new report forgets what was parked.
        mdi->cb_rptlist->setCurrentText(kEndo);
        DialogSeam::queueAnswer(ID_NO);
        mdi->new_bg();
        QVERIFY(QDir(st->path(QStringLiteral("txttemp"))).entryList({QStringLiteral("*.rtf")}).isEmpty());
        mdi->cb_rptlist->setCurrentText(kStandard);
        QVERIFY(body(cur, kFindings)->Text().isEmpty());
    }

    void switchFillsSlotsOfStandardTemplates_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("autoFill");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("filled");
        QTest::newRow("standard grows a slot per still") << kStandard << true << 3 << 3;
        QTest::newRow("other template fills what it has") << kEndo << true << 4 << 3;
        QTest::newRow("automatic filling off") << kStandard << false << 1 << 0;
    }
    void switchFillsSlotsOfStandardTemplates()
    {
        QFETCH(QString, target);
        QFETCH(bool, autoFill);
        QFETCH(int, slotCount);
        QFETCH(int, filled);
        AppState &s = appState();
        s.g_auto_add_images = autoFill;
        stills = {still(Qt::red), still(Qt::green), still(Qt::blue)};
        // From the other template, so that the switch really runs.
        mdi->cb_rptlist->setCurrentText(target == kStandard ? kEndo : kStandard);
        mdi->cb_rptlist->setCurrentText(target);
        w_rpt *cur = current();
        QCOMPARE(int(cur->stillSlots().size()), slotCount);
        int withPicture = 0;
        for (int i = 0; i < cur->stillSlots().size(); ++i) {
            if (cur->stillSlots()[i]->pixmap().isNull())
                continue;
            ++withPicture;
            QCOMPARE(cur->slotFile(i), QString::number(i + 1) + QStringLiteral(".jpg"));
        }
        QCOMPARE(withPicture, filled);
    }

    // The header typed as the operator types it, Tab between the boxes: each value in its own
    // column, nothing in a body; on a new report, after a template switch, and on a stored
    // examination, whose one-line box 建议 keeps what it holds.
    void headerTypedWithTab_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("new report") << "new";
        QTest::newRow("after a template switch") << "switched";
        QTest::newRow("stored examination") << "opened";
    }
    void headerTypedWithTab()
    {
        QFETCH(QString, route);
        const QString advice = QStringLiteral("abc建议");
        if (route == QLatin1String("switched"))
            mdi->cb_rptlist->setCurrentText(kStandard);
        if (route == QLatin1String("opened")) {
            // A stored value is replaced: Tab selects what a box holds.
            w_fieldwrite::instance()->setFieldText(QStringLiteral("性别"), QStringLiteral("男"));
            current()->boxes()[1]->setText(advice);      // the template's 建议 box
            body(current(), kFindings)->setText(QStringLiteral("所见"));
            mdi->save_bg();
            mdi->new_bg();
            QVERIFY(reportdocs::openStoredExam(storedRow(1)));
            QCOMPARE(activeReport()->boxes()[1]->text(), advice);
        }
        w_rpt *r = activeReport();
        QVERIFY(QTest::qWaitForWindowActive(mdi));
        QLineEdit *name = fieldBox(r, QStringLiteral("姓名"));
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), name);
        type(QStringLiteral("李四娘"));
        tab();
        type(QStringLiteral("女"));
        tab();
        type(QStringLiteral("30岁"));
        tab();
        type(QStringLiteral("A123"));
        QWidget *last = QApplication::focusWidget();
        mdi->save_bg();

        const int id = 1;     // the new report's first save, or the stored examination
        QCOMPARE(rowText(id, QStringLiteral("姓名")), QStringLiteral("李四娘"));
        QCOMPARE(rowText(id, QStringLiteral("性别")), QStringLiteral("女"));
        QCOMPARE(rowText(id, QStringLiteral("年龄")), QStringLiteral("30岁"));
        QCOMPARE(rowText(id, QStringLiteral("检查号")), QStringLiteral("A123"));
        QCOMPARE(rowText(id, kOpinion), QString());
        QCOMPARE(rowText(id, kFindings), route == QLatin1String("opened") ? QStringLiteral("所见") : QString());
        QCOMPARE(last, fieldBox(r, QStringLiteral("检查号")));
        if (route == QLatin1String("opened")) {
            QCOMPARE(r->boxes()[1]->text(), advice);
            QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("NAME2"),
                              savedLayoutPath(openedDocument().dir(), kEndo)), advice);
        }
    }

    // F6 while a stored examination is in front: the current report comes to the front and
    // says it is new; the tab bar's mark and the template list go with it.
    void newWhileAStoredExaminationIsInFront()
    {
        const QChar mark(0x300A);
        body(current(), kFindings)->setText(QStringLiteral("存"));
        mdi->save_bg();
        mdi->new_bg();
        mdi->cb_rptlist->setCurrentText(kStandard);          // the next one on the other template
        QVERIFY(reportdocs::openStoredExam(storedRow(1)));
        w_pkvkey *bar = w_pkvkey::existing();
        QVERIFY(bar->lbtab[2]->text().endsWith(mark));
        QVERIFY(!bar->lbtab[1]->text().endsWith(mark));
        QCOMPARE(mdi->cb_rptlist->currentText(), kEndo);

        DialogSeam::reset();
        StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("您好，当前报告就是一个新报告，不需要重复新建！")});
        QVERIFY(!reportInFront().opened());
        QCOMPARE(activeReport(), current());
        QVERIFY(bar->lbtab[1]->text().endsWith(mark));
        QVERIFY(!bar->lbtab[2]->text().endsWith(mark));
        QCOMPARE(mdi->cb_rptlist->currentText(), kStandard);
        QCOMPARE(openedDocument().id(), QStringLiteral("1"));
    }

    void closeBoxAsksAboutTheCurrentExamination()
    {
        const QString confirm = QStringLiteral("确认是否退出？\r\r退出系统，请点击 【是】");
        DialogSeam::queueAnswer(ID_NO);
        QVERIFY(!mdi->close());                         // nothing entered: only the confirmation
        QCOMPARE(DialogSeam::messages(), QStringList{confirm});
        DialogSeam::reset();
        body(current(), kFindings)->setText(QStringLiteral("未存"));
        DialogSeam::queueAnswer(ID_CANCEL);
        QVERIFY(!mdi->close());                         // the close box asks; Cancel keeps the station
        QVERIFY(mdi->isVisible());
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告尚未保存,是否保存?")});
        QCOMPARE(rows(), 0);
        DialogSeam::queueAnswer(ID_YES);
        DialogSeam::queueAnswer(ID_NO);
        QVERIFY(!mdi->close());                         // saved, then stays
        QCOMPARE(rowText(1, kFindings), QStringLiteral("未存"));
        QVERIFY(currentDocument().savedOnce());
        QVERIFY(mdi->isVisible());
    }

    void exitButtonAsksBeforeLeaving()
    {
        body(current(), kFindings)->setText(QStringLiteral("未存"));
        DialogSeam::queueAnswer(ID_CANCEL);
        w_pkvkey::instance()->exbt_exit->click();
        QVERIFY(mdi->isVisible());
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告尚未保存,是否保存?")});
        QCOMPARE(rows(), 0);
        DialogSeam::queueAnswer(ID_YES);
        w_pkvkey::instance()->exbt_exit->click();
        QCOMPARE(rowText(1, kFindings), QStringLiteral("未存"));
        QVERIFY(!mdi->isVisible());
    }
};

QTEST_MAIN(TestRoad)
#include "tst_road.moc"
