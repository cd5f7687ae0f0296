// The two patient panels: construction from zhu, first values, numbering at save, the
// mirror with the report's record fields, Enter, pick lists and the window's place.
#include "common/stationfixture.h"
#include "testpaths.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/numbering.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "records/reportside.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"

#include <QInputMethodEvent>
#include <QScrollBar>
#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Each statement sits on one line because makeTable runs the text line by line. The trigger aborts
// any insert whose A is 'boom', which the numbering slot uses to have the database refuse a save.
// construction expects the panels to show only A, B and 报告日期 of these columns.
const char *kSmallTable =
    "CREATE TABLE zhu (A VARCHAR(20), 标识号 INTEGER, B VARCHAR(20), 打印 VARCHAR(10), 报告日期 DATETIME, 采集 VARCHAR(10));\n"
    "CREATE TRIGGER refuse BEFORE INSERT ON zhu WHEN NEW.A = 'boom' BEGIN SELECT RAISE(ABORT, 'refused by test'); END;\n";

// The record fields of a report window, without the window.
class FakeReport : public records::ReportSide {
public:
    // captions and texts run in parallel: fieldText(j) reads texts[j] for every j below
    // captions.size(), so a slot must fill both to the same length.
    QStringList captions;
    QStringList texts;
    // mirrorBothWays points this at openedDocument() to stand for the opened report; init sets it
    // back to the current examination.
    ExamDocument *doc = &currentDocument();   // the examination it shows
    // Counts every call, unchanged text included, so a panel that echoed an edit back would push
    // it above one.
    int writes = 0;
    int fieldCount() const override { return captions.size(); }
    QString fieldCaption(int j) const override { return captions[j]; }
    QString fieldText(int j) const override { return texts[j]; }
    void setFieldText(int j, const QString &text) override
    {
        ++writes;
        // Returning on equal text keeps a panel-to-report-to-panel exchange from going round
        // again.
        if (texts[j] == text)
            return;
        texts[j] = text;
        // The report's own change handling hands the edit to its examination.
        const QString column = records::columnOfCaption(captions[j]);
        if (!column.isNull())
            doc->setRecordValue(column, text);
    }
};

QStringList captionsOf(PatientPanel *p)
{
    QStringList out;
    for (int i = 0; i < p->fieldCount(); ++i)
        out << p->fieldCaption(i);
    return out;
}

} // namespace

// Each slot gets a fresh station, database, zhu table, fake report and panel hooks from init.
// cleanup deletes both panels, so the next slot's instance() builds them again from its own zhu.
class TestPatientPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void construction();
    void stationTableAndRebuild();
    void numberingAdvancesOnlyAtFirstGoodSave();
    void mirrorBothWays();
    void modifiedFlag();
    void listPickAndPhrases();
    void typedTextIsNotCompleted();
    void enterWalksOn();
    void enterReachesEveryField_data();
    void enterReachesEveryField();
    void placeKept();
    void placeBeyondTheScreen();

private:
    void makeTable(const QString &sql);
    void makeStationTable();
    std::unique_ptr<StationFixture> m_station;
    FakeReport m_report;
};

void TestPatientPanel::makeTable(const QString &sql)
{
    // The drop's result is not checked, so a missing zhu is no error. A failing statement fails
    // the test with its text, and QVERIFY2 returns only from makeTable, not from the calling slot.
    QSqlQuery drop(g_db_connection());
    drop.exec(QStringLiteral("drop table zhu"));
    for (const QString &s : sql.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QSqlQuery q(g_db_connection());
        QVERIFY2(q.exec(s), qPrintable(s));
    }
}

