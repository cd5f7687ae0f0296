// The time to open the case browser on 100,000 stored examinations, to its first painted page.
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "frame/state/appstate.h"
#include "platform/db.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <memory>

// A benchmark over one database filled once for the whole run. Its single test times how long the
// case browser takes to open to its first painted grab; the re-queries after a change of view
// range are only logged.
class TestManageBench : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

private Q_SLOTS:
    void initTestCase()
    {
        // The fixture and database are set up once, in initTestCase rather than init, so the
        // 100,000-row insert runs a single time for every test in the class.
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QSqlQuery q(g_db_connection());
        // 100,000 examinations over about three years, every column of a real row filled.
        QVERIFY(q.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO zhu (标识号, 报告日期, 检查号, 姓名, 性别, 年龄, 住院号, 送诊科室, 检查部位, 临床诊断, "
            "检查所见, 诊断意见, 报告医师, 报告时间, 打印, 采集) "
            "SELECT i, datetime('2013-01-01 08:00:00', '+' || (i * 15) || ' minutes'), 'J' || i, '病人' || i, "
            "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, (i % 90) || '岁', 'Z' || i, '消化内科', '胃', '胃炎', "
            "'食管黏膜光滑，血管纹理清晰，齿状线清楚。胃底黏液湖清。', '慢性浅表性胃炎', '王医生', "
            "datetime('2013-01-01 08:00:00', '+' || (i * 15) || ' minutes'), '是', '是' FROM n")));
    }
    void cleanupTestCase()
    {
        // The browser, if one is open, is deleted before the database is closed and the fixture is
        // reset: the reverse of the order they were set up in.
        if (w_manage *m = w_manage::loaded())
            delete m;
        db_close();
        st.reset();
    }

    void openOnAHundredThousandRows()
    {
        QElapsedTimer t;
        t.start();
        w_manage::wblgl();
        w_manage *m = w_manage::loaded();
        QVERIFY(m);
        // grab() forces the window to paint, so the time read on the next line covers both opening
        // the browser and drawing its first page.
        const QImage page = m->grab().toImage();   // the first page painted
        const qint64 ms = t.elapsed();
        QVERIFY(!page.isNull());
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 100000 人"));
        // Row 99999 is the zero-based index of the 100,000th and last row, whose 标识号 of 100000
        // also becomes the selected examination id.
        QCOMPARE(m->dgd_currday->currentIndex().row(), 99999);
        QCOMPARE(appState().g_sel_exam_id, QStringLiteral("100000"));
        qInfo("case browser opened on 100000 rows in %lld ms", ms);

        // A change of view range re-queries as fast.
        t.restart();
        m->cb_mrbl->setCurrentIndex(6);
        m->grab();
        qInfo("view range re-query in %lld ms", t.elapsed());
        t.restart();
        m->cb_mrbl->setCurrentIndex(7);
        m->grab();
        qInfo("all rows re-query in %lld ms", t.elapsed());
        // Only the opening time is bounded. The check comes last so that the two re-query timings
        // are printed even when opening is too slow.
        QVERIFY2(ms < 5000, "opening took more than five seconds");
    }
};

QTEST_MAIN(TestManageBench)
#include "tst_managebench.moc"
