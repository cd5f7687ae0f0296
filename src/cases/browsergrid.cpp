#include "cases/browsergrid.h"

#include "cases/gridstyle.h"
#include "model/casequery.h"
#include "model/zhucolumns.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"
#include "platform/screenfit.h"
#include "widgets/controls.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

namespace cases {

void setUpGrid(QTableView *grid, const GridSetup &setup)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (setup.singleRow)
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabLeaves(grid);
    if (setup.fixedRows)
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(20);
    QFont header(QStringLiteral("黑体"));
    header.setPointSizeF(11.25);
    grid->horizontalHeader()->setFont(header);
    if (setup.smallBody) {
        QFont body(QStringLiteral("宋体"));
        body.setPointSizeF(9);
        grid->setFont(body);
    }
}

void setUpCountLabel(QLabel *label, qreal pointSize, const QString &family, const QColor &background)
{
    label->setFrameShape(QFrame::Box);
    label->setAutoFillBackground(true);
    QFont f = family.isEmpty() ? label->font() : QFont(family);
    if (pointSize > 0)
        f.setPointSizeF(pointSize);
    f.setBold(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    p.setColor(QPalette::Window, background.isValid() ? background : QColor(0xC0, 0xC0, 0xC0));
    label->setPalette(p);
}

namespace {
QString sortWaitText(const PagedQueryModel::SortWait &wait)
{
    if (wait.reason == PagedQueryModel::SortWaitReason::ReadOnly)
        return QStringLiteral("正在按“%1”排序，请稍候……\n数据库只读，不能为它建立索引，每次按它排序都要等待。").arg(wait.column);
    return QStringLiteral("第一次按“%1”排序：正在为它建立索引，请稍候……\n索引只建一次，以后按它排序即刻显示。").arg(wait.column);
}

// A small window over owner that says text, painted before the caller goes on: nothing else
// paints while the work it announces runs.
std::unique_ptr<QWidget> showWait(QWidget *owner, const QString &text)
{
    auto window = std::make_unique<QWidget>(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setObjectName(QStringLiteral("sortWait"));
    window->setWindowTitle(QStringLiteral("请稍候"));
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    QLabel *label = named(new QLabel(text, window.get()), "lb_wait");
    label->setWordWrap(true);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->addWidget(label);
    window->setFixedWidth(380);
    window->adjustSize();
    // Nothing to resize or maximise: the window manager offers neither.
    window->setFixedSize(window->size());
    screenfit::placeOver(window.get(), owner);
    window->show();
    // Until the window system shows it (half a second at most), then painted at once.
    const auto exposed = [&] { return window->windowHandle() && window->windowHandle()->isExposed(); };
    if (!exposed()) {
        QElapsedTimer waited;
        waited.start();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (exposed() || waited.elapsed() >= 500)
                loop.quit();
        });
        tick.start(5);
        // No key, click or serial port (the foot switch) is taken meanwhile.
        loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    return window;
}
} // namespace

BrowserQuery::BrowserQuery(Config config, QWidget *window)
    : QObject(window), m_config(std::move(config)), m_window(window)
{
}

bool BrowserQuery::isEmpty() const
{
    return !m_model || m_model->rowCount() == 0;
}

bool BrowserQuery::rereads(const QString &sql) const
{
    return m_model && m_model->isOpen() && m_model->source() == sql;
}

int BrowserQuery::rowOfExam(const QString &id, int near) const
{
    const int column = m_model->fieldIndex(zhu::kExamId);
    const int rows = m_model->rowCount();
    const auto holds = [&](int r) {
        return r >= 0 && r < rows && canonicalExamId(m_model->rowValues(r).value(column).toString()) == id;
    };
    for (int d = 0; d <= kFindRows && (near - d >= 0 || near + d < rows); ++d) {
        if (holds(near - d))
            return near - d;
        if (d > 0 && holds(near + d))
            return near + d;
    }
    return -1;
}

bool BrowserQuery::open(const QString &sql)
{
    // The same list read again (after a save): the rows the changes since did not touch stay held.
    if (rereads(sql)) {
        if (m_model->refresh())
            return true;
        // Nothing read is no empty list: the grid keeps the rows and count it showed.
        msgbox(m_config.message + QStringLiteral("\n列表没有能重新读取：%1。列表中仍是上次读取的病历。").arg(m_model->lastError()),
               MB_OK, MB_EXCLAMATION, QString(), m_window);
        return false;
    }
    PagedQueryModel *old = m_model;
    m_model = new PagedQueryModel(m_window);
    // The grid is sorted by the operator's choice of column.
    m_model->setMakeOrderIndex(true);
    m_model->setSortWaitHook([this](const PagedQueryModel::SortWait &wait) {
        if (wait.tableRows >= kSortWaitRows)
            m_sortWait = showWait(m_window, sortWaitText(wait));
    });
    const bool ok = m_model->setQuery(sql, m_config.connection());
    m_config.grid->setModel(m_model);
    delete old;
    connect(m_config.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (cur.isValid() && m_config.rowChanged)
                    m_config.rowChanged();
            });
    if (!ok) {
        msgbox(m_config.message, MB_OK, MB_INFORMATION, QString(), m_window);
        return false;
    }
    return true;
}

