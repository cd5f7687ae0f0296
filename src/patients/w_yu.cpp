/*
 * Runs the registered-patient list as one shared window: toggle builds and loads it on first use,
 * then shows, hides or restores it. Every view goes through s_query, which opens a fresh recordset
 * on the window's own connection, binds a new grid model to it and moves both to the last row. The
 * grid's current row drives the recordset's position, and that position is the row exbt_in_Click
 * imports. yu_sql and yu_binds hold what 刷新 runs again; 全部 and the query panel's search set them,
 * and so does each day button. Form_Load must run once, before the window is shown, because it
 * opens the connection and builds the query panel.
 */
#include "patients/w_yu.h"
#include "widgets/ownedwindow.h"

#include "cases/browsergrid.h"
#include "cases/fieldquerypanel.h"
#include "model/appstate.h"
#include "model/zhucolumns.h"
#include "patients/panelimport.h"
#include "patients/registration.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "templates/windowplace.h"
#include "widgets/controls.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

// The one list window. As a QPointer it reads null once the window is deleted, and the destructor
// clears it as well.
QPointer<w_yu> w_yu::s_instance;

namespace {
const QString kPlaceSection = QStringLiteral("预约窗口位置");
const QString kQueryError = QStringLiteral("查询数据库错误！");

} // namespace