// zhu as the station's schema makes it.
void TestPatientPanel::makeStationTable()
{
    QFile schema(QStringLiteral(ES_STATION_DIR "/kv.sql"));
    QVERIFY(schema.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(schema.readAll());
    // The slice runs from CREATE TABLE zhu up to and including the first ');' after it: with from
    // at 40 and ');' at 400 it takes 400 + 2 - 40 = 362 characters. simplified() turns the
    // schema's line breaks into spaces, so makeTable sees a single statement.
    const qsizetype from = sql.indexOf(QStringLiteral("CREATE TABLE zhu"));
    makeTable(sql.mid(from, sql.indexOf(QStringLiteral(");"), from) + 2 - from).simplified());
}

void TestPatientPanel::init()
{
    m_station = std::make_unique<StationFixture>(true);
    QVERIFY(m_station->isValid());
    QString error;
    QVERIFY2(db_open(&error), qPrintable(error));
    // Every slot starts on the small table; slots that need the station's own columns replace it
    // with makeStationTable.
    makeTable(QString::fromUtf8(kSmallTable));
    // Clears captions, texts and the write count, and points doc back at the current examination
    // before the fake is installed.
    m_report = FakeReport();
    records::setReportSideOverride(&m_report);
    // Otherwise hooks set by an earlier slot would still be called.
    panelHooks() = PanelHooks();
}

void TestPatientPanel::cleanup()
{
    // Deleting the loaded panels makes the next instance() build new ones; deleting a null pointer
    // does nothing when a slot never built one.
    delete w_fieldwrite::loaded();
    delete w_fieldopen::loaded();
    records::setReportSideOverride(nullptr);
    m_station.reset();
}

void TestPatientPanel::construction()
{
    w_fieldwrite *cur = w_fieldwrite::instance();
    w_fieldopen *open = w_fieldopen::instance();
    QCOMPARE(captionsOf(cur), (QStringList{"A", "B", "报告日期"}));
    QCOMPARE(captionsOf(open), (QStringList{"A", "B"}));
    const QString today = records::dayText(QDate::currentDate());
    // Right after construction the report date holds the day only; s_new below adds a time after a
    // space.
    QCOMPARE(cur->fieldText(QStringLiteral("报告日期")), today);   // the build: date only
    QCOMPARE(open->fieldText(0), QString());
    // One row a field, in member order, each box beside its caption.
    const int step = cur->c_field[1]->y() - cur->c_field[0]->y();
    QVERIFY(step > 15);
    QCOMPARE(cur->c_field[2]->y() - cur->c_field[1]->y(), step);
    QCOMPARE(cur->t_field[2]->y(), cur->c_field[2]->y() - 4);
    QCOMPARE(cur->findChildren<QComboBox *>(QStringLiteral("t_field")).size(), 3);

    cur->s_new();
    QVERIFY(cur->fieldText(QStringLiteral("报告日期")).startsWith(today + QLatin1Char(' ')));
    // s_new marks the new examination as not printed and leaves the loading flag cleared when it
    // returns.
    QCOMPARE(currentDocument().printed(), QStringLiteral("否"));
    QVERIFY(!appState().g_fields_loading);
}

void TestPatientPanel::stationTableAndRebuild()
{
    // The station's own table starts with 标识号, which no panel shows.
    makeStationTable();
    w_fieldwrite *cur = w_fieldwrite::instance();
    // 标识号 is the table's first column, but it is skipped, so 报告日期 takes index 0.
    QCOMPARE(cur->fieldCaption(0), QStringLiteral("报告日期"));
    QCOMPARE(cur->fieldIndex(QStringLiteral("标识号")), -1);
    QCOMPARE(cur->fieldCount(), 22);
    // One referring and one examining doctor box; the due date starts empty, for men too.
    QVERIFY(cur->fieldIndex(QStringLiteral("送诊医师")) >= 0);
    QVERIFY(cur->fieldIndex(QStringLiteral("送检医师")) >= 0);
    QCOMPARE(cur->fieldIndex(QStringLiteral("送诊医生")), -1);
    QCOMPARE(cur->fieldIndex(QStringLiteral("送检医生")), -1);
    cur->s_new();
    QCOMPARE(cur->fieldText(QStringLiteral("预产期")), QString());
    const int grownHeight = cur->pic_dsgn->height();
    QVERIFY(grownHeight > 471);
    // The canvas is taller than the frame: the vertical bar scrolls it, no horizontal bar.
    QVERIFY(!cur->VS1->isHidden());
    QVERIFY(cur->HS1->isHidden());
    // The bar's range is how far the canvas reaches below the frame: a 900 pixel canvas in a 400
    // pixel frame gives a maximum of 500. Each value moves the canvas up by that many pixels, as
    // the -30 below shows.
    QCOMPARE(cur->VS1->maximum(), grownHeight - cur->pic_box->contentsRect().height());
    cur->VS1->setValue(30);
    QCOMPARE(cur->pic_dsgn->y(), -30);

    // The designer adds a column in the middle and drops one: rebuilt by caption.
    cur->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三"));
    makeTable(QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 报告日期 DATETIME, 姓名 VARCHAR(50), 新列 VARCHAR(10), 性别 VARCHAR(10));"));
    QVERIFY(db_query(QStringLiteral("select * from zhu")));
    cur->s_showfields();
    // The rebuild follows the new table's column order, still without 标识号, and clears the text
    // typed into 姓名 before it.
    QCOMPARE(captionsOf(cur), (QStringList{"报告日期", "姓名", "新列", "性别"}));
    QCOMPARE(cur->fieldText(QStringLiteral("姓名")), QString());
    // Fewer rows than before leave the canvas at its grown height.
    QCOMPARE(cur->pic_dsgn->height(), grownHeight);      // the canvas only grows
    // Every combo box of the panel is one of t_field, so the dropped column's box is gone.
    QCOMPARE(cur->t_field.size(), cur->findChildren<QComboBox *>().size());
}

void TestPatientPanel::numberingAdvancesOnlyAtFirstGoodSave()
{
    const QString nf = records::numberingFile();
    const QString sec = QStringLiteral("递增字段");
    // A counts from 1000 with the prefix CT from Aq, so the panel shows CT1000. B counts from 50
    // but has the default 门诊 under 默认字段, keyed by its caption with the full-width colon.
    ini_write(sec, QStringLiteral("A"), QStringLiteral("1000"), nf);
    ini_write(sec, QStringLiteral("Aq"), QStringLiteral("CT"), nf);
    ini_write(sec, QStringLiteral("B"), QStringLiteral("50"), nf);
    ini_write(QStringLiteral("默认字段"), QStringLiteral("B："), QStringLiteral("门诊"), records::defaultFile());
    QStringList offered;
    panelHooks().newExamPrecaptureImport = [&](const QString &c, const QString &v) { offered << c + "=" + v; };

    w_fieldwrite *cur = w_fieldwrite::instance();
    QCOMPARE(cur->fieldText(QStringLiteral("A")), QStringLiteral("CT1000"));
    QCOMPARE(cur->fieldText(QStringLiteral("B")), QStringLiteral("门诊"));   // the default wins
    QVERIFY(offered.isEmpty());                                            // the build offers nothing
    cur->s_new();
    // Only s_new offers values, and B is offered its counter value 50 even though its box shows
    // the default.
    QCOMPARE(offered, (QStringList{"A=CT1000", "B=50"}));

    // Number 7 with savedOnce false makes the next save the examination's first.
    placeNumber(currentDocument(), QStringLiteral("7"));
    currentDocument().setSavedOnce(false);
    // A write the database refuses: the operator is told, nothing advances, texts stay.
    cur->setFieldText(QStringLiteral("A"), QStringLiteral("boom"));
    // The trigger refuses the row. The save returns false, one message quotes the database's
    // error, the counter stays at 1000, and the typed text is kept.
    QVERIFY(!reportdocs::saveCurrentExam());
    QCOMPARE(DialogSeam::messages().size(), 1);
    QVERIFY(DialogSeam::messages().first().contains(QStringLiteral("refused by test")));
    QCOMPARE(ini_read(sec, QStringLiteral("A"), nf), QStringLiteral("1000"));
    QCOMPARE(cur->fieldText(QStringLiteral("A")), QStringLiteral("boom"));

    cur->setFieldText(QStringLiteral("A"), QStringLiteral("CT1000"));
    // The first good save advances every counter by one, B included: 1000 to 1001 and 50 to 51.
    QVERIFY(reportdocs::saveCurrentExam());
    QVERIFY(currentDocument().recordWritten());
    QCOMPARE(ini_read(sec, QStringLiteral("A"), nf), QStringLiteral("1001"));
    QCOMPARE(ini_read(sec, QStringLiteral("B"), nf), QStringLiteral("51"));   // advances under its default too
    // A later save leaves the counters alone. The row for 标识号 7 is updated in place: still one
    // row, holding the saved A.
    currentDocument().setSavedOnce(true);
    QVERIFY(reportdocs::saveCurrentExam());
    QCOMPARE(ini_read(sec, QStringLiteral("A"), nf), QStringLiteral("1001"));
    QSqlQuery q(g_db_connection());
    QVERIFY(q.exec(QStringLiteral("select count(*), max(A) from zhu where 标识号=7")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toString(), QStringLiteral("CT1000"));

    // The opened panel writes the stored row in place.
    placeNumber(openedDocument(), QStringLiteral("7"));
    w_fieldopen *open = w_fieldopen::instance();
    open->setFieldText(QStringLiteral("A"), QStringLiteral("改过"));
    reportInFront().setOpened(true);
    QVERIFY(reportdocs::saveBg());
    QVERIFY(q.exec(QStringLiteral("select A from zhu where 标识号=7")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("改过"));
}

void TestPatientPanel::mirrorBothWays()
{
    // B： appears twice and C： has no panel field; texts must match captions in length.
    m_report.captions = QStringList{"A：", "B：", "B：", "C："};
    m_report.texts = QStringList{"", "", "", ""};
    w_fieldwrite *cur = w_fieldwrite::instance();

    // Panel to report: the first report field of that caption only.
    cur->t_field[1]->setEditText(QStringLiteral("乙"));
    QCOMPARE(m_report.texts, (QStringList{"", "乙", "", ""}));

    // Report to panel, and the exchange ends after one echo.
    m_report.writes = 0;
    m_report.setFieldText(0, QStringLiteral("甲"));
    QCOMPARE(cur->fieldText(0), QStringLiteral("甲"));
    QCOMPARE(m_report.writes, 1);
    m_report.setFieldText(3, QStringLiteral("无此栏"));   // no panel field: nothing
    QVERIFY(currentDocument().recordValue(QStringLiteral("C")).isNull());
    QCOMPARE(currentDocument().recordValue(QStringLiteral("A")), QStringLiteral("甲"));

    // A column that names a report body takes its value there.
    currentDocument().setBodies({QStringLiteral("B")});
    currentDocument().setBody(0, QByteArray("{\\rtf1 多行}"), QStringLiteral("多行"));
    cur->setFieldText(1, QStringLiteral("typed"));
    QCOMPARE(cur->fieldText(1), QStringLiteral("在报告内多行区输入"));
    QCOMPARE(m_report.texts[1], QStringLiteral("在报告内多行区输入"));

    // The opened report's edits go to the opened examination and its panel.
    w_fieldopen *open = w_fieldopen::instance();
    // With the opened report in front and the fake pointed at openedDocument(), the report's edit
    // reaches the opened panel only. The current panel keeps 甲, and the opened panel's s_new
    // empties it again.
    reportInFront().setOpened(true);
    m_report.doc = &openedDocument();
    m_report.setFieldText(0, QStringLiteral("丙"));
    QCOMPARE(open->fieldText(0), QStringLiteral("丙"));
    QCOMPARE(cur->fieldText(0), QStringLiteral("甲"));
    open->s_new();
    QCOMPARE(open->fieldText(0), QString());
}

void TestPatientPanel::modifiedFlag()
{
    w_fieldwrite *cur = w_fieldwrite::instance();
    w_fieldopen *open = w_fieldopen::instance();
    currentDocument().setModified(false);
    cur->s_new();
    // s_new resets the fields while loading, which does not count as a change; a key typed into a
    // box does.
    QVERIFY(!currentDocument().modified());          // the reset runs while loading

    QTest::keyClicks(cur->t_field[0], QStringLiteral("x"));
    QCOMPARE(cur->fieldText(0), QStringLiteral("x"));
    QVERIFY(currentDocument().modified());

    currentDocument().setModified(false);
    // With the opened report in front, neither panel's setFieldText marks the current examination
    // modified. Once the report is back behind, the opened panel's edit still does not.
    reportInFront().setOpened(true);
    cur->setFieldText(0, QStringLiteral("y"));
    open->setFieldText(0, QStringLiteral("y"));
    QVERIFY(!currentDocument().modified());
    reportInFront().setOpened(false);
    open->setFieldText(0, QStringLiteral("z"));
    QVERIFY(!currentDocument().modified());
}

void TestPatientPanel::listPickAndPhrases()
{
    const QString list = m_station->path(QStringLiteral("set_info/bg_info/field_list/A.flt"));
    // The list file is GBK with CRLF line ends. The blank middle line becomes an empty entry, so
    // the box holds three items.
    QVERIFY(writeGbkFile(list, QStringLiteral("男\r\n\r\n女")));
    m_report.captions = QStringList{"A："};
    m_report.texts = QStringList{""};
    w_fieldwrite *cur = w_fieldwrite::instance();
    cur->show();
    QVERIFY(QTest::qWaitForWindowExposed(cur));
    cur->setFieldText(0, QStringLiteral("typed"));
    currentDocument().setModified(false);

    // Focusing the box fills it from A.flt, keeps the typed text and the modified flag as they
    // were, and records field 0 as the last focused.
    cur->t_field[0]->setFocus();
    QTRY_VERIFY(cur->t_field[0]->hasFocus());
    QComboBox *box = cur->t_field[0];
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(1), QString());
    QCOMPARE(box->currentText(), QStringLiteral("typed"));
    QVERIFY(!currentDocument().modified());          // refilling the list is no change
    QCOMPARE(cur->lastFocusedField(), 0);

    // An entry chosen from the list reaches the report without marking it modified.
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    const QModelIndex she = box->model()->index(2, 0);
    box->view()->setCurrentIndex(she);
    const QPoint at = box->view()->visualRect(she).center();
    QTest::mouseMove(box->view()->viewport(), at);
    QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(box->currentText(), QStringLiteral("女"));
    QCOMPARE(m_report.texts[0], QStringLiteral("女"));
    QVERIFY(!currentDocument().modified());

    // A missing list leaves the entries as they were.
    QFile::remove(list);
    cur->t_field[1]->setFocus();
    cur->t_field[0]->setFocus();
    QTRY_VERIFY(cur->t_field[0]->hasFocus());
    QCOMPARE(box->count(), 3);
}

void TestPatientPanel::typedTextIsNotCompleted()
{
    // Typing the start of a list entry keeps what was typed, in the box and in the record.
    QVERIFY(writeGbkFile(m_station->path(QStringLiteral("set_info/bg_info/field_list/A.flt")),
                         QStringLiteral("胃镜\r\nCT平扫")));
    m_report.captions = QStringList{"A："};
    m_report.texts = QStringList{""};
    w_fieldwrite *cur = w_fieldwrite::instance();
    cur->show();
    QVERIFY(QTest::qWaitForWindowExposed(cur));
    QComboBox *box = cur->t_field[0];
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QCOMPARE(box->count(), 2);
    // CT is the start of CT平扫, yet the box keeps CT instead of completing it.
    QTest::keyClicks(box->lineEdit(), QStringLiteral("CT"));
    QCOMPARE(box->currentText(), QStringLiteral("CT"));
    // Chinese comes from the input method as a committed string.
    box->lineEdit()->clear();
    // An input method commits 胃, the start of 胃镜, then Tab leaves the box. The box, the report
    // field and the panel all keep 胃.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("胃"));
    QApplication::sendEvent(box->lineEdit(), &commit);
    QTest::keyClick(box->lineEdit(), Qt::Key_Tab);
    QCOMPARE(box->currentText(), QStringLiteral("胃"));
    QCOMPARE(m_report.texts[0], QStringLiteral("胃"));
    QCOMPARE(cur->fieldText(0), QStringLiteral("胃"));
}

void TestPatientPanel::enterWalksOn()
{
    QStringList checked;
    // The check sees caption=value of the field being left; returning false keeps the focus there.
    panelHooks().enterPrecaptureCheck = [&](const QString &c, const QString &v) {
        checked << c + "=" + v;
        return v != QStringLiteral("stop");
    };
    w_fieldwrite *cur = w_fieldwrite::instance();
    cur->show();
    QVERIFY(QTest::qWaitForWindowExposed(cur));
    cur->activateWindow();
    cur->setFieldText(0, QStringLiteral("1"));
    cur->t_field[0]->setFocus();
    QTRY_VERIFY(cur->t_field[0]->hasFocus());
    // Enter on A holding 1 calls the check once and moves on to B.
    QTest::keyClick(cur->t_field[0], Qt::Key_Return);
    QTRY_VERIFY(cur->t_field[1]->hasFocus());
    QCOMPARE(checked, QStringList{"A=1"});
    // The check refuses stop, so Enter on B leaves the focus on B.
    cur->setFieldText(1, QStringLiteral("stop"));
    QTest::keyClick(cur->t_field[1], Qt::Key_Return);
    QVERIFY(cur->t_field[1]->hasFocus());
    // Enter on the last field, 报告日期, moves the focus to cmd_next.
    cur->t_field[2]->setFocus();
    QTest::keyClick(cur->t_field[2], Qt::Key_Return);
    QTRY_VERIFY(cur->cmd_next->hasFocus());

    w_fieldopen *open = w_fieldopen::instance();
    open->show();
    QVERIFY(QTest::qWaitForWindowExposed(open));
    open->activateWindow();
    // B is the opened panel's last field, and that panel has no cmd_next, so Enter keeps the focus
    // there.
    open->t_field[1]->setFocus();
    QTRY_VERIFY(open->t_field[1]->hasFocus());
    QTest::keyClick(open->t_field[1], Qt::Key_Return);
    QVERIFY(open->t_field[1]->hasFocus());
}

void TestPatientPanel::enterReachesEveryField_data()
{
    QTest::addColumn<bool>("stationTable");
    QTest::addColumn<bool>("current");
    QTest::newRow("current, small table") << false << true;
    QTest::newRow("opened, small table") << false << false;
    QTest::newRow("current, station table") << true << true;
    QTest::newRow("opened, station table") << true << false;
}

// Enter takes the operator from each field to the next, the next-to-last to the last, and from
// the last to 录入下一个 (the opened panel has none: it stays); what is typed after each Enter
// is that field's value.
void TestPatientPanel::enterReachesEveryField()
{
    QFETCH(bool, stationTable);
    QFETCH(bool, current);
    if (stationTable)
        makeStationTable();
    PatientPanel *panel = current ? static_cast<PatientPanel *>(w_fieldwrite::instance()) : w_fieldopen::instance();
    const int n = panel->fieldCount();
    QVERIFY(n >= 2);
    // Every field starts empty, so the check at the end sees only typed text.
    for (int i = 0; i < n; ++i)
        panel->setFieldText(i, QString());
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    panel->activateWindow();
    panel->t_field[0]->setFocus();
    QTRY_VERIFY(panel->t_field[0]->hasFocus());
    // The main Enter and the keypad's, in turn.
    for (int i = 1; i < n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Return : Qt::Key_Enter);
        QTRY_VERIFY2(panel->t_field[i]->hasFocus(), qPrintable(panel->fieldCaption(i)));
        // Field i gets v plus its index, so field 3 holds v3, while field 0 is never typed into.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("v%1").arg(i));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (current)
        QTRY_VERIFY(static_cast<w_fieldwrite *>(panel)->cmd_next->hasFocus());
    else
        QVERIFY(panel->t_field[n - 1]->hasFocus());
    // Captions serve as the record's column names; field 0 stays empty and every other field holds
    // its typed value.
    for (int i = 0; i < n; ++i)
        QCOMPARE(panel->document().recordValue(panel->fieldCaption(i)), i ? QStringLiteral("v%1").arg(i) : QString());
}

void TestPatientPanel::placeKept()
{
    const QString set = setIniPath();
    const QString sec = QStringLiteral("病人信息当前");
    // Place and size are stored in twips, 15 to a pixel here: a top of 1500 gives y 100, and a
    // left of -300 comes back as x 0.
    ini_write(sec, QStringLiteral("left"), QStringLiteral("-300"), set);
    ini_write(sec, QStringLiteral("top"), QStringLiteral("1500"), set);
    ini_write(sec, QStringLiteral("height"), QStringLiteral("7000"), set);
    ini_write(sec, QStringLiteral("width"), QStringLiteral("9000"), set);
    w_fieldwrite *cur = w_fieldwrite::instance();
    w_fieldopen *open = w_fieldopen::instance();
    QCOMPARE(cur->pos(), QPoint(0, 100));
    // The height stays in twips as stored. The width comes back as 355 pixels and the opened
    // panel's height as 548, neither taken from these entries.
    QCOMPARE(cur->heightTwips(), 7000);
    QCOMPARE(cur->width(), 355);
    QCOMPARE(open->pos(), QPoint(0, 100));
    QCOMPARE(open->height(), 548);

    // cmdsizeu takes 80 twips off (7000 to 6920) but not below 6500. cmdsized adds 80 (6500 to
    // 6580), and cmd_next stays 10 pixels under the frame.
    cur->cmdsizeu->click();
    QCOMPARE(cur->heightTwips(), 6920);
    cur->setHeightTwips(6500);
    cur->cmdsizeu->click();
    QCOMPARE(cur->heightTwips(), 6500);
    cur->cmdsized->click();
    QCOMPARE(cur->heightTwips(), 6580);
    QCOMPARE(cur->cmd_next->y(), cur->pic_box->y() + cur->pic_box->height() + 10);

    cur->show();
    // Closing only hides the panel and stores its place in twips: x 200 and y 300 give 3000 and
    // 4500.
    cur->move(200, 300);
    cur->close();
    QVERIFY(!cur->isVisible());
    QCOMPARE(w_fieldwrite::loaded(), cur);   // closing only hides
    QCOMPARE(ini_read(sec, QStringLiteral("left"), set), QStringLiteral("3000"));
    QCOMPARE(ini_read(sec, QStringLiteral("top"), set), QStringLiteral("4500"));
    QCOMPARE(ini_read(sec, QStringLiteral("height"), set), QStringLiteral("6580"));
    // Closing the opened panel leaves the current panel's 病人信息当前 entry as it was.
    open->show();
    open->close();
    QVERIFY(!open->isVisible());
    QCOMPARE(ini_read(sec, QStringLiteral("left"), set), QStringLiteral("3000"));
}

// A place or height beyond any screen is a damaged entry: as if never stored, said once.
void TestPatientPanel::placeBeyondTheScreen()
{
    const QString set = setIniPath();
    const QString sec = QStringLiteral("病人信息当前");
    // A left of 122881 twips and a height of 1e300 count as never stored. The panel falls back to
    // x 806 and a height of 8130 twips, keeps the top of 1500 as y 100, and shows one message
    // naming the ini file.
    ini_write(sec, QStringLiteral("left"), QStringLiteral("122881"), set);
    ini_write(sec, QStringLiteral("top"), QStringLiteral("1500"), set);
    ini_write(sec, QStringLiteral("height"), QStringLiteral("1e300"), set);
    w_fieldwrite *cur = w_fieldwrite::instance();
    QCOMPARE(cur->pos(), QPoint(806, 100));
    QCOMPARE(cur->heightTwips(), 8130);
    QCOMPARE(DialogSeam::messages().size(), 1);
    QVERIFY(DialogSeam::messages().first().contains(set));
}

QTEST_MAIN(TestPatientPanel)
#include "tst_patientpanel.moc"
