/*
 * Base of the browsing windows. A subclass makes its controls (makeSortLists, makeGrid, the count
 * label, the style panel and 显示全部), then calls startQuery, which connects all of them and so needs
 * every one to exist first. Calling showStoredView last ends loading and runs the first query.
 * While m_loading is set, the list reactions and row handling are skipped. Refreshes asked for
 * while the window is hidden are deferred by ShownRefresh until it is shown.
 */
#include "cases/browserwindow.h"

#include "cases/browserplace.h"
#include "cases/fieldquerypanel.h"
#include "cases/gridstyle.h"
#include "model/casequery.h"
#include "widgets/controls.h"
#include "widgets/shownrefresh.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

namespace cases {

BrowserWindow::BrowserWindow(QWidget *owner, Qt::WindowFlags flags, const QString &placeSection)
    : QWidget(owner, flags), m_placeSection(placeSection)
{
    // The deferred refresh, when it comes due, is this window's ref_data.
    m_shownRefresh = new ShownRefresh(this, [this] { ref_data(); });
}

PagedQueryModel *BrowserWindow::query() const
{
    return m_query->model();
}

void BrowserWindow::ref_data()
{
    // ShownRefresh is told first, so a refresh requested while hidden is settled by this one.
    m_shownRefresh->done();
    m_query->refresh();
}

void BrowserWindow::refreshWhenShown()
{
    m_shownRefresh->request();
}

void BrowserWindow::makeSortLists(QWidget *parent, QPoint sortAt, QPoint rangeAt)
{
    Label5 = named(new QLabel(QStringLiteral("排序方式："), parent), "Label5");
    // The label sits 4 pixels lower than its list to line up the text; each list starts 70 pixels
    // right of its label.
    Label5->setGeometry(sortAt.x(), sortAt.y() + 4, 70, 18);
    cb_px = named(new QComboBox(parent), "cb_px");
    cb_px->setGeometry(sortAt.x() + 70, sortAt.y(), 130, 22);
    Label2 = named(new QLabel(QStringLiteral("查看范围："), parent), "Label2");
    Label2->setGeometry(rangeAt.x(), rangeAt.y() + 4, 70, 18);
    cb_mrbl = named(new QComboBox(parent), "cb_mrbl");
    cb_mrbl->setGeometry(rangeAt.x() + 70, rangeAt.y(), 110, 22);
    cb_mrbl->addItems(viewRangeItems());
    // No range is chosen until showStoredView applies the stored one.
    cb_mrbl->setCurrentIndex(-1);
}

void BrowserWindow::makeGrid(const QRect &place)
{
    dgd_currday = named(new QTableView(this), "dgd_currday");
    dgd_currday->setGeometry(place);
    setUpGrid(dgd_currday);
    GridStyle::applyFactoryLook(dgd_currday);
}

void BrowserWindow::startQuery(QString *sql, QString *where, std::function<QSqlDatabase()> connection,
                               const QString &message)
{
    m_sql = sql;
    BrowserQuery::Config grid;
    grid.grid = dgd_currday;
    grid.count = lb_ren;
    grid.style = gridStyle;
    grid.sort = cb_px;
    grid.range = cb_mrbl;
    grid.sql = sql;
    grid.where = where;
    grid.connection = std::move(connection);
    grid.message = message;
    // Rows made current while loading do not reach rowHandling.
    grid.rowChanged = [this] {
        if (!m_loading)
            rowHandling();
    };
    m_query = new BrowserQuery(grid, this);
    connect(cb_mrbl, &QComboBox::currentIndexChanged, this, [this] { cb_mrbl_Click(); });
    connect(cb_px, &QComboBox::currentIndexChanged, this, [this] { cb_px_Click(); });
    connect(exbt_showall, &QPushButton::clicked, m_query, &BrowserQuery::showAll);
}

void BrowserWindow::showStoredView()
{
    {
        // The blockers end with this scope, so the stored choices trigger no query. The single
        // query then runs from cb_mrbl_Click: range clause, window statement, then the sort
        // column.
        const QSignalBlocker b1(cb_px), b2(cb_mrbl);
        gridStyle->style().s_loadview(cb_px, cb_mrbl);
    }
    m_loading = false;
    cb_mrbl_Click();
}

void BrowserWindow::querySearched(const QString &sql)
{
    // The search replaces the window query; refreshes and re-sorts run it again.
    *m_sql = sql;
    ref_data();
    // An empty result makes no row current and so fires no row change; rowHandling is called
    // directly so the window reflects no row.
    if (m_query->isEmpty())
        rowHandling();
}

void BrowserWindow::cb_mrbl_Click()
{
    if (m_loading)
        return;
    // A refresh pending from a hidden period would only repeat this query.
    m_shownRefresh->done();
    m_query->viewRangeChosen();
    if (m_query->isEmpty())
        rowHandling();
}

void BrowserWindow::cb_px_Click()
{
    if (!m_loading)
        m_query->sortChosen();
}

void BrowserWindow::s_loadwinpos()
{
    loadBrowserPlace(this, m_placeSection);
}

void BrowserWindow::s_savewinpos()
{
    saveBrowserPlace(this, m_placeSection);
}

void BrowserWindow::closeEvent(QCloseEvent *event)
{
    // The sort column and view range are saved before the close goes ahead.
    gridStyle->style().s_saveview(cb_px, cb_mrbl);
    QWidget::closeEvent(event);
}

void BrowserWindow::mousePressEvent(QMouseEvent *event)
{
    // Only clicks that reach the window itself come here; presses on the grid viewport and fm_cx
    // arrive through eventFilter instead.
    gridStyle->hideAll();
    if (queryPanel)
        queryPanel->hidePopups();
    QWidget::mousePressEvent(event);
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == dgd_currday->viewport())
            gridStyle->hideAll();
        else if (watched == fm_cx && queryPanel)
            queryPanel->hidePopups();
    }
    // The base result is returned, so the press still reaches the watched object.
    return QWidget::eventFilter(watched, event);
}

} // namespace cases
