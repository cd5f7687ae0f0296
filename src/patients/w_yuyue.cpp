/*
 * Runs the appointment window as one shared instance over two recordsets. rs_l holds the
 * registration stations read from the local database; m_remote holds rows of the chosen station's
 * own database, read through the connection es_yuyue_station. Loading, or choosing a station row,
 * calls openStation. It finds the station's kv.mdb, connects, loads today's rows in the current
 * state, binds them to the upper grid and refills the column list for conditions. The state
 * buttons, the day and all-rows buttons and 查找 each replace m_remote and rebind the grid; 打开
 * imports its current row and hides the window.
 */
#include "patients/w_yuyue.h"

#include "model/appstate.h"
#include "model/zhucolumns.h"
#include "patients/panelimport.h"
#include "platform/dialogs.h"
#include "platform/screenfit.h"
#include "platform/util.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>

QPointer<w_yuyue> w_yuyue::s_instance;

namespace {
const QString kQueryError = QStringLiteral("查询数据库错误！");
const QString kUnreachable = QStringLiteral("请检查:预约登记站是否开机并完全共享了相关的文件目录.");

} // namespace

// Only the first call builds and loads. Later calls show the existing window, which 返回 only hid,
// with its station, state and conditions.
w_yuyue *w_yuyue::showWindow(QWidget *owner)
{
    if (!s_instance) {
        auto *w = new w_yuyue(owner);
        s_instance = w;
        // Over the middle of its owner on any screen (the design's place suits only a 1024 × 768
        // one); placed first, so that what its loading says lies over where it opens.
        screenfit::placeOver(w, owner);
        // With no station rows, the instance is cleared before close, so loaded() never returns a
        // window being deleted, and the caller gets null. A station that cannot be opened still
        // counts as loaded.
        if (!w->Form_Load()) {
            s_instance = nullptr;
            w->close();
            return nullptr;
        }
    }
    s_instance->show();
    s_instance->raise();
    return s_instance;
}

w_yuyue *w_yuyue::loaded()
{
    return s_instance;
}

