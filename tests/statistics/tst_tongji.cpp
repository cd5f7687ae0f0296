// Statistics: the counting statement (day bounds bound, names bracketed), the counts and sums
// over a seeded database, the window with its grid, total and chart, and the printout of
// every page with its headings.
#include "common/filesizelimit.h"
#include "common/stationfixture.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "printing/pagerender.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "statistics/tongjisql.h"
#include "statistics/w_tongji.h"
#include "statistics/w_tongji_prt.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <memory>

class TestTongji : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QTemporaryDir out;

    bool exec(const QString &sql)
    {
        QSqlQuery q(g_db_connection());
        return q.exec(sql);
    }
    // One examination: its department, its save time, its count of films.
    void seed(const QString &dept, const QString &saved, const QVariant &films)
    {
        QSqlQuery q(g_db_connection());
        q.prepare(QStringLiteral("insert into zhu (标识号, 报告日期, 科别, 片数) values (?, ?, ?, ?)"));
        static int id = 1;
        q.addBindValue(id++);
        q.addBindValue(saved);
        q.addBindValue(dept.isNull() ? QVariant() : QVariant(dept));
        q.addBindValue(films);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // The print window of today's count by department, one examination in 内科.
    w_tongji_prt *printWindowOfOneDepartment()
    {
        seed(QStringLiteral("内科"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00")), 1);
        w_tongji *w = w_tongji::showWindow();
        w->cb_name->setCurrentText(QStringLiteral("科别"));
        w->Command1->click();
        w->Command2->click();
        return w_tongji_prt::loaded();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        qputenv("ES_PRINT_PDF", QFile::encodeName(out.filePath(QStringLiteral("stat.pdf"))));
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        // A station whose designer added an integer column.
        QVERIFY(exec(QStringLiteral("alter table zhu add column 片数 INTEGER")));
    }
    void cleanup()
    {
        // Pointers that follow deletion: a window deletes its own pop-ups with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w && (qobject_cast<w_tongji *>(w) || qobject_cast<w_tongji_prt *>(w)))
                delete w.data();
        db_close();
        st.reset();
    }

    void countQuery_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("sql");
        const QString where = QStringLiteral("FROM zhu WHERE [报告日期] >= ? and [报告日期] < ? GROUP BY ");
        QTest::newRow("count") << QStringLiteral("科别") << QString()
                               << QStringLiteral("select [科别] ,count(*) as 病人数 ") + where + QStringLiteral("[科别]");
        QTest::newRow("count and sum")
            << QStringLiteral("科别") << QStringLiteral("片数")
            << QStringLiteral("select [科别] ,count(*) as 病人数 ,sum([片数]) as [片数合计] ") + where + QStringLiteral("[科别]");
        QTest::newRow("no group") << QString() << QString() << QString();
        QTest::newRow("group not a name") << QStringLiteral("a] from zhu; --") << QString() << QString();
        QTest::newRow("content not a name") << QStringLiteral("科别") << QStringLiteral("x]") << QString();
    }
    void countQuery()
    {
        QFETCH(QString, group);
        QFETCH(QString, content);
        QFETCH(QString, sql);
        const cases::BoundClause q = tongji::countQuery(group, content, QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(q.sql, sql);
        if (!sql.isEmpty())
            QCOMPARE(q.binds, (QVariantList{QStringLiteral("2026-03-01"), QStringLiteral("2026-04-01")}));
    }

    void columnsOffered()
    {
        const tongji::StatColumns c = tongji::statColumns(db_table_columns(QStringLiteral("zhu"), g_db_connection()));
        QCOMPARE(c.sums, QStringList{QStringLiteral("片数")});
        QVERIFY(c.groups.contains(QStringLiteral("科别")));
        QVERIFY(c.groups.contains(QStringLiteral("费用")));   // a real column is no sum
        for (const QString &n : {QStringLiteral("报告日期"), QStringLiteral("标识号")})
            QVERIFY(!c.groups.contains(n) && !c.sums.contains(n));
    }

    // Whole days: the first day from midnight (also a date stored alone), the last day to its
    // last second; the days around them stay out.
    void countsWholeDays_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("patients");
        QTest::addColumn<int>("films");
        QTest::newRow("one day") << QDate(2026, 3, 2) << QDate(2026, 3, 2) << 3 << 6;
        QTest::newRow("two days") << QDate(2026, 3, 2) << QDate(2026, 3, 3) << 4 << 10;
        QTest::newRow("first after last") << QDate(2026, 3, 3) << QDate(2026, 3, 2) << 0 << 0;
    }
    void countsWholeDays()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, patients);
        QFETCH(int, films);
        seed(QStringLiteral("内科"), QStringLiteral("2026-03-01 23:59:59"), 100);
        seed(QStringLiteral("内科"), QStringLiteral("2026-03-02 00:00:00"), 1);
        seed(QStringLiteral("外科"), QStringLiteral("2026-03-02"), 2);
        seed(QStringLiteral("内科"), QStringLiteral("2026-03-02 23:59:59"), 3);
        seed(QStringLiteral("外科"), QStringLiteral("2026-03-03 12:00:00"), 4);
        seed(QStringLiteral("外科"), QStringLiteral("2026-03-04 00:00:00"), 100);
        const cases::BoundClause q = tongji::countQuery(QStringLiteral("科别"), QStringLiteral("片数"), first, last);
        Recordset rs;
        QVERIFY2(rs.open(q.sql, g_db_connection(), q.binds), qPrintable(rs.lastError()));
        QCOMPARE(tongji::totalPatients(rs), patients);
        int sum = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            sum += rs.value(QStringLiteral("片数合计")).toInt();
        QCOMPARE(sum, films);
    }

    void chartRowsKeepWhatNullLeaves()
    {
        seed(QString(), QStringLiteral("2026-03-02 10:00:00"), QVariant());
        seed(QStringLiteral("内科"), QStringLiteral("2026-03-02 11:00:00"), 5);
        const cases::BoundClause q =
            tongji::countQuery(QStringLiteral("科别"), QStringLiteral("片数"), QDate(2026, 3, 2), QDate(2026, 3, 2));
        Recordset rs;
        QVERIFY(rs.open(q.sql, g_db_connection(), q.binds));
        const QVector<tongji::ChartRow> before{{QStringLiteral("旧"), 9, 9}};
        const QVector<tongji::ChartRow> rows = tongji::chartRows(rs, before);
        QCOMPARE(rows.size(), 2);
        // SQLite sorts the Null group first: its label and sum stay those of the chart before.
        QCOMPARE(rows[0].label, QStringLiteral("旧"));
        QCOMPARE(rows[0].count, 1.0);
        QCOMPARE(rows[0].sum, 9.0);
        QCOMPARE(rows[1].label, QStringLiteral("内科"));
        QCOMPARE(rows[1].sum, 5.0);
        // No row: the chart keeps its data.
        Recordset none;
        QVERIFY(none.open(q.sql, g_db_connection(), {QStringLiteral("2000-01-01"), QStringLiteral("2000-01-01")}));
        QCOMPARE(tongji::chartRows(none, rows).size(), 2);
    }

    // Every group is a category of its own with its own count, as the grid lists them: a blank
    // group (Null) as much as a group whose label another group has too (a Null group keeps
    // the label its chart row had before, here 男 from the day before).
    void chartShowsEveryGroup_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("before");   // the day before, counted first when any
        QTest::addColumn<QStringList>("today");    // an empty value is stored as Null, '' as the empty text
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("counts");
        const QString blank;
        QTest::newRow("blank and 男") << QStringLiteral("性别") << QStringList()
                                     << QStringList{blank, blank, blank, QStringLiteral("男")}
                                     << QStringList{blank, QStringLiteral("男")} << QList<double>{3, 1};
        QTest::newRow("blank and 45岁") << QStringLiteral("年龄") << QStringList()
                                       << QStringList{blank, QStringLiteral("45岁"), blank, blank}
                                       << QStringList{blank, QStringLiteral("45岁")} << QList<double>{3, 1};
        QTest::newRow("blank in every row") << QStringLiteral("科别") << QStringList()
                                            << QStringList{blank, blank, blank, blank} << QStringList{blank}
                                            << QList<double>{4};
        QTest::newRow("blank keeping 男") << QStringLiteral("性别") << QStringList{QStringLiteral("男")}
                                         << QStringList{blank, blank, blank, QStringLiteral("男")}
                                         << QStringList{QStringLiteral("男"), QStringLiteral("男")}
                                         << QList<double>{3, 1};
        // Null and the empty text are two groups, both shown blank.
        QTest::newRow("Null and empty text") << QStringLiteral("性别") << QStringList()
                                            << QStringList{blank, blank, QStringLiteral("''"), QStringLiteral("男")}
                                            << QStringList{blank, blank, QStringLiteral("男")} << QList<double>{2, 1, 1};
    }
    void chartShowsEveryGroup()
    {
        QFETCH(QString, column);
        QFETCH(QStringList, before);
        QFETCH(QStringList, today);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, counts);
        const QDate day = QDate::currentDate();
        int id = 1;
        for (const auto &[values, date] : {std::pair{before, day.addDays(-1)}, std::pair{today, day}}) {
            for (const QString &value : values) {
                QSqlQuery q(g_db_connection());
                q.prepare(QStringLiteral("insert into zhu (标识号, 报告日期, %1) values (?, ?, ?)").arg(column));
                q.addBindValue(id++);
                q.addBindValue(date.toString(QStringLiteral("yyyy-MM-dd 09:00:00")));
                q.addBindValue(value.isEmpty() ? QVariant() : value == QLatin1String("''") ? QVariant(QString(""))
                                                                                          : QVariant(value));
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            }
        }
        w_tongji *w = w_tongji::showWindow();
        w->cb_name->setCurrentText(column);
        if (!before.isEmpty()) {
            w->dt_little->setDate(day.addDays(-1));
            w->dt_big->setDate(day.addDays(-1));
            w->Command1->click();
        }
        w->dt_little->setDate(day);
        w->dt_big->setDate(day);
        w->Command1->click();
        QCOMPARE(w->dgd_currday->model()->rowCount(), counts.size());

        // What the category axis shows under each bar, in its order.
        const auto shown = [w] {
            QStringList out;
            for (QAbstractAxis *axis : w->MSChart1->chart()->axes(Qt::Horizontal))
                if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
                    for (QString c : categories->categories())
                        out << c.remove(QChar(0x200B));
            return out;
        };
        // Bars: one category for each group, and its count.
        QCOMPARE(shown(), labels);
        const auto *bars = qobject_cast<QBarSeries *>(w->MSChart1->chart()->series().value(0));
        QVERIFY(bars);
        QList<double> barCounts;
        for (int i = 0; i < bars->barSets().value(0)->count(); ++i)
            barCounts << bars->barSets().value(0)->at(i);
        QCOMPARE(barCounts, counts);
        // Lines: the same categories, a point on each.
        w->Op1[3]->click();
        QCOMPARE(shown(), labels);
        const auto *line = qobject_cast<QLineSeries *>(w->MSChart1->chart()->series().value(0));
        QVERIFY(line);
        QCOMPARE(line->count(), counts.size());
        // The pie: a slice for each group.
        w->Op1[6]->click();
        const auto *pie = qobject_cast<QPieSeries *>(w->MSChart1->chart()->series().value(0));
        QVERIFY(pie);
        QList<double> sliceCounts;
        QStringList sliceLabels;
        for (const QPieSlice *slice : pie->slices()) {
            sliceCounts << slice->value();
            sliceLabels << slice->label();
        }
        QCOMPARE(sliceCounts, counts);
        QCOMPARE(sliceLabels, labels);
    }

    void windowCountsAndCharts()
    {
        const QDate today = QDate::currentDate();
        const QString day = today.toString(QStringLiteral("yyyy-MM-dd"));
        seed(QStringLiteral("内科"), day + QStringLiteral(" 08:00:00"), 2);
        seed(QStringLiteral("内科"), day + QStringLiteral(" 09:00:00"), 3);
        seed(QStringLiteral("外科"), day + QStringLiteral(" 10:00:00"), 1);
        seed(QStringLiteral("外科"), today.addDays(-1).toString(QStringLiteral("yyyy-MM-dd 10:00:00")), 7);

        w_tongji *w = w_tongji::showWindow();
        // Opening: every examination with every column and their number, nothing chosen.
        QCOMPARE(w->dgd_currday->model()->rowCount(), 4);
        QCOMPARE(w->lb_ren->text(), QStringLiteral("共有 4 人"));
        QCOMPARE(w->cb_name->currentIndex(), -1);
        QCOMPARE(w->cb_neirong->count(), 1);
        QCOMPARE(w->dt_little->date(), today);

        w->Command1->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("必须选择要统计的项目")});
        w->Command2->click();
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("必须在统计后才能打印"));
        QVERIFY(!w_tongji_prt::loaded());

        w->cb_name->setCurrentText(QStringLiteral("科别"));
        w->Command1->click();
        QCOMPARE(w->dgd_currday->model()->columnCount(), 2);
        QCOMPARE(w->lb_ren->text(), QStringLiteral("共有 3 人"));
        QCOMPARE(w->chartData().size(), 2);
        for (const tongji::ChartRow &r : w->chartData())
            QCOMPARE(r.sum, 0.0);
        // Every square of the legend says what it stands for: the unnamed sums have none.
        auto legend = [w] {
            QStringList shown;
            for (QLegendMarker *m : w->MSChart1->chart()->legend()->markers())
                if (m->isVisible())
                    shown << m->label();
            return shown;
        };
        QCOMPARE(legend(), QStringList{QStringLiteral("病人数")});
        w->Op1[3]->click();
        QCOMPARE(legend(), QStringList{QStringLiteral("病人数")});
        w->Op1[0]->click();

        w->cb_neirong->setCurrentText(QStringLiteral("片数"));
        w->Command1->click();
        QCOMPARE(w->dgd_currday->model()->columnCount(), 3);
        QCOMPARE(w->dgd_currday->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("片数合计"));
        QCOMPARE(w->chartTitle(), QStringLiteral("统计日期:") + shortDateText(today) + QStringLiteral(" 到 ")
                                      + shortDateText(today));
        w->Op1[6]->click();
        QCOMPARE(w->chartType(), 14);
        w->Op1[3]->click();
        QCOMPARE(w->chartType(), 3);
        QVERIFY(w->MSChart1->chart()->series().size() == 2);
        QCOMPARE(legend(), (QStringList{QStringLiteral("病人数"), QStringLiteral("片数")}));

        w->Command2->click();
        w_tongji_prt *p = w_tongji_prt::loaded();
        QVERIFY(p);
        QCOMPARE(p->c_label[4]->text(), QStringLiteral("科别 统计报表"));
        QCOMPARE(p->c_label[2]->text(), QStringLiteral("片数合计"));
        QCOMPARE(p->previewRows().size(), 2);
        QVERIFY(!p->c_image[0]->pixmap().isNull());
        QVERIFY(p->c_image[0]->isHidden());
    }

    // The bars of a category stand in its middle: only the columns asked for are drawn, the
    // count alone without a content column (no bar set of zero sums beside it), the count and
    // the sum side by side with one. The lines likewise.
    void barsStandInTheMiddleOfTheirCategory_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("sets");
        QTest::newRow("count alone") << QString() << QStringList{QStringLiteral("病人数")};
        QTest::newRow("count and sum") << QStringLiteral("片数")
                                       << QStringList{QStringLiteral("病人数"), QStringLiteral("片数")};
    }
    void barsStandInTheMiddleOfTheirCategory()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, sets);
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
        seed(QStringLiteral("内科"), day, 2);
        seed(QStringLiteral("内科"), day, 3);
        seed(QStringLiteral("外科"), day, 4);
        w_tongji *w = w_tongji::showWindow();
        w->cb_name->setCurrentText(QStringLiteral("科别"));
        w->cb_neirong->setCurrentText(content);
        w->Command1->click();
        QChart *chart = w->MSChart1->chart();
        auto *series = qobject_cast<QBarSeries *>(chart->series().value(0));
        QVERIFY(series);
        QStringList names;
        for (const QBarSet *set : series->barSets())
            names << set->label();
        QCOMPARE(names, sets);

        // Each bar a rectangle of its set's colour on the chart, its top at its value (no two
        // values alike here); together those of a category have its middle as theirs.
        const auto barsOf = [w, chart, series](int category) {
            QRectF all;
            for (QGraphicsItem *item : w->MSChart1->scene()->items()) {
                auto *bar = qgraphicsitem_cast<QGraphicsRectItem *>(item);
                if (!bar || !bar->isVisible())
                    continue;
                const QRectF r = bar->mapRectToScene(bar->rect());
                for (QBarSet *set : series->barSets()) {
                    const qreal top = chart->mapToScene(chart->mapToPosition(QPointF(category, set->at(category)), series)).y();
                    if (bar->brush().color() == set->color() && r.height() > 0 && qAbs(r.top() - top) < 1.5)
                        all |= r;
                }
            }
            return all;
        };
        QTRY_COMPARE(int(barsOf(0).isEmpty()) + int(barsOf(1).isEmpty()), 0);
        for (int category = 0; category < 2; ++category) {
            const qreal middle = chart->mapToScene(chart->mapToPosition(QPointF(category, 0), series)).x();
            const QRectF bars = barsOf(category);
            QVERIFY2(qAbs(bars.center().x() - middle) <= 1.0,
                     qPrintable(QStringLiteral("category %1: bars %2..%3, its middle at %4")
                                    .arg(category).arg(bars.left()).arg(bars.right()).arg(middle)));
        }
        // The lines: one for each column asked for.
        w->Op1[3]->click();
        QCOMPARE(w->MSChart1->chart()->series().size(), sets.size());
    }

    // Printing to a file, the printer dialog offers the file the printout goes to, and the
    // file the operator settles on there is the one written.
    void printDialogOffersTheFileWritten()
    {
        w_tongji_prt *p = printWindowOfOneDepartment();
        QVERIFY(p);
        QPrinter *printer = reportPrinter();
        QCOMPARE(printer->outputFormat(), QPrinter::PdfFormat);
        // Offered in a folder that is not there yet: the dialog would refuse it.
        const QString planned = out.filePath(QStringLiteral("new/stat.pdf"));
        qputenv("ES_PRINT_PDF", QFile::encodeName(planned));
        const auto back = qScopeGuard([this] {
            qputenv("ES_PRINT_PDF", QFile::encodeName(out.filePath(QStringLiteral("stat.pdf"))));
        });
        QString offered;
        bool folderThere = false;
        const QString chosen = out.filePath(QStringLiteral("chosen.pdf"));
        DialogSeam::whileNextAsked([&] {
            offered = printer->outputFileName();
            folderThere = QFileInfo(QFileInfo(offered).absolutePath()).isDir();
            printer->setOutputFileName(chosen);
        });
        DialogSeam::queueAccept(true);
        p->Command1->click();
        QCOMPARE(offered, planned);
        QVERIFY(folderThere);
        QVERIFY(QFileInfo::exists(chosen));
        QVERIFY(!QFileInfo::exists(offered));
        QVERIFY(DialogSeam::messages().last().contains(QDir::toNativeSeparators(chosen)));
        QVERIFY(QFile::remove(chosen));
    }

    // A full disk cuts the PDF short: the printout is not announced and nothing of it stays.
    void printoutCutShortIsNotAnnounced()
    {
        w_tongji_prt *p = printWindowOfOneDepartment();
        QVERIFY(p);
        const QString pdf = out.filePath(QStringLiteral("stat.pdf"));
        QFile::remove(pdf);
        DialogSeam::reset();
        {
            const FileSizeLimit room(4000);
            QVERIFY(room.isValid());
            QVERIFY(!p->prints());
        }
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("打印出现错误！")});
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(!QFileInfo::exists(pdf + QStringLiteral(".part")));
    }

    void refusedQueryIsTold()
    {
        w_tongji *w = w_tongji::showWindow();
        DialogSeam::reset();
        QVERIFY(!w->s_currday(QStringLiteral("select count(*) from 没有这个表")));
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("查询数据库错误！")});
    }

    // 41 groups print on two pages; the second page carries the headings and the 41st row.
    void printsEveryPageWithHeadings()
    {
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 09:00:00"));
        for (int i = 1; i <= 41; ++i)
            seed(QStringLiteral("科%1").arg(i, 2, 10, QLatin1Char('0')), day, i);
        w_tongji *w = w_tongji::showWindow();
        w->cb_name->setCurrentText(QStringLiteral("科别"));
        w->cb_neirong->setCurrentText(QStringLiteral("片数"));
        w->Command1->click();
        QCOMPARE(w->lb_ren->text(), QStringLiteral("共有 41 人"));
        w->Command2->click();
        w_tongji_prt *p = w_tongji_prt::loaded();
        QCOMPARE(p->previewRows().size(), 40);
        DialogSeam::reset();
        DialogSeam::queueAccept(true);
        p->Command1->click();
        const QString pdf = out.filePath(QStringLiteral("stat.pdf"));
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(pdftools::pageSizes(pdf).size(), 2);
        const QVector<pdftools::Word> words = pdftools::words(pdf);
        QVERIFY(pdftools::findWord(words, QStringLiteral("统计报表"), 1));
        for (int page : {1, 2}) {
            QVERIFY2(pdftools::findWord(words, QStringLiteral("病人数"), page), qPrintable(QString::number(page)));
            QVERIFY(pdftools::findWord(words, QStringLiteral("片数合计"), page));
        }
        // Headings grow with the paper (12 points × its width in twips / 10290), rows stay at 10
        // points: each at its exact size.
        const auto runs = pdftools::textRuns(pdf);
        const double heading = 12 * pagerender::paperWidthTwips(reportPrinter()->pageLayout()) / 10290;
        for (int page : {1, 2}) {
            const double printed =
                pdftools::printedSize(runs, *pdftools::findWord(words, QStringLiteral("病人数"), page));
            QVERIFY2(qAbs(printed - heading) < 0.005, qPrintable(QString::number(printed, 'f', 4)));
        }
        for (const QString &row : {QStringLiteral("科01"), QStringLiteral("科41")}) {
            const double printed = pdftools::printedSize(runs, *pdftools::findWord(words, row));
            QVERIFY2(qAbs(printed - 10) < 0.005,
                     qPrintable(row + QLatin1Char(' ') + QString::number(printed, 'f', 4)));
        }
        QVERIFY(pdftools::findWord(words, QStringLiteral("科40"), 1));
        QVERIFY(!pdftools::findWord(words, QStringLiteral("科41"), 1));
        QVERIFY(pdftools::findWord(words, QStringLiteral("科41"), 2));
        QVERIFY(!pdftools::findWord(words, QStringLiteral("科01"), 2));
    }

private:
    static QString shortDateText(const QDate &d) { return tongji::shortDate(d); }
};

QTEST_MAIN(TestTongji)
#include "tst_tongji.moc"
