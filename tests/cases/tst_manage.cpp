// The case browser on a started station: listing and selecting stored examinations, its
// place and view kept, the refresh after a save, and opening a stored examination into the
// opened report, also from a folder of an earlier month or under a zero-padded number, and
// never over unsaved edits without a question.
#include "cases/browsergrid.h"
#include "cases/gridstyle.h"
#include "cases/w_manage.h"
#include "common/querycount.h"
#include "common/stationfixture.h"
#include "common/xdesktop.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/rtf/richtextbox.h"
#include "model/numbering.h"
#include "model/reportinfront.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/annotations.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTableView>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <sqlite3.h>
#include <memory>

using reportdocs::docHooks;

namespace {
const QString kFindings = QStringLiteral("检查所见");

// Whether the screen shows window as it draws itself: what a window system shows of a window
// it has not mapped yet, or that has not painted, is what lies below it or nothing.
bool drawnOnScreen(QWidget *window)
{
    if (!window || !window->isVisible() || !window->screen())
        return false;
    const QImage own = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = window->screen()->grabWindow(window->winId(), 0, 0, own.width(), own.height())
                             .toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != own.size())
        return false;
    qsizetype differ = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            differ += own.pixel(x, y) != shown.pixel(x, y);
    return differ * 100 < qsizetype(own.width()) * own.height();
}

RichTextBox *body(w_rpt *r, const QString &name)
{
    for (RichTextBox *b : r->bodies())
        if (b->toolTip() == name && !b->isHidden())
            return b;
    return nullptr;
}
} // namespace

class TestManage : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    QStringList thumbFolders;

    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }
    w_rpt *opened() const { return w_rpt::byTag(QStringLiteral("rpt_open")); }

    // Saves the current examination with a name and findings and starts the next one.
    QString saveExam(const QString &name, const QString &findings)
    {
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), name);
        body(current(), kFindings)->setText(findings);
        const QString id = currentDocument().id();
        const QString dir = currentDocument().dir();
        mdi->save_bg();
        mdi->new_bg();
        DialogSeam::reset();
        return dir;
    }
    bool exec(const QString &sql)
    {
        QSqlQuery q(g_db_connection());
        return q.exec(sql);
    }
    // Makes the row of an examination number the grid's current row.
    bool selectExam(w_manage *m, const QString &id)
    {
        QAbstractItemModel *model = m->dgd_currday->model();
        int col = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("标识号"))
                col = c;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->data(model->index(r, col)).toString() == id) {
                m->dgd_currday->setCurrentIndex(model->index(r, col));
                return true;
            }
        }
        return false;
    }
    w_manage *openBrowser()
    {
        w_manage::wblgl();
        return w_manage::loaded();
    }