w_yuyue::w_yuyue(QWidget *owner)
    // A fixed tool window without minimise, maximise and close buttons.
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("w_yuyue"));
    setWindowTitle(QStringLiteral("预约病人"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_connection = QStringLiteral("es_yuyue_station");
    // Both recordsets exist empty before any query, so fields() and the accessors work even when
    // no station opens.
    rs_l = std::make_shared<Recordset>();
    m_remote = std::make_shared<Recordset>();
    setFixedSize(twipsToPx(11685), twipsToPx(6585));

    const int w = width();
    dgd_currday = named(new QTableView(this), "dgd_currday");
    dgd_currday->setGeometry(6, 6, w - 12, 200);
    for (QTableView *g : {dgd_currday}) {
        g->setSelectionBehavior(QAbstractItemView::SelectRows);
        g->setSelectionMode(QAbstractItemView::SingleSelection);
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tabLeaves(g);
        g->verticalHeader()->setDefaultSectionSize(20);
    }

    Frame2 = named(new QGroupBox(QStringLiteral("查询"), this), "Frame2");
    Frame2->setGeometry(6, 212, 480, 220);
    txt_sql = named(new QTextEdit(Frame2), "txt_sql");
    txt_sql->setGeometry(8, 20, 464, 50);
    // The conditions are shown, not typed: they reach the database as bound values.
    txt_sql->setReadOnly(true);
    {
        QPalette p = txt_sql->palette();
        p.setColor(QPalette::Base, QColor(0x00, 0xFF, 0xFF));
        txt_sql->setPalette(p);
    }
    auto label = [this](const QString &text, QRect r) {
        auto *l = new QLabel(text, Frame2);
        l->setGeometry(r);
    };
    label(QStringLiteral("选择项目："), QRect(8, 80, 70, 20));
    cb_name = named(new QComboBox(Frame2), "cb_name");
    cb_name->setGeometry(78, 78, 110, 22);
    cb_name->setEditable(true);
    label(QStringLiteral("条件："), QRect(196, 80, 40, 20));
    cb_choose = named(new QComboBox(Frame2), "cb_choose");
    cb_choose->setGeometry(236, 78, 60, 22);
    cb_choose->addItems(patients::comparisons());
    // No comparison is chosen at first. add refuses an empty one, so nothing is added until the
    // operator picks one.
    cb_choose->setCurrentIndex(-1);
    label(QStringLiteral("项目内容："), QRect(8, 108, 70, 20));
    txt_value = named(new QLineEdit(Frame2), "txt_value");
    txt_value->setGeometry(78, 106, 110, 22);
    label(QStringLiteral("与＼或："), QRect(196, 108, 50, 20));
    cb_andor = named(new QComboBox(Frame2), "cb_andor");
    cb_andor->setGeometry(246, 106, 60, 22);
    cb_andor->addItems({QStringLiteral("OR"), QStringLiteral("AND")});
    // No joiner at first: with an empty joiner, the next 添加 replaces the list rather than joining
    // it.
    cb_andor->setCurrentIndex(-1);
    cmd_add = button(Frame2, "cmd_add", QStringLiteral("添加"), QRect(316, 92, 60, 28));
    Check2 = named(new QCheckBox(QStringLiteral("报告日期"), Frame2), "Check2");
    Check2->setGeometry(8, 140, 80, 22);
    dt_little1 = named(new QDateEdit(Frame2), "dt_little1");
    dt_little1->setGeometry(90, 140, 100, 22);
    dt_big1 = named(new QDateEdit(Frame2), "dt_big1");
    dt_big1->setGeometry(196, 140, 100, 22);
    for (QDateEdit *d : {dt_little1, dt_big1}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    }
    op_and = named(new QRadioButton(QStringLiteral("And"), Frame2), "op_and");
    op_and->setGeometry(304, 140, 50, 22);
    // And is the default way the 报告日期 range joins the conditions.
    op_and->setChecked(true);
    op_or = named(new QRadioButton(QStringLiteral("Or"), Frame2), "op_or");
    op_or->setGeometry(356, 140, 50, 22);
    xpcmdbutton3 = button(Frame2, "xpcmdbutton3", QStringLiteral("查找"), QRect(8, 176, 80, 30));
    xpcmdbutton5 = button(Frame2, "xpcmdbutton5", QStringLiteral("清空"), QRect(96, 176, 80, 30));
    xpcmdbutton6 = button(Frame2, "xpcmdbutton6", QStringLiteral("全部病历"), QRect(184, 176, 90, 30));
    xpcmdbutton7 = button(Frame2, "xpcmdbutton7", QStringLiteral("当天病历"), QRect(282, 176, 90, 30));

    Frame1 = named(new QGroupBox(this), "Frame1");
    Frame1->setGeometry(494, 212, w - 500, 40);
    op1 = named(new QRadioButton(QStringLiteral("预约"), Frame1), "op1");
    op1->setGeometry(10, 12, 70, 22);
    op1->setChecked(true);
    op2 = named(new QRadioButton(QStringLiteral("已检查"), Frame1), "op2");
    op2->setGeometry(90, 12, 80, 22);
    op3 = named(new QRadioButton(QStringLiteral("两者"), Frame1), "op3");
    op3->setGeometry(180, 12, 70, 22);

    dgd_list = named(new QTableView(this), "dgd_list");
    dgd_list->setGeometry(494, 258, w - 500, 130);
    dgd_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgd_list->setSelectionMode(QAbstractItemView::SingleSelection);
    dgd_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabLeaves(dgd_list);
    xpcmdbutton1 = button(this, "xpcmdbutton1", QStringLiteral("打开"), QRect(w - 200, height() - 40, 90, 30));
    xpcmdbutton2 = button(this, "xpcmdbutton2", QStringLiteral("返回"), QRect(w - 100, height() - 40, 90, 30));

    // The three state buttons map to stateClause's options: 0 booked, 1 examined, 2 both.
    connect(op1, &QRadioButton::clicked, this, [this] { stateClick(0); });
    connect(op2, &QRadioButton::clicked, this, [this] { stateClick(1); });
    connect(op3, &QRadioButton::clicked, this, [this] { stateClick(2); });
    // Return values are not checked here. A failed query keeps the previous m_remote, so
    // bindResult shows those rows again.
    connect(xpcmdbutton7, &QPushButton::clicked, this, [this] {
        s_searchall_net(patients::appointmentDayList(m_state, QDate::currentDate()));
        bindResult();
    });
    connect(xpcmdbutton6, &QPushButton::clicked, this, [this] {
        s_searchall_net(patients::appointmentAllList(m_state));
        bindResult();
    });
    connect(cmd_add, &QPushButton::clicked, this, &w_yuyue::cmd_add_Click);
    connect(xpcmdbutton3, &QPushButton::clicked, this, &w_yuyue::find_Click);
    // 清空 empties the condition list and its text only; the grid keeps the last result.
    connect(xpcmdbutton5, &QPushButton::clicked, this, [this] {
        m_conditions.clear();
        txt_sql->clear();
    });
    connect(xpcmdbutton1, &QPushButton::clicked, this, &w_yuyue::open_Click);
    // 返回 hides rather than closes, so the window keeps its connection and rows for the next
    // showWindow.
    connect(xpcmdbutton2, &QPushButton::clicked, this, &QWidget::hide);
}

w_yuyue::~w_yuyue()
{
    if (s_instance == this)
        s_instance = nullptr;
    // Both grids let go of their models, and m_remote is released before the station's connection
    // is closed. rs_l reads the local connection, which stays open.
    dgd_currday->setModel(nullptr);
    dgd_list->setModel(nullptr);
    m_remote.reset();
    db_close_named(m_connection);
}

bool w_yuyue::Form_Load()
{
    // m_loading stops the list's row handler from opening a station while the first row is
    // selected below; openStation is then called once, explicitly.
    m_loading = true;
    dt_little1->setDate(QDate::currentDate());
    dt_big1->setDate(QDate::currentDate());
    QString error;
    // The station list lives in a table of its own, made empty when missing.
    patients::ensureStationTable(g_db_connection(), &error);
    s_searchall_list(QStringLiteral("select * from ") + patients::kStationTable);
    // Matches op1, checked in the constructor.
    m_state = 0;
    if (rs_l->recordCount() <= 0) {
        msgbox(QStringLiteral("没有预约登记站为本设备登记!\n如需使用预约登记功能，须在预约登记站设置"), MB_OK, MB_INFORMATION,
               QString(), this);
        m_loading = false;
        return false;
    }
    // The list opens on its first station, the one openStation(true) reads.
    dgd_list->setCurrentIndex(dgd_list->model()->index(0, 0));
    rs_l->moveFirst();
    m_loading = false;
    openStation(true);
    return true;
}

bool w_yuyue::s_searchall_list(const QString &sql)
{
    auto rs = std::make_shared<Recordset>();
    // The station list comes from the local database, not the station connection. rs_l is replaced
    // even when open fails.
    const bool ok = rs->open(sql, g_db_connection());
    rs_l = rs;
    QAbstractItemModel *old = dgd_list->model();
    dgd_list->setModel(rs_l->createModel(this));
    delete old;
    // 设备 and 路径 stay in the recordset for openStation but are hidden. A column missing from the
    // table is skipped, since fieldIndex is then below 0.
    for (const QString &hidden : {QStringLiteral("设备"), QStringLiteral("路径")}) {
        const int c = rs_l->fieldIndex(hidden);
        if (c >= 0)
            dgd_list->setColumnHidden(c, true);
    }
    // Each list model brings a new selection model, so the handler is connected again. Choosing
    // another station opens it and loads its rows for today.
    connect(dgd_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        if (!cur.isValid() || m_loading)
            return;
        rs_l->setAbsolutePosition(cur.row() + 1);
        openStation(false);
    });
    if (!ok)
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
    return ok;
}

