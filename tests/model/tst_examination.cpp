// The examination shown: every value an operation reads or writes through it belongs to one
// examination, the current one or the opened one, never a mix of both.
#include "model/appstate.h"
#include "model/examination.h"

#include <QTest>

class TestExamination : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownExaminationIsOneExamination_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("current") << false;
        QTest::newRow("opened") << true;
    }
    void shownExaminationIsOneExamination()
    {
        QFETCH(bool, opened);
        resetAppState();
        AppState &s = appState();
        s.g_cur_exam_id = QStringLiteral("7");
        s.g_cur_exam_dir = QStringLiteral("/st/2026-12/7/");
        s.g_cur_image_dir = QStringLiteral("/st/2026-12/7/image/");
        s.g_open_exam_id = QStringLiteral("3");
        s.g_open_exam_dir = QStringLiteral("/st/2026-11/3/");
        s.g_open_image_dir = QStringLiteral("/st/2026-11/3/image/");
        s.g_cur_report_saved = false;
        s.g_opened_report = opened;

        const Examination e = shownExamination();
        QCOMPARE(e.opened, opened);
        QCOMPARE(e.id, opened ? QStringLiteral("3") : QStringLiteral("7"));
        QVERIFY(e.dir.startsWith(opened ? QStringLiteral("/st/2026-11/3") : QStringLiteral("/st/2026-12/7")));
        QVERIFY(e.imageDir.startsWith(e.dir));
        QCOMPARE(e.saved(), opened);   // the opened one is stored; the current one not yet

        // A write through the view lands on that examination only.
        e.printed = QStringLiteral("是");
        e.modified = true;
        QCOMPARE(s.g_open_printed == QStringLiteral("是"), opened);
        QCOMPARE(s.g_cur_printed == QStringLiteral("是"), !opened);
        QCOMPARE(s.g_open_report_modified, opened);
        QCOMPARE(s.g_report_modified, !opened);

        s.g_cur_report_saved = true;
        QVERIFY(currentExamination(s).saved());
    }
};

QTEST_MAIN(TestExamination)
#include "tst_examination.moc"
