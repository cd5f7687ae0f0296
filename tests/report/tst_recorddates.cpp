// A date field's text at a save (F7): a date in a form the station writes or an operator types
// is stored; a text that is no date, or an empty one where the row keeps its date all the same,
// is said with the values not saved, and the field, the report page and the report saved show
// the date the row keeps, so the page and the row never disagree in silence.
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

namespace {
const QString kReportTime = QStringLiteral("报告时间");
const QString kSaveDate = QStringLiteral("报告日期");
const QString kNotSaved = QStringLiteral("以下内容没有保存到数据库：");
// What a row stands for when it holds the time of the save itself.
const QString kSaveTime = QStringLiteral("<the save's time>");

// The column's value in the row of id as the database holds it.
QString rowText(const QString &id, const QString &column)
{
    QSqlQuery q(g_db_connection());
    if (!q.exec(QStringLiteral("select %1 from zhu where 标识号=%2").arg(column, id)) || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
}

// The value of the report's field of column: on the page and in the report saved in folder.
QString pageValue(w_rpt *r, const QString &column)
{
    for (int j = 0; j < r->fieldCaptions().size(); ++j)
        if (r->fieldCaptions()[j]->text() == column + QStringLiteral("："))
            return r->fieldBoxes()[j]->text();
    return QStringLiteral("<no field>");
}
QString savedValue(const ExamDocument &exam, const QString &column)
{
    ReportLayout layout;
    if (!readReportLayout(savedLayoutPath(exam.dir(), exam.templ()), &layout))
        return QStringLiteral("<no report>");
    for (const LayoutElement &e : layout.field)
        if (e.name == column)
            return e.fieldValue;
    return QStringLiteral("<no field>");
}
} // namespace

class TestRecordDates : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;

private Q_SLOTS:
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        // The template's page shows 报告日期 too, in place of 报告医师.
        const QString tpl = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
        QFile f(tpl);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = fromGbk(f.readAll());
        f.close();
        QVERIFY(text.contains(QStringLiteral("NAME12=报告医师")));
        text.replace(QStringLiteral("NAME12=报告医师"), QStringLiteral("NAME12=报告日期"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(toGbk(text));
        f.close();
        reportdocs::reloadTemplatesIntoCurrent();
        QCOMPARE(pageValue(w_rpt::byTag(QStringLiteral("rpt_cur")), kSaveDate).startsWith(QLatin1Char('<')), false);
        DialogSeam::reset();
    }
    void cleanup()
    {
        appState().g_report_time_is_print_time = false;
        unloadStation();
        st.reset();
    }

    // The examination was saved once with 报告时间 2026-12-01; then the text is typed into its
    // field (of the current examination or of it opened) and F7 pressed.
    void dateFieldAtTheSave_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");     // the line among the values not saved; empty: nothing said
        QTest::addColumn<QString>("row");      // as the database holds it
        QTest::addColumn<QString>("shown");    // field, page and report saved

        const QString kept = QStringLiteral("2026-12-01 00:00:00");
        const QString keptShown = QStringLiteral("2026/12/1");
        struct Form { const char *name, *text, *row; };
        // The forms the station writes (the panel's day and day-and-time, the date aid's, a stored
        // row's) and those an operator types.
        const Form dates[] = {
            {"panel day", "2026/12/5", "2026-12-05 00:00:00"},
            {"panel day and time", "2026/12/5 8:30:05", "2026-12-05 08:30:05"},
            {"date aid, day only", "2026-12-5 ", "2026-12-05 00:00:00"},
            {"date aid with time", "2026-12-5 8:30:05", "2026-12-05 08:30:05"},
            {"stored form", "2026-12-05 08:30:05", "2026-12-05 08:30:05"},
            {"Chinese", "2026年12月5日", "2026-12-05 00:00:00"},
            {"dots", "2026.12.05", "2026-12-05 00:00:00"},
            {"two-digit year", "26-12-5", "2026-12-05 00:00:00"},
            {"the first year kept", "0100-12-05", "0100-12-05 00:00:00"},
        };
        for (bool opened : {false, true}) {
            const char *exam = opened ? "opened" : "current";
            for (const Form &d : dates)
                QTest::addRow("%s, %s", exam, d.name) << opened << kReportTime << QString::fromUtf8(d.text) << QString()
                                                      << QString::fromLatin1(d.row) << QString::fromUtf8(d.text);
            QTest::addRow("%s, a word", exam)
                << opened << kReportTime << QStringLiteral("MARKA1")
                << QStringLiteral("报告时间（“MARKA1”不是日期，仍为 2026/12/1）") << kept << keptShown;
            // A year below 100 typed with three or four digits: no century is guessed for it.
            for (const char *year : {"026-12-05", "0026-12-05", "0099-12-05"})
                QTest::addRow("%s, year %s", exam, year)
                    << opened << kReportTime << QString::fromLatin1(year)
                    << QStringLiteral("报告时间（“%1”不是日期，仍为 2026/12/1）").arg(QLatin1String(year)) << kept
                    << keptShown;
            QTest::addRow("%s, no such day", exam)
                << opened << kReportTime << QStringLiteral("2026-02-30")
                << QStringLiteral("报告时间（“2026-02-30”不是日期，仍为 2026/12/1）") << kept << keptShown;
            QTest::addRow("%s, no such hour", exam)
                << opened << kReportTime << QStringLiteral("2026-12-5 25:00")
                << QStringLiteral("报告时间（“2026-12-5 25:00”不是日期，仍为 2026/12/1）") << kept << keptShown;
        }
        // Emptied: the current examination's row holds no date; a stored row keeps its date.
        QTest::newRow("current, emptied") << false << kReportTime << QString() << QString() << QStringLiteral("NULL")
                                          << QString();
        QTest::newRow("opened, emptied") << true << kReportTime << QString()
                                         << QStringLiteral("报告时间（不能为空，仍为 2026/12/1）") << kept << keptShown;
        // 报告日期 of the current examination is the time of the save, whatever is typed.
        QTest::newRow("current 报告日期, a word")
            << false << kSaveDate << QStringLiteral("MARKA1") << QStringLiteral("报告日期（“MARKA1”不是日期，仍为 %1）")
            << kSaveTime << kSaveTime;
        QTest::newRow("current 报告日期, emptied")
            << false << kSaveDate << QString() << QStringLiteral("报告日期（不能为空，仍为 %1）") << kSaveTime << kSaveTime;
    }
    void dateFieldAtTheSave()
    {
        QFETCH(bool, opened);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(QString, row);
        QFETCH(QString, shown);

        w_fieldwrite *current = w_fieldwrite::instance();
        QVERIFY(current->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三")));
        QVERIFY(current->setFieldText(kReportTime, QStringLiteral("2026-12-01")));
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(DialogSeam::messages(), QStringList());
        const QString id = currentDocument().id();
        QCOMPARE(rowText(id, kReportTime), QStringLiteral("2026-12-01 00:00:00"));

        PatientPanel *panel = current;
        w_rpt *report = w_rpt::byTag(QStringLiteral("rpt_cur"));
        if (opened) {
            QVERIFY(reportdocs::openStoredExam(storedExamRow(id)));
            panel = w_fieldopen::instance();
            report = w_rpt::byTag(QStringLiteral("rpt_open"));
            QVERIFY(report);
            QCOMPARE(panel->fieldText(kReportTime), QStringLiteral("2026/12/1"));
        }
        const ExamDocument &exam = report->examination();
        QVERIFY(panel->setFieldText(column, typed));
        QCOMPARE(pageValue(report, column), typed);
        QVERIFY(reportdocs::saveBg());

        if (row == kSaveTime) {
            const QDateTime saved = QDateTime::fromString(rowText(id, column), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            QVERIFY2(saved.isValid() && qAbs(saved.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(rowText(id, column)));
            row = rowText(id, column);
            shown = recordValueText(saved);
            said = said.arg(shown);
        }
        const QString messages = DialogSeam::messages().join(QLatin1Char('\n'));
        if (said.isEmpty())
            QVERIFY2(messages.isEmpty(), qPrintable(messages));
        else
            QCOMPARE(messages, kNotSaved + QLatin1Char('\n') + said);
        QCOMPARE(rowText(id, column), row);
        // Nothing else refused: the name is saved as typed.
        QCOMPARE(rowText(id, QStringLiteral("姓名")), QStringLiteral("张三"));
        QCOMPARE(panel->fieldText(column), shown);
        QCOMPARE(pageValue(report, column), shown);
        QCOMPARE(savedValue(exam, column), shown);
        QVERIFY(!exam.modified());
    }

    // A save whose row is refused keeps the field as typed: nothing was saved to agree with.
    void refusedRowKeepsTheTypedText()
    {
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON zhu WHEN NEW.姓名 = 'boom' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        w_fieldwrite *panel = w_fieldwrite::instance();
        QVERIFY(panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("boom")));
        QVERIFY(panel->setFieldText(kReportTime, QStringLiteral("MARKA1")));
        QVERIFY(!reportdocs::saveBg());
        const QString messages = DialogSeam::messages().join(QLatin1Char('\n'));
        QVERIFY2(messages.contains(QStringLiteral("refused by test")) && !messages.contains(QStringLiteral("MARKA1")),
                 qPrintable(messages));
        QCOMPARE(panel->fieldText(kReportTime), QStringLiteral("MARKA1"));
        QCOMPARE(pageValue(w_rpt::byTag(QStringLiteral("rpt_cur")), kReportTime), QStringLiteral("MARKA1"));
        QCOMPARE(rowText(currentDocument().id(), kReportTime), QStringLiteral("<no row>"));
    }

    // Under the print-time rule 报告时间 is the day of the save: a word typed there shows that
    // day after the save, as the row holds it.
    void printTimeRuleKeepsTheDay()
    {
        appState().g_report_time_is_print_time = true;
        w_fieldwrite *panel = w_fieldwrite::instance();
        QVERIFY(panel->setFieldText(kReportTime, QStringLiteral("MARKA1")));
        QVERIFY(reportdocs::saveBg());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/M/d"));
        QCOMPARE(DialogSeam::messages(),
                 QStringList{kNotSaved + QStringLiteral("\n报告时间（“MARKA1”不是日期，仍为 %1）").arg(today)});
        const QString id = currentDocument().id();
        QCOMPARE(rowText(id, kReportTime), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
        QCOMPARE(panel->fieldText(kReportTime), today);
        QCOMPARE(savedValue(currentDocument(), kReportTime), today);
    }
};

QTEST_MAIN(TestRecordDates)
#include "tst_recorddates.moc"