void BrowserQuery::show(const QString &sql)
{
    // The same list read again (after a save, a refused delete): the operator's row stays
    // current, found by its 标识号, wherever the rows gained or lost put it.
    const bool again = rereads(sql) && m_model->fieldIndex(zhu::kExamId) >= 0;
    const QModelIndex was = m_config.grid->currentIndex();
    const QString wasId = again && was.isValid()
        ? canonicalExamId(m_model->rowValues(was.row()).value(m_model->fieldIndex(zhu::kExamId)).toString())
        : QString();
    if (!open(sql) && again) {
        m_sortWait.reset();
        return;
    }
    const int rows = m_model->rowCount();
    if (again) {
        const int row = wasId.isEmpty() ? -1 : rowOfExam(wasId, was.row());
        if (row >= 0) {
            const QModelIndex index = m_model->index(row, qMax(0, was.column()));
            m_config.grid->scrollTo(index);
            m_config.grid->setCurrentIndex(index);
        } else {
            // Gone (deleted, or no row was current): no other patient's row takes its place,
            // so nothing the operator did not choose is acted on.
            m_config.grid->selectionModel()->clear();
            if (m_config.rowChanged)
                m_config.rowChanged();
        }
    } else if (rows > 0) {
        const QModelIndex last = m_model->index(rows - 1, 0);
        // Scrolled before the row is made current: the row's handling (its stills listed) lets
        // the grid paint, and a grid still where the old list ended would read the new list's
        // rows there, far into a large archive, for nothing.
        m_config.grid->scrollTo(last);
        m_config.grid->setCurrentIndex(last);
        // The page shown read while a wait is said.
        if (m_sortWait)
            m_model->rowValues(rows - 1);
    }
    m_sortWait.reset();
    m_config.style->style().s_loadcolwidth(m_config.grid);
    m_config.count->setText(countCaption(rows));
}

void BrowserQuery::refresh()
{
    QComboBox *sort = m_config.sort;
    const QString column = sort->currentIndex() >= 0 ? sort->currentText() : QString();
    show(sortedSql(*m_config.sql, column));
}

void BrowserQuery::readViewRange()
{
    *m_config.where = viewRangeClause(m_config.range->currentIndex(), QDate::currentDate());
}

void BrowserQuery::viewRangeChosen()
{
    readViewRange();
    *m_config.sql = manageSql(*m_config.where);
    refresh();
}

void BrowserQuery::sortChosen()
{
    if (m_config.sort->currentIndex() >= 0)
        show(sortedSql(*m_config.sql, m_config.sort->currentText()));
}

void BrowserQuery::showAll()
{
    *m_config.sql = manageSql();
    refresh();
}

void BrowserQuery::release()
{
    if (!m_model)
        return;
    m_config.grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

} // namespace cases