private Q_SLOTS:
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        DialogSeam::reset();
        thumbFolders.clear();
        docHooks().createThumbs = [this](const QString &f) { thumbFolders << f; };
        docHooks().clearImages = [] {};
        docHooks().thumbCount = [] { return 1; };
        docHooks().thumbPicture = [](int) { return QPixmap(); };
        docHooks().thumbTag = [](int) { return QString(); };
        docHooks().printReport = [](const ReportPage &) { return PrintOutcome{true, {}, {}}; };
        docHooks().networkReport = [](const ReportPage &, const ExamDocument &) {};
    }
    void cleanup()
    {
        unloadStation();
        docHooks() = reportdocs::DocHooks();
        st.reset();
    }

    void listsSelectsAndKeepsItsPlace()
    {
        AppState &s = appState();
        const QString dir1 = saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        const QString dir2 = saveExam(QStringLiteral("王五"), QStringLiteral("胃窦充血"));
        w_manage *m = openBrowser();
        QVERIFY(m);
        QVERIFY(s.g_manage_open);
        QCOMPARE(m->windowTitle(), QStringLiteral("病历管理"));
        // The window-style options are one control array: "关闭" chosen at load.
        const auto styles = m->findChildren<QRadioButton *>(QStringLiteral("op_winstly"));
        QCOMPARE(styles.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m->op_winstly[i]->property("index").toInt(), i);
        QVERIFY(m->op_winstly[1]->isChecked());
        // First start: 全部 by the first sort column, the last row current.
        QCOMPARE(m->cb_mrbl->currentText(), QStringLiteral("全部"));
        QCOMPARE(m->cb_px->currentText(), QStringLiteral("标识号"));
        QCOMPARE(m->cb_px->findText(QStringLiteral("报告日期")), -1);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
        QCOMPARE(m->dgd_currday->currentIndex().row(), 1);
        QCOMPARE(m->dgd_currday->columnWidth(0), 70);
        QCOMPARE(m->selectedExam.dir, dir2);
        QCOMPARE(m->selectedExam.imageDir, dir2 + QStringLiteral("image/"));
        QCOMPARE(m->selectedExam.id, QFileInfo(QDir::cleanPath(dir2)).fileName());
        QCOMPARE(m->ls_rpt->count(), 1);
        QCOMPARE(m->ls_rpt->currentRow(), 0);
        QVERIFY(selectExam(m, QFileInfo(QDir::cleanPath(dir1)).fileName()));
        QCOMPARE(m->selectedExam.dir, dir1);

        // The tab bar's button: normal -> minimised (folded away, still open) -> normal, in
        // front of its owner.
        QCOMPARE(m->windowType(), Qt::Dialog);
        w_manage::wblgl();
        QVERIFY(!m->isVisible());
        QVERIFY(s.g_manage_open);
        w_manage::wblgl();
        QVERIFY(m->isVisible());
        QVERIFY(!(m->windowState() & Qt::WindowMinimized));
        // Minimised by the window manager it folds away the same way.
        m->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!m->isVisible());
        QVERIFY(!(m->windowState() & Qt::WindowMinimized));
        w_manage::wblgl();
        QVERIFY(m->isVisible());

        // A save while it is open refreshes it; a view without rows keeps the selection.
        saveExam(QStringLiteral("赵六"), QStringLiteral("正常"));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
        // A sort by a column without an index makes one, once: the list and its refresh after
        // every save read along it instead of sorting the archive.
        const auto indexesOn = [](const QString &column) {
            QSqlQuery q(g_db_connection());
            return q.exec(QStringLiteral("SELECT count(*) FROM pragma_index_list('zhu') AS l JOIN pragma_index_info(l.name) AS i "
                                         "WHERE i.name = '%1' AND l.partial = 0").arg(column)) && q.next() ? q.value(0).toInt() : -1;
        };
        QCOMPARE(indexesOn(QStringLiteral("检查号")), 0);
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("检查号")));
        QCOMPARE(indexesOn(QStringLiteral("检查号")), 1);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("检查号")));
        QCOMPARE(indexesOn(QStringLiteral("检查号")), 1);

        QVERIFY(exec(QStringLiteral("update zhu set 报告日期='2001-01-01 10:00:00'")));
        const QString selected = m->selectedExam.id;
        QVERIFY(!selected.isEmpty());
        m->cb_mrbl->setCurrentIndex(0);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 0 人"));
        QCOMPARE(m->ls_rpt->count(), 0);
        QCOMPARE(m->selectedExam.id, selected);
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("姓名")));
        m->exbt_showall->click();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 3 人"));

        // "退出" stores the place; closing stores view and sort; the next opening uses both.
        m->move(40, 50);
        const QPointer<w_manage> exited(m);
        m->exbt_exit->click();
        QVERIFY(!s.g_manage_open);
        QVERIFY(!w_manage::loaded());
        QCOMPARE(ini_read(QStringLiteral("病历管理窗口位置"), QStringLiteral("left"), setIniPath()), QStringLiteral("600"));
        const QString store = GridStyle::caseBrowser().filePath();
        QCOMPARE(ini_read(QStringLiteral("默认查看"), QStringLiteral("value"), store), QStringLiteral("0"));
        QTRY_VERIFY(!exited);
        m = openBrowser();
        QCOMPARE(m->x(), 40);
        QCOMPARE(m->cb_mrbl->currentIndex(), 0);
        QCOMPARE(m->cb_px->currentText(), QStringLiteral("姓名"));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 0 人"));
    }

    // A change of view range shows the new list at its last row and reads only the rows about
    // it: the grid is not left where the old list ended while the row's stills are listed (which
    // lets it paint), or it reads a page there for nothing, far into a large archive.
    void rangeChangeReadsOnlyTheRowsShown()
    {
        const int old = 2530, thisYear = 700;
        QVERIFY(exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO zhu (标识号, 报告日期, 姓名) SELECT i, CASE WHEN i <= %2 "
                                    "THEN datetime('2000-01-01 08:00:00', '+' || (i / 20) || ' days') "
                                    "ELSE datetime('now', 'start of year', '+1 hours') END, '病人' || i FROM n")
                         .arg(old + thisYear)
                         .arg(old)));
        w_manage *m = openBrowser();
        m->show();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        m->cb_mrbl->setCurrentIndex(6);     // 本年
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 %1 人").arg(thisYear));
        m->cb_mrbl->setCurrentIndex(7);     // 全部
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 %1 人").arg(old + thisYear));
        QCOMPARE(m->dgd_currday->currentIndex().row(), old + thisYear - 1);
        // The last page, read with the one before it when short: no page where 本年 ended.
        QVERIFY2(m->query()->heldRowCount() <= 2 * PagedQueryModel::kPageRows,
                 qPrintable(QString::number(m->query()->heldRowCount())));
    }

    // On a large archive the first sort by a column with no index (a long text's too) says in a
    // window why the list is long to come (its index made, once), painted before the work
    // starts and gone with it; an indexed column, or a small archive, says nothing.
    void longSortSaysWhyFirst()
    {
        // The words of every wait window painted (at its first paint), and whether the column
        // had its index then.
        struct Watch : QObject {
            QStringList said;
            QList<bool> indexedWhenSaid;
            QString column;
            QObject *last = nullptr;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("lb_wait") && o->parent()
                    && o->parent()->objectName() == QLatin1String("sortWait") && o->parent() != last) {
                    last = o->parent();
                    said << static_cast<QLabel *>(o)->text();
                    QSqlQuery q(g_db_connection());
                    indexedWhenSaid << (q.exec(QStringLiteral("SELECT count(*) FROM pragma_index_list('zhu') AS l JOIN "
                                                              "pragma_index_info(l.name) AS i WHERE i.name = '%1'").arg(column))
                                        && q.next() && q.value(0).toInt() > 0);
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        w_manage *m = openBrowser();
        // Whether the window was on the screen each time an index was made: it stays while the
        // work it announces runs, drawn (on a real display too, where a window shows only once
        // the window manager has mapped it: longSortSaysWhyFirstOnADisplay).
        struct Making {
            w_manage *browser;
            QList<bool> shownWhileMade;
            QList<bool> exposedWhileMade;   // the window system had shown it
            QList<bool> drawnWhileMade;
        } making{m, {}, {}, {}};
        sqlite3 *h = *static_cast<sqlite3 *const *>(g_db_connection().driver()->handle().constData());
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, [](unsigned, void *ctx, void *, void *sql) -> int {
            if (qstrnicmp(static_cast<const char *>(sql), "CREATE INDEX", 12) == 0) {
                auto *mk = static_cast<Making *>(ctx);
                QWidget *wait = mk->browser->findChild<QWidget *>(QStringLiteral("sortWait"));
                mk->shownWhileMade << (wait && wait->isVisible());
                mk->exposedWhileMade << (wait && wait->windowHandle() && wait->windowHandle()->isExposed());
                mk->drawnWhileMade << drawnOnScreen(wait);
            }
            return 0;
        }, &making);
        const auto choose = [&](const QString &column) {
            watch.column = column;
            watch.said.clear();
            watch.indexedWhenSaid.clear();
            watch.last = nullptr;
            making.shownWhileMade.clear();
            making.exposedWhileMade.clear();
            making.drawnWhileMade.clear();
            m->cb_px->setCurrentIndex(m->cb_px->findText(column));
        };
        // A small archive: no window.
        choose(QStringLiteral("住院号"));
        QCOMPARE(watch.said.size(), 0);
        QVERIFY(exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO zhu (标识号, 报告日期, 检查号, 门诊号, 姓名, 检查所见) SELECT i, "
                                    "datetime('2000-01-01 08:00:00', '+' || (i / 20) || ' days'), 'J' || (i * 7919 % %1), "
                                    "'M' || (i % 977), '病人' || i, '胃窦黏膜充血' || (i % 101) FROM n")
                             .arg(cases::BrowserQuery::kSortWaitRows)));
        m->ref_data();
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 %1 人").arg(cases::BrowserQuery::kSortWaitRows));
        // Its index made: said once, before it was made.
        for (const QString &column : {QStringLiteral("检查号"), QStringLiteral("门诊号"), QStringLiteral("检查所见")}) {
            // The station waits half a second for the window system to show the window, then
            // works: a window manager slower than that (a busy machine) leaves nothing drawn to
            // see. Then its index is taken away and the sort chosen again, a few times.
            for (int tries = 1;; ++tries) {
                choose(column);
                QCOMPARE(watch.said.size(), 1);
                QCOMPARE(making.shownWhileMade, QList<bool>{true});
                if (making.exposedWhileMade == QList<bool>{true})
                    break;
                QVERIFY2(tries < 5, "in five sorts the wait window was never on the screen while the index was made");
                QSqlQuery index(g_db_connection());
                QVERIFY(index.exec(QStringLiteral("SELECT l.name FROM pragma_index_list('zhu') AS l JOIN "
                                                  "pragma_index_info(l.name) AS i WHERE i.name = '%1'").arg(column))
                        && index.next());
                const QString made = index.value(0).toString();
                index.finish();
                QVERIFY(exec(QStringLiteral("DROP INDEX \"%1\"").arg(made)));
                choose(QStringLiteral("姓名"));
            }
            QVERIFY2(watch.said[0].startsWith(QStringLiteral("第一次按“%1”排序：正在为它建立索引").arg(column)), qPrintable(watch.said[0]));
            QCOMPARE(watch.indexedWhenSaid, QList<bool>{false});
            QCOMPARE(making.drawnWhileMade, QList<bool>{true});
            QVERIFY(!m->findChild<QWidget *>(QStringLiteral("sortWait")));
            QCOMPARE(m->dgd_currday->currentIndex().row(), cases::BrowserQuery::kSortWaitRows - 1);
            choose(QStringLiteral("姓名"));
            QCOMPARE(watch.said.size(), 0);
            choose(column);
            QCOMPARE(watch.said.size(), 0);
        }
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        qApp->removeEventFilter(&watch);
    }
    // The same on an X display under a window manager, the test run there by itself.
    void longSortSaysWhyFirstOnADisplay()
    {
        const auto run = XDesktop::runOnADisplay(QStringLiteral("1366x768x24"), {{QStringLiteral("longSortSaysWhyFirst")}});
        if (!run.skipped.isEmpty())
            QSKIP(qPrintable(run.skipped));
        QVERIFY2(run.failed.isEmpty(), qPrintable(run.failed));
    }

    // A browser folded away is not read after a save or a new examination, whatever its sort:
    // it is read once when it is shown again. A shown browser is read at once.
    void refreshesOnlyWhileShown()
    {
        saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        w_manage *m = openBrowser();
        QVERIFY(m);
        m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("检查号")));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 1 人"));
        QueryCount reads(g_db_connection(), "zhu");
        QVERIFY(reads.isValid());
        int refreshReads = 0;
        reads.countIn(docHooks().refreshCaseBrowser, &refreshReads);
        saveExam(QStringLiteral("王五"), QStringLiteral("胃窦充血"));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));
        const int shownReads = refreshReads;
        QVERIFY(shownReads > 0);

        w_manage::wblgl();
        QVERIFY(!m->isVisible());
        QVERIFY(appState().g_manage_open);
        refreshReads = 0;
        saveExam(QStringLiteral("赵六"), QStringLiteral("正常"));
        saveExam(QStringLiteral("钱七"), QStringLiteral("正常"));
        QCOMPARE(refreshReads, 0);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 2 人"));

        reads.take();
        w_manage::wblgl();
        QVERIFY(m->isVisible());
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 4 人"));
        QCOMPARE(m->query()->rowCount(), 4);
        // Once, however many saves it missed.
        const int onShow = reads.take();
        QVERIFY2(onShow > 0 && onShow <= shownReads, qPrintable(QStringLiteral("%1 reads").arg(onShow)));
        QCoreApplication::processEvents();
        QCOMPARE(reads.take(), 0);

        saveExam(QStringLiteral("孙八"), QStringLiteral("正常"));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 5 人"));
    }

    // 常用 opens its panel and closes it again. A choice on the panel closes it before its
    // command runs (a message, a window), as a menu closes: left drawn, the operator's next
    // click would only close it.
    void commonActionsCloseOnAChoice()
    {
        saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        w_manage *m = openBrowser();
        QVERIFY(m);
        m->exbt_uses->click();
        QVERIFY(m->pic_uses->isVisible());
        m->exbt_uses->click();
        QVERIFY(!m->pic_uses->isVisible());
        const QList<QPushButton *> choices = m->pic_uses->findChildren<QPushButton *>();
        QCOMPARE(choices.size(), 5);
        for (QPushButton *choice : choices) {
            m->exbt_uses->click();
            QVERIFY(m->pic_uses->isVisible());
            DialogSeam::reset();
            DialogSeam::queueAnswer(ID_NO);   // no deletion
            bool drawnWhileAsked = false;
            DialogSeam::whileNextAsked([&] { drawnWhileAsked = m->pic_uses->isVisible(); });
            choice->click();
            QVERIFY2(!m->pic_uses->isVisible(), qPrintable(choice->text()));
            QVERIFY2(!drawnWhileAsked, qPrintable(choice->text()));
        }
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 1 人"));
    }

    // The grid reads only the rows it shows, whatever the archive holds; the count comes from
    // the database, and a save re-reads the page shown.
    // With no widths stored the save date shows whole, and the selected row stays readable
    // when the grid does not have the focus.
    void defaultWidthsAndSelection()
    {
        saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        w_manage *m = openBrowser();
        QVERIFY(m);
        QTableView *grid = m->dgd_currday;
        QAbstractItemModel *model = grid->model();
        int dateCol = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("报告日期"))
                dateCol = c;
        QVERIFY(dateCol >= 0);
        const QString shown = model->data(model->index(0, dateCol)).toString();
        QVERIFY(shown.size() >= 10);
        const QFontMetrics fm(grid->font());
        QVERIFY2(grid->columnWidth(dateCol) >= fm.horizontalAdvance(shown) + 8,
                 qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(dateCol)).arg(fm.horizontalAdvance(shown))));

        QVERIFY(selectExam(m, QStringLiteral("1")));
        const auto luminance = [](const QColor &c) {
            const auto lin = [](double v) { v /= 255; return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
        };
        for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            const double a = luminance(grid->palette().color(g, QPalette::Highlight));
            const double b = luminance(grid->palette().color(g, QPalette::HighlightedText));
            const double contrast = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("group %1: %2").arg(int(g)).arg(contrast)));
        }
    }

    void readsOnlyTheRowsItShows()
    {
        QVERIFY(exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
            "INSERT INTO zhu (标识号, 报告日期, 姓名) SELECT i, datetime('2010-01-01 09:00:00', '+' || i || ' hours'), "
            "'病人' || i FROM n")));
        w_manage *m = openBrowser();
        QVERIFY(m);
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 5000 人"));
        QCOMPARE(m->dgd_currday->currentIndex().row(), 4999);
        QCOMPARE(m->selectedExam.id, QStringLiteral("5999"));
        QVERIFY(!m->grab().isNull());
        QVERIFY2(m->query()->heldRowCount() <= 2 * PagedQueryModel::kPageRows,
                 qPrintable(QString::number(m->query()->heldRowCount())));
        saveExam(QStringLiteral("新病人"), QStringLiteral("正常"));
        QCOMPARE(m->lb_ren->text(), QStringLiteral("共有 5001 人"));
        QVERIFY(m->query()->heldRowCount() <= 2 * PagedQueryModel::kPageRows);
    }

    void opensFoundExaminations()
    {
        AppState &s = appState();
        const QString dir1 = saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        const QString id1 = QFileInfo(QDir::cleanPath(dir1)).fileName();
        const QString curId = currentDocument().id();

        // Saved again a month later: the row names next month, the files stay where they are.
        const QDate later = QDate::currentDate().addMonths(1);
        QVERIFY(exec(QStringLiteral("update zhu set 报告日期='%1 09:00:00' where 标识号=%2")
                         .arg(later.toString(QStringLiteral("yyyy-MM-dd")), id1)));
        w_manage *m = openBrowser();
        QVERIFY(selectExam(m, id1));
        QCOMPARE(m->selectedExam.dir, dir1);
        const QPointer<w_manage> closedOnOpening(m);
        m->exbt_editbg->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(reportInFront().opened());
        QCOMPARE(openedDocument().dir(), dir1);
        QCOMPARE(openedDocument().imageDir(), dir1 + QStringLiteral("image/"));
        QCOMPARE(thumbFolders.last(), dir1 + QStringLiteral("image/"));
        QVERIFY(opened());
        QCOMPARE(body(opened(), kFindings)->Text(), QStringLiteral("食管通畅"));
        QCOMPARE(w_fieldopen::instance()->fieldText(QStringLiteral("姓名")), QStringLiteral("李四"));
        // Dates read as the station writes them on the current panel (and so on the report
        // and its reprint), not as the database's text.
        QCOMPARE(w_fieldopen::instance()->fieldText(QStringLiteral("报告时间")), records::dayText(QDate::currentDate()));
        QVERIFY(w_pkvkey::existing()->lbtab[2]->text().startsWith(QStringLiteral("李四的报告")));
        QCOMPARE(mdi->xp_qiehuan->text(), QStringLiteral("显示影像"));
        // "关闭" is the default: the browser is gone.
        QVERIFY(!s.g_manage_open);
        QVERIFY(!w_manage::loaded());
        QTRY_VERIFY(!closedOnOpening);

        // The same examination with its folder made under a zero-padded number.
        const QString padded = QFileInfo(QDir::cleanPath(dir1)).path() + QStringLiteral("/000") + id1 + QLatin1Char('/');
        QVERIFY(QDir().rename(dir1, padded));
        QVERIFY(exec(QStringLiteral("update zhu set 报告日期='%1 09:00:00' where 标识号=%2")
                         .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), id1)));
        m = openBrowser();
        m->op_winstly[2]->setChecked(true);
        QVERIFY(selectExam(m, id1));
        QCOMPARE(m->ls_rpt->count(), 1);
        m->exbt_editbg->click();
        QCOMPARE(openedDocument().dir(), padded);
        QCOMPARE(openedDocument().id(), id1);
        QCOMPARE(body(opened(), kFindings)->Text(), QStringLiteral("食管通畅"));
        QVERIFY(w_manage::loaded());   // "不关闭"

        // Saved edits land in the found folder and the row.
        body(opened(), kFindings)->setText(QStringLiteral("食管通畅，贲门闭合好"));
        mdi->save_bg();
        QVERIFY(QFileInfo::exists(padded + openedDocument().templ() + QStringLiteral("_report.ini")));
        QVERIFY(!QFileInfo::exists(dir1));
        Recordset rs;
        QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号=") + id1, g_db_connection()));
        QCOMPARE(rs.text(kFindings), QStringLiteral("食管通畅，贲门闭合好"));

        // Refusals: no saved report; the current examination.
        QVERIFY(exec(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名) values (%1, '%2 10:00:00', '空')")
                         .arg(curId, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
        QVERIFY(exec(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名) values (777, '%1 10:00:00', '无报告')")
                         .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
        m->ref_data();
        DialogSeam::reset();
        QVERIFY(selectExam(m, QStringLiteral("777")));
        m->exbt_editbg->click();
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("请在列表中选择要打开的病人！\r\n若该病人有多个报告请点击要打开的报告！")});
        QVERIFY(selectExam(m, curId));
        QDir().mkpath(QFileInfo(QDir::cleanPath(padded)).path() + QLatin1Char('/') + curId);
        QFile::copy(padded + openedDocument().templ() + QStringLiteral("_report.ini"),
                    QFileInfo(QDir::cleanPath(padded)).path() + QLatin1Char('/') + curId + QLatin1Char('/')
                        + openedDocument().templ() + QStringLiteral("_report.ini"));
        QVERIFY(selectExam(m, QStringLiteral("777")));
        QVERIFY(selectExam(m, curId));
        QCOMPARE(m->ls_rpt->count(), 1);
        DialogSeam::reset();
        m->exbt_editbg->click();
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("该报告为当前报告，已经是编辑状态！")});
        QCOMPARE(openedDocument().dir(), padded);
    }

    void unsavedEditsAreAskedAbout()
    {
        QString id1, id2;
        w_manage *m = nullptr;
        openFirstOfTwo(&m, &id1, &id2);
        QVERIFY(m);
        QCOMPARE(openedDocument().id(), id1);

        // Opened and looked at only: no question.
        QVERIFY(selectExam(m, id2));
        m->exbt_editbg->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(openedDocument().id(), id2);

        // Edited: Cancel keeps it, No drops the edit.
        body(opened(), kFindings)->setText(QStringLiteral("胃窦充血水肿"));
        QVERIFY(selectExam(m, id1));
        DialogSeam::queueAnswer(ID_CANCEL);
        m->exbt_editbg->click();
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(openedDocument()) + QStringLiteral("\n报告已做过修改,是否保存?")});
        QCOMPARE(openedDocument().id(), id2);
        QCOMPARE(body(opened(), kFindings)->Text(), QStringLiteral("胃窦充血水肿"));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        m->exbt_editbg->click();
        QCOMPARE(openedDocument().id(), id1);

        // Edited and answered Yes: saved before the other one opens.
        w_fieldopen::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("李四四"));
        QVERIFY(selectExam(m, id2));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        m->exbt_editbg->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QCOMPARE(openedDocument().id(), id2);
        Recordset rs;
        QVERIFY(rs.open(QStringLiteral("select 姓名 from zhu where 标识号=") + id1, g_db_connection()));
        QCOMPARE(rs.text(QStringLiteral("姓名")), QStringLiteral("李四四"));

        // Edited, then saved by the operator: no question. Closed without saving: none either.
        body(opened(), kFindings)->setText(QStringLiteral("胃窦充血"));
        QTRY_VERIFY(openedDocument().modified());
        mdi->save_bg();
        QVERIFY(selectExam(m, id1));
        DialogSeam::reset();
        m->exbt_editbg->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        body(opened(), kFindings)->setText(QStringLiteral("改了"));
        w_pkvkey::existing()->hidetab();
        mdi->closeopen();
        QVERIFY(selectExam(m, id2));
        m->exbt_editbg->click();
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(openedDocument().id(), id2);
    }

    // Every kind of edit of the opened examination marks it, whether its document holds the
    // value (a record box of the report or of the panel, a body) or not (a one-line box, the
    // annotation text); opening it marks nothing.
    void openedEditsMarkIt_data()
    {
        QTest::addColumn<QString>("edit");
        for (const char *e : {"report record box", "panel record box", "body", "one-line box", "annotation text",
                              "body after a template switch"})
            QTest::newRow(e) << QString::fromLatin1(e);
    }
    void openedEditsMarkIt()
    {
        QFETCH(QString, edit);
        QString id1, id2;
        w_manage *m = nullptr;
        openFirstOfTwo(&m, &id1, &id2);
        QVERIFY(m);
        w_rpt *open = opened();
        QVERIFY(open);
        QVERIFY(!openedDocument().modified());
        if (edit == QLatin1String("report record box")) {
            open->fieldBoxes()[0]->setText(QStringLiteral("赵六"));
        } else if (edit == QLatin1String("panel record box")) {
            w_fieldopen::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("赵六"));
        } else if (edit == QLatin1String("body")) {
            body(open, kFindings)->setText(QStringLiteral("胃窦充血水肿"));
        } else if (edit == QLatin1String("body after a template switch")) {
            // A template of three bodies: the switch makes a box the opened page did not have.
            const QString tpl = st->path(QStringLiteral("rpt_template/内镜报告.ini"));
            QFile in(tpl);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QString text = fromGbk(in.readAll());
            const int at = text.indexOf(QStringLiteral("tag2=诊断意见"));
            QVERIFY(at > 0);
            text.insert(text.indexOf(QLatin1Char('\n'), at) + 1,
                        QStringLiteral("TOP3=830\r\nLEFT3=54\r\nWIDTH3=645\r\nHEIGHT3=60\r\ntag3=建议\r\n"));
            text.replace(QStringLiteral("Count=2\r\n[image]"), QStringLiteral("Count=3\r\n[image]"));
            QFile out(st->path(QStringLiteral("rpt_template/三段报告.ini")));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(toGbk(text));
            out.close();
            reportdocs::reloadTemplatesIntoCurrent();
            QComboBox *list = mdi->cb_rptlist;
            const int three = list->findText(QStringLiteral("三段报告"));
            QVERIFY(three >= 0);
            const int before = open->bodies().size();
            list->setCurrentIndex(three);
            QVERIFY(open->bodies().size() > before);
            QVERIFY(body(open, QStringLiteral("建议")));
            openedDocument().setModified(false);
            body(open, QStringLiteral("建议"))->setText(QStringLiteral("一年后复查"));
        } else if (edit == QLatin1String("one-line box")) {
            QVERIFY(!open->boxes()[0]->isHidden());
            open->boxes()[0]->setText(QStringLiteral("附注"));
        } else {
            open->annotations()->editorText()->setText(QStringLiteral("贲门"));
        }
        QVERIFY(openedDocument().modified());
        QVERIFY(!currentDocument().modified());
    }

    void stillPlacedOnASlotIsAskedAbout()
    {
        QString id1, id2;
        w_manage *m = nullptr;
        openFirstOfTwo(&m, &id1, &id2);
        QVERIFY(m);
        QCOMPARE(openedDocument().id(), id1);

        QImage still(64, 48, QImage::Format_RGB32);
        still.fill(Qt::red);
        QVERIFY(QDir().mkpath(openedDocument().imageDir()));
        QVERIFY(still.save(openedDocument().imageDir() + QStringLiteral("0.bmp"), "JPEG"));
        QVERIFY(opened()->slotCount() > 0);
        opened()->setSlot(0, QStringLiteral("0.bmp"), still);

        QVERIFY(selectExam(m, id2));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_CANCEL);
        m->exbt_editbg->click();
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(openedDocument()) + QStringLiteral("\n报告已做过修改,是否保存?")});
        QCOMPARE(openedDocument().id(), id1);
    }

private:
    // Two saved examinations in the browser, which stays open; the first one opened.
    void openFirstOfTwo(w_manage **m, QString *id1, QString *id2)
    {
        const QString dir1 = saveExam(QStringLiteral("李四"), QStringLiteral("食管通畅"));
        const QString dir2 = saveExam(QStringLiteral("王五"), QStringLiteral("胃窦充血"));
        *id1 = QFileInfo(QDir::cleanPath(dir1)).fileName();
        *id2 = QFileInfo(QDir::cleanPath(dir2)).fileName();
        *m = openBrowser();
        (*m)->op_winstly[2]->setChecked(true);
        QVERIFY(selectExam(*m, *id1));
        (*m)->exbt_editbg->click();
    }
};

QTEST_MAIN(TestManage)
#include "tst_manage.moc"