void w_yu::toggle(QWidget *owner)
{
    // A shown list that is minimised or maximised is put back to normal. A normal one is hidden,
    // not closed, so the next toggle shows the same rows without loading again.
    if (s_instance && s_instance->isVisible()) {
        const Qt::WindowStates st = s_instance->windowState();
        if (st & (Qt::WindowMinimized | Qt::WindowMaximized))
            s_instance->setWindowState(st & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        else
            s_instance->hide();   // minimised: folded away (see ownedwindow.h)
        return;
    }
    // Only a new window loads; a hidden one keeps its query and selection.
    if (!s_instance) {
        s_instance = new w_yu(owner);
        s_instance->Form_Load();
    }
    s_instance->show();
    s_instance->raise();
}

w_yu *w_yu::loaded()
{
    return s_instance;
}

w_yu::w_yu(QWidget *owner)
    : QWidget(owner, ownedwindow::flags())
{
    ownedwindow::foldInsteadOfMinimising(this);
    setObjectName(QStringLiteral("w_yu"));
    setWindowTitle(QStringLiteral("已登记"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_connection = QStringLiteral("es_yu");
    // An empty recordset from the start, so recordset() and exbt_in_Click have one before any
    // query has run.
    m_rs = std::make_shared<Recordset>();
    // Designed 12645 × 6810 twips; nothing is laid out again on a resize.
    resize(twipsToPx(12645), twipsToPx(6810));

    dgd_currday = named(new QTableView(this), "dgd_currday");
    dgd_currday->setGeometry(6, 6, twipsToPx(8640), twipsToPx(5700));
    dgd_currday->setToolTip(QStringLiteral("双击可以导入信息"));
    cases::setUpGrid(dgd_currday, {.singleRow = true, .fixedRows = false, .smallBody = true});
    // A double-click imports the current row, then closes the window. Closing deletes it
    // (WA_DeleteOnClose), so the next toggle builds and loads it anew.
    connect(dgd_currday, &QTableView::doubleClicked, this, [this] {
        exbt_in_Click();
        close();
    });

    Label1 = named(new QLabel(QStringLiteral("默认查看【当天】已登记病历， 对已报告单上已输入信息的项目不替换"), this), "Label1");
    Label1->setGeometry(6, dgd_currday->geometry().bottom() + 6, dgd_currday->width(), 20);
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        Label1->setPalette(p);
    }

    const int right = twipsToPx(8775);
    lb_ren = named(new QLabel(this), "lb_ren");
    lb_ren->setGeometry(right, 4, twipsToPx(3705), 22);
    lb_ren->setAlignment(Qt::AlignCenter);
    cases::setUpCountLabel(lb_ren, 12, QStringLiteral("宋体"));

    fm_cx = named(new QFrame(this), "fm_cx");
    fm_cx->setGeometry(right, twipsToPx(360) + 8, twipsToPx(3705), twipsToPx(5460) - 30);
    fm_cx->setFrameShape(QFrame::StyledPanel);
    pic_query = named(new QWidget(fm_cx), "pic_query");
    pic_query->setGeometry(3, 3, fm_cx->width() - 6, fm_cx->height() - 80);
    const int by = fm_cx->height() - 72;
    // Three buttons share the frame's width with 5-pixel gaps: a 260-pixel frame gives bw = 80 and
    // buttons at x 5, 90 and 175. 全部 sits under 刷新.
    const int bw = (fm_cx->width() - 20) / 3;
    eb_today = button(fm_cx, "eb_today", QStringLiteral("今天"), QRect(5, by, bw, 28));
    eb_zuotian = button(fm_cx, "eb_zuotian", QStringLiteral("昨天"), QRect(10 + bw, by, bw, 28));
    eb_ref = button(fm_cx, "eb_ref", QStringLiteral("刷新"), QRect(15 + 2 * bw, by, bw, 28));
    exbt_showall = button(fm_cx, "exbt_showall", QStringLiteral("全部"), QRect(15 + 2 * bw, by + 34, bw, 28));
    exbt_in = button(this, "exbt_in", QStringLiteral("导入"), QRect(right + 10, fm_cx->geometry().bottom() + 8, 100, 30));
    exbt_exit = button(this, "exbt_exit", QStringLiteral("退出"),
                       QRect(right + fm_cx->width() - 110, fm_cx->geometry().bottom() + 8, 100, 30));

    connect(eb_today, &QPushButton::clicked, this, [this] { dayView(true); });
    connect(eb_zuotian, &QPushButton::clicked, this, [this] { dayView(false); });
    // 刷新 runs yu_sql with yu_binds as they were last set.
    connect(eb_ref, &QPushButton::clicked, this, [this] { s_query(yu_sql, yu_binds); });
    connect(exbt_showall, &QPushButton::clicked, this, [this] {
        // 全部 runs the plain statement with no bound values, so 刷新 afterwards repeats the whole
        // list.
        yu_sql = patients::registeredSql();
        yu_binds.clear();
        s_query(yu_sql);
    });
    connect(exbt_in, &QPushButton::clicked, this, &w_yu::exbt_in_Click);
    connect(exbt_exit, &QPushButton::clicked, this, [this] {
        s_savewinpos();
        close();
    });
}

w_yu::~w_yu()
{
    // The grid lets go of its model, and the recordset is released before the connection it reads
    // is closed, so none of its queries is still open then.
    if (s_instance == this)
        s_instance = nullptr;
    dgd_currday->setModel(nullptr);
    m_rs.reset();
    db_close_named(m_connection);
}

void w_yu::Form_Load()
{
    // Only a connection that opened gets its table checked; a failed open was already told by
    // s_dbconnect.
    if (s_dbconnect()) {
        QString error;
        // A missing table is made empty, with the columns of zhu: registrations arrive from
        // the registration desk, never from the examinations already stored.
        if (!patients::ensureRegisteredTable(QSqlDatabase::database(m_connection, false), &error))
            msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
    }
    // The query panel over the columns of yuyue, on the list's own connection.
    FieldQueryPanel::Config query;
    query.table = patients::kRegisteredTable;
    query.connection = QSqlDatabase::database(m_connection, false);
    // The column zhu::kExamId is left out of the panel.
    query.excluded = {zhu::kExamId};
    query.firstYear = 2007;
    query.message = kQueryError;
    queryPanel = new FieldQueryPanel(query, pic_query);
    queryPanel->setGeometry(pic_query->rect());
    queryPanel->show();
    // A panel search arrives as finished SQL with no bound values; it also becomes what 刷新
    // repeats.
    connect(queryPanel, &FieldQueryPanel::searchRequested, this, [this](const QString &sql) {
        yu_sql = sql;
        yu_binds.clear();
        s_query(yu_sql);
    });

    yu_sql = patients::registeredSql();
    yu_binds.clear();
    // The first view is today's registrations. Unlike s_query, it starts on the first row, not the
    // last.
    const cases::BoundClause today = patients::dayView(true, QDate::currentDate());
    s_currday(today.sql, today.binds);
    s_showfields();
    bindGrid();
    m_rs->moveFirst();
    if (m_rs->recordCount() > 0)
        dgd_currday->setCurrentIndex(dgd_currday->model()->index(0, 0));
    lb_ren->setText(cases::countCaption(m_rs->recordCount()));
    s_loadwinpos();
}

bool w_yu::s_dbconnect()
{
    QString error;
    // kv.mdb in the application folder, opened under this window's own connection name, apart from
    // other connections.
    const QSqlDatabase db = db_open_named(m_connection, appState().g_app_dir + QStringLiteral("kv.mdb"), &error);
    if (!db.isValid() || !db.isOpen()) {
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
        return false;
    }
    return true;
}

bool w_yu::s_currday(const QString &sql, const QVariantList &binds)
{
    auto rs = std::make_shared<Recordset>();
    // The new recordset replaces m_rs even when open fails, so a failed query shows as an empty
    // list rather than the previous rows. The grid is not rebound here; callers do that.
    const bool ok = rs->open(sql, QSqlDatabase::database(m_connection, false), binds);
    m_rs = rs;
    if (!ok)
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
    return ok;
}

void w_yu::s_showfields()
{
    queryPanel->s_showfields();
}

void w_yu::bindGrid()
{
    // The new model is set before the old one is deleted, so the view never holds a deleted model.
    // setModel also brings a new selection model, which is why the handler is connected again each
    // time.
    QAbstractItemModel *old = dgd_currday->model();
    dgd_currday->setModel(m_rs->createModel(this));
    delete old;
    // The grid's current row is the recordset's current row.
    connect(dgd_currday->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (cur.isValid())
                    m_rs->setAbsolutePosition(cur.row() + 1);
            });
}

void w_yu::s_query(const QString &sql, const QVariantList &binds)
{
    s_currday(sql, binds);
    bindGrid();
    const int rows = m_rs->recordCount();
    // A query opens on its last row, scrolled into view: with 5 rows, index (4, 0) and position 5.
    // An empty result selects nothing, but the count caption is still updated.
    if (rows > 0) {
        m_rs->moveLast();
        const QModelIndex last = dgd_currday->model()->index(rows - 1, 0);
        dgd_currday->setCurrentIndex(last);
        dgd_currday->scrollTo(last);
    }
    lb_ren->setText(cases::countCaption(rows));
}

void w_yu::dayView(bool today)
{
    yu_sql = patients::registeredSql();
    yu_binds.clear();
    // yu_sql is set to the whole list rather than to the day clause; the day clause runs here with
    // its bound dates.
    const cases::BoundClause q = patients::dayView(today, QDate::currentDate());
    s_query(q.sql, q.binds);
}

void w_yu::exbt_in_Click()
{
    QVector<FieldKind> kinds;
    // Field kinds are collected in recordset column order, pairing with the values currentRow
    // returns, so each value is shown as its column's kind.
    for (const FieldInfo &f : m_rs->fields())
        kinds << f.kind;
    patients::importRow(patients::currentRow(*m_rs), kinds, patients::ImportRule::Registered);
}

void w_yu::s_loadwinpos()
{
    restoreWindowPlace(this, kPlaceSection);
}

void w_yu::s_savewinpos()
{
    // A minimised or maximised list keeps the place stored before.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    storeWindowPlace(this, kPlaceSection);
}

void w_yu::mousePressEvent(QMouseEvent *event)
{
    // A click beside the panel closes its date frame and pick list.
    if (queryPanel)
        queryPanel->hidePopups();
    QWidget::mousePressEvent(event);
}
