// The current patient panel and a real report window: every edit reaches the other side, a
// report body named like a column takes that column's value at the save; the current and
// the opened examination each fill their own report, whichever is shown.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

class TestReportMirror : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void editsMeetBothWays();
    void bodyGivesItsColumn();
    void eachExaminationFillsItsOwnReport();

private:
    int reportField(const QString &column) const;
    std::unique_ptr<StationFixture> m_station;
    w_rpt *m_rpt = nullptr;
    w_fieldwrite *m_panel = nullptr;
};

int TestReportMirror::reportField(const QString &column) const
{
    for (int j = 0; j < m_rpt->fieldCaptions().size(); ++j) {
        if (m_rpt->fieldCaptions()[j]->text() == column + QStringLiteral("："))
            return j;
    }
    return -1;
}

void TestReportMirror::init()
{
    m_station = std::make_unique<StationFixture>();
    QVERIFY(m_station->isValid());
    QVERIFY(db_open());
    m_panel = w_fieldwrite::instance();
    m_rpt = w_rpt::create(QStringLiteral("rpt_cur"));
    AppState &st = appState();
    currentDocument().setTemplate(QStringLiteral("内镜报告"));
    // A save writes the report's files there, never into the working folder.
    currentDocument().place(currentDocument().id(), currentDocument().monthDir(), m_station->path(QStringLiteral("2026-12/12/")));
    st.g_layout_path = m_station->path(QStringLiteral("rpt_template/内镜报告.ini"));
    m_panel->setFieldText(QStringLiteral("年龄"), QStringLiteral("30岁"));
    m_rpt->s_loadrpt();
    reportInFront().setOpened(false);
}

void TestReportMirror::cleanup()
{
    delete m_rpt;
    delete w_fieldwrite::loaded();
    m_station.reset();
}

void TestReportMirror::editsMeetBothWays()
{
    // The load takes the panel's values.
    QCOMPARE(m_rpt->fieldBoxes()[reportField(QStringLiteral("年龄"))]->text(), QStringLiteral("30岁"));

    m_panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三"));
    QCOMPARE(m_rpt->fieldBoxes()[reportField(QStringLiteral("姓名"))]->text(), QStringLiteral("张三"));

    currentDocument().setModified(false);
    m_rpt->fieldBoxes()[reportField(QStringLiteral("性别"))]->setText(QStringLiteral("男"));
    QCOMPARE(m_panel->fieldText(QStringLiteral("性别")), QStringLiteral("男"));
    QVERIFY(currentDocument().modified());
}

void TestReportMirror::bodyGivesItsColumn()
{
    int body = -1;
    for (int k = 0; k < m_rpt->bodyCount(); ++k) {
        if (m_rpt->body(k)->toolTip() == QStringLiteral("检查所见"))
            body = k;
    }
    QVERIFY(body >= 0);
    m_panel->setFieldText(QStringLiteral("检查所见"), QStringLiteral("typed"));
    QCOMPARE(m_panel->fieldText(QStringLiteral("检查所见")), QStringLiteral("在报告内多行区输入"));

    m_rpt->body(body)->setPlainText(QStringLiteral("胃窦黏膜光滑"));
    placeNumber(currentDocument(), QStringLiteral("12"));
    QVERIFY(reportdocs::saveCurrentExam());
    QSqlQuery q(g_db_connection());
    QVERIFY(q.exec(QStringLiteral("select 检查所见, 年龄 from zhu where 标识号=12")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("胃窦黏膜光滑"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("30岁"));
}

void TestReportMirror::eachExaminationFillsItsOwnReport()
{
    w_rpt *open = w_rpt::create(QStringLiteral("rpt_open"));
    w_fieldopen *openPanel = w_fieldopen::instance();
    openedDocument().setTemplate(QStringLiteral("内镜报告"));
    openedDocument().place(openedDocument().id(), openedDocument().monthDir(), m_station->path(QStringLiteral("2026-11/3/")));
    // The opened examination's saved report, which no save of the current one may touch.
    QVERIFY(QDir().mkpath(openedDocument().dir()));
    const QString storedLayout = openedDocument().dir() + QStringLiteral("内镜报告_report.ini");
    {
        QFile f(storedLayout);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[stored]\r\n") > 0);
    }
    open->s_loadrpt();
    reportInFront().setOpened(true);
    auto bodyOf = [](w_rpt *r, const QString &name) -> RichTextBox * {
        for (RichTextBox *b : r->bodies()) {
            if (b->toolTip() == name)
                return b;
        }
        return nullptr;
    };
    const int name = reportField(QStringLiteral("姓名"));   // both reports have one layout
    QVERIFY(name >= 0);
    QVERIFY(bodyOf(m_rpt, QStringLiteral("检查所见")) && bodyOf(open, QStringLiteral("检查所见")));

    // The current panel, typed in while the opened report is in front.
    m_panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
    QCOMPARE(m_rpt->fieldBoxes()[name]->text(), QStringLiteral("王五"));
    QCOMPARE(open->fieldBoxes()[name]->text(), QString());
    QCOMPARE(openPanel->fieldText(QStringLiteral("姓名")), QString());
    // The opened report's own box goes to the opened examination.
    open->fieldBoxes()[name]->setText(QStringLiteral("赵六"));
    QCOMPARE(openPanel->fieldText(QStringLiteral("姓名")), QStringLiteral("赵六"));
    QCOMPARE(m_panel->fieldText(QStringLiteral("姓名")), QStringLiteral("王五"));

    // The current examination's save (as the quit makes it) writes its own bodies.
    bodyOf(m_rpt, QStringLiteral("检查所见"))->setPlainText(QStringLiteral("当前所见"));
    bodyOf(open, QStringLiteral("检查所见"))->setPlainText(QStringLiteral("已存所见"));
    // A save writes only into the folder of its own number.
    currentDocument().place(QStringLiteral("13"), currentDocument().monthDir(), m_station->path(QStringLiteral("2026-12/13/")));
    QVERIFY(reportdocs::saveCurrentExam());
    QSqlQuery q(g_db_connection());
    QVERIFY(q.exec(QStringLiteral("select 检查所见, 姓名 from zhu where 标识号=13")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("当前所见"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("王五"));
    // Its files went into its own folder, the opened examination's stayed as they were.
    QVERIFY(QFileInfo::exists(currentDocument().dir() + QStringLiteral("内镜报告_report.ini")));
    QFile stored(storedLayout);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("[stored]\r\n"));
    QCOMPARE(QDir(openedDocument().dir()).entryList(QDir::Files), QStringList{"内镜报告_report.ini"});

    reportInFront().setOpened(false);
    delete open;
    delete w_fieldopen::loaded();
}

QTEST_MAIN(TestReportMirror)
#include "tst_reportmirror.moc"