bool w_yuyue::s_searchall_net(const cases::BoundClause &query)
{
    auto rs = std::make_shared<Recordset>();
    const bool ok = rs->open(query.sql, QSqlDatabase::database(m_connection, false), query.binds);
    // On failure m_remote is kept, unlike the station list, so the grid can still show the
    // previous rows.
    if (!ok) {
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
        return false;
    }
    m_remote = rs;
    return true;
}

bool w_yuyue::s_dbconnect_net(const QString &database)
{
    // Another station's database: read, never written.
    QString error;
    const QSqlDatabase db = db_open_named(m_connection, database, &error, true);
    return db.isValid() && db.isOpen();
}

void w_yuyue::s_showfieldslist()
{
    cb_name->clear();
    // Every result column a condition may use, except the save date, 路径 and the examination id. No
    // column is chosen afterwards.
    for (const FieldInfo &f : m_remote->fields())
        if (f.name != zhu::kSaveDate && f.name != QStringLiteral("路径") && f.name != zhu::kExamId)
            cb_name->addItem(f.name);
    cb_name->setCurrentIndex(-1);
}

bool w_yuyue::openStation(bool atLoad)
{
    const QString device = rs_l->text(QStringLiteral("设备"));
    const QString path = rs_l->text(QStringLiteral("路径"));
    const QString db = patients::stationDatabase(path, device);
    // A missing database is told both at load and on a later choice, differing only in its closing
    // mark. Either way the previous station's rows stay in the grid.
    if (db.isEmpty()) {
        msgbox(atLoad ? QStringLiteral("找不到数据库.") : QStringLiteral("找不到数据库！"), MB_OK, MB_CRITICAL, QString(),
               this);
        return false;
    }
    // A station that cannot be reached gets the hint to check that it is on and sharing its
    // folders.
    if (!s_dbconnect_net(db)) {
        msgbox(kUnreachable, MB_OK, MB_CRITICAL, QString(), this);
        return false;
    }
    // Each opened station starts on today's rows in the current state, whatever search ran before.
    // Conditions already added stay in the list.
    if (!s_searchall_net(patients::appointmentDayList(m_state, QDate::currentDate())))
        return false;
    bindResult();
    // The column list is refilled only here, from this station's fields.
    s_showfieldslist();
    return true;
}

void w_yuyue::bindResult()
{
    // As in the registered list, the new model is set first and the old one deleted, and the
    // handler goes on the new selection model. The first row becomes current, so 打开 imports row 1
    // unless another is chosen.
    QAbstractItemModel *old = dgd_currday->model();
    dgd_currday->setModel(m_remote->createModel(this));
    delete old;
    connect(dgd_currday->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) {
                if (cur.isValid())
                    m_remote->setAbsolutePosition(cur.row() + 1);
            });
    m_remote->moveFirst();
    if (m_remote->recordCount() > 0)
        dgd_currday->setCurrentIndex(dgd_currday->model()->index(0, 0));
}

void w_yuyue::stateClick(int state)
{
    // A state change reruns today's list, not the last search.
    m_state = state;
    s_searchall_net(patients::appointmentDayList(m_state, QDate::currentDate()));
    bindResult();
}

void w_yuyue::cmd_add_Click()
{
    // Column types come from the current result, so an integer column takes a number. A refused
    // condition leaves the list and its text as they were.
    if (!m_conditions.add(m_remote->fields(), cb_name->currentText(), cb_choose->currentText(), txt_value->text(),
                          cb_andor->currentText()))
        return;
    txt_sql->setPlainText(m_conditions.text());
}

void w_yuyue::find_Click()
{
    // op_or sets how the range joins. The dates are passed even when the check box is off, and are
    // used only when it is on.
    s_searchall_net(patients::appointmentSearch(m_conditions, Check2->isChecked(), dt_little1->date(),
                                                dt_big1->date(), op_or->isChecked(), m_state));
    bindResult();
}

void w_yuyue::open_Click()
{
    QVector<FieldKind> kinds;
    for (const FieldInfo &f : m_remote->fields())
        kinds << f.kind;
    // Kinds follow the result's column order, pairing with the values currentRow returns. After
    // the import the window hides rather than closes.
    patients::importRow(patients::currentRow(*m_remote), kinds, patients::ImportRule::Appointment);
    hide();
}
