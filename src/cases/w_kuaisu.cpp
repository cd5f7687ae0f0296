/*
 * The quick-search pane is a single window, made by instance() and filled by Form_Load from the
 * INI files: grid look, view range and the chosen search column. Every search ends in s_querykuai,
 * which gives the grid a fresh model and a fresh row hook, then makes the first row current.
 * rowChanged finds the row's examination folder and lists its saved reports. Opening goes through
 * openCurrent, which refuses the examination already current and settles unsaved edits of the
 * opened one before cases::openExamination. refkuai leaves re-reading to m_refresh, whose action
 * is rereadList.
 */
#include "cases/w_kuaisu.h"

#include "cases/browsergrid.h"
#include "cases/batchprint.h"
#include "cases/gridstyle.h"
#include "cases/openexam.h"
#include "cases/quicksearch.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/controls.h"
#include "widgets/shownrefresh.h"
#include "widgets/stationwindows.h"
#include "model/casequery.h"
#include "model/reportlayout.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "printing/reportprint.h"
#include "report/w_rpt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

// A QPointer turns null once the pane is deleted, so instance() then builds a new pane; the
// destructor also clears it.
QPointer<w_kuaisu> w_kuaisu::s_instance;


namespace {
const QString kNotFound = QStringLiteral("未找到相关病历，请检查查询条件！");

// The back colour is applied only when valid, so the default, an invalid QColor, keeps the
// widget's own base and window colours.
void setColours(QWidget *w, const QColor &text, const QColor &back = QColor())
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    if (back.isValid()) {
        p.setColor(QPalette::Base, back);
        p.setColor(QPalette::Window, back);
    }
    w->setPalette(p);
}

} // namespace

// ---- Instance ------------------------------------------------------------------------------------

w_kuaisu *w_kuaisu::instance()
{
    // Form_Load runs once, for the pane that was just made. loaded() returns the pane without
    // making one, and returns null when none exists.
    if (!s_instance) {
        s_instance = new w_kuaisu;
        s_instance->Form_Load();
    }
    return s_instance;
}

w_kuaisu *w_kuaisu::loaded()
{
    return s_instance;
}

w_kuaisu::w_kuaisu(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("w_kuaisu"));
    setWindowTitle(QStringLiteral("快速检索病历"));
    buildControls();
    m_refresh = new ShownRefresh(this, [this] { rereadList(); });
}

w_kuaisu::~w_kuaisu()
{
    // A second pane made directly does not clear the pointer to the first one.
    if (s_instance == this)
        s_instance = nullptr;
}

void w_kuaisu::buildControls()
{
    // Designed 3720 × 9675 twips.
    resize(twipsToPx(3720), twipsToPx(9675));
    // Made in this order: a later sibling lies above an earlier one.
    buildExactQuery();
    buildGrid();
    buildReportFrame();
    // The style button, panel and palette were made before the frame, so they are raised again to
    // stay above it.
    exbt_bgset->raise();
    gridStyle->pic_bgys->raise();
    gridStyle->Pic_color->raise();
    connectCommands();
}

// 精确查询: the barcode, the field and value looked up, the previous and next report.
void w_kuaisu::buildExactQuery()
{
    const QColor blue(0, 0, 0xFF), red(0xFF, 0, 0), cyan(0xC0, 0xFF, 0xFF);
    fm1 = named(new QGroupBox(QStringLiteral("精确查询"), this), "fm1");
    fm1->setGeometry(2, 0, 244, 136);
    bt_tm = button(fm1, "bt_tm", QStringLiteral("条码查询:"), QRect(5, 18, 78, 24));
    setColours(bt_tm, red);
    txt_tm = named(new QLineEdit(fm1), "txt_tm");
    txt_tm->setGeometry(86, 18, 152, 24);
    txt_tm->setAlignment(Qt::AlignCenter);
    setColours(txt_tm, red, cyan);
    txt_tm->installEventFilter(this);
    QFont bold12 = font();
    bold12.setPointSize(12);
    bold12.setBold(true);
    Label1 = named(new QLabel(QStringLiteral("查询项目选择："), fm1), "Label1");
    Label1->setGeometry(5, 48, 110, 22);
    cb_name = named(new QComboBox(fm1), "cb_name");
    cb_name->setGeometry(112, 46, 126, 26);
    cb_name->setFont(bold12);
    setColours(cb_name, blue);
    Label2 = named(new QLabel(QStringLiteral("值："), fm1), "Label2");
    Label2->setGeometry(5, 78, 36, 22);
    txt_value = named(new QLineEdit(fm1), "txt_value");
    txt_value->setGeometry(40, 76, 198, 26);
    txt_value->setFont(bold12);
    setColours(txt_value, blue, cyan);
    txt_value->setToolTip(QStringLiteral("输入信息后回车可打开相应病人报告"));
    ExBtn1 = button(fm1, "ExBtn1", QStringLiteral("查询"), QRect(5, 106, 66, 26));
    cmd_up = button(fm1, "cmd_up", QStringLiteral("上一报告"), QRect(75, 106, 80, 26));
    cmd_down = button(fm1, "cmd_down", QStringLiteral("下一报告"), QRect(158, 106, 80, 26));
}

// The examinations found, their style panel and their count.
void w_kuaisu::buildGrid()
{
    dgd_currday = named(new QTableView(this), "dgd_currday");
    dgd_currday->setGeometry(5, 168, 238, 220);
    dgd_currday->setToolTip(QStringLiteral("双击条目可打开病历报告"));
    cases::setUpGrid(dgd_currday);
    GridStyle::applyFactoryLook(dgd_currday);
    dgd_currday->viewport()->installEventFilter(this);
    connect(dgd_currday, &QTableView::doubleClicked, this, [this] { editbgopen(); });

    // The button sits at (5,140) and is 70 × 24, beside lb_ren. The panel covers the top of the
    // grid at (5,168), and the palette opens at (5,200).
    gridStyle = new GridStylePanel(this, dgd_currday, GridStyle::quickSearch(), QPoint(5, 140), QSize(70, 24),
                                   QPoint(5, 168), QPoint(5, 200));
    exbt_bgset = gridStyle->exbt_bgset;
    lb_ren = named(new QLabel(this), "lb_ren");
    lb_ren->setGeometry(80, 140, 160, 24);
    lb_ren->setAlignment(Qt::AlignCenter);
    lb_ren->setFrameShape(QFrame::Box);
    lb_ren->setAutoFillBackground(true);
    {
        QFont f = lb_ren->font();
        f.setBold(true);
        lb_ren->setFont(f);
        setColours(lb_ren, QColor(0, 0x80, 0), QColor(0xC0, 0xC0, 0xC0));
    }
}

// The stored reports of the examination, the view range, the quick filters and the batch commands.
void w_kuaisu::buildReportFrame()
{
    fm2 = named(new QFrame(this), "fm2");
    fm2->setGeometry(2, 398, 244, 192);
    Label4 = named(new QLabel(QStringLiteral("已存报告:"), fm2), "Label4");
    Label4->setGeometry(5, 2, 120, 18);
    ls_rpt = named(new QListWidget(fm2), "ls_rpt");
    ls_rpt->setGeometry(5, 20, 234, 70);
    ls_rpt->setToolTip(QStringLiteral("双击可打开"));
    connect(ls_rpt, &QListWidget::itemDoubleClicked, this, [this] { s_openrpt(); });
    Label3 = named(new QLabel(QStringLiteral("查看范围："), fm2), "Label3");
    Label3->setGeometry(5, 98, 72, 22);
    cb_mrbl = named(new QComboBox(fm2), "cb_mrbl");
    cb_mrbl->setGeometry(78, 96, 160, 24);
    cb_mrbl->addItems(cases::viewRangeItems());
    // No range is selected at first; Form_Load selects the stored one with the box's signals
    // blocked.
    cb_mrbl->setCurrentIndex(-1);
    ExBtn3 = button(fm2, "ExBtn3", QStringLiteral("未打印"), QRect(5, 126, 74, 26));
    ExBtn4 = button(fm2, "ExBtn4", QStringLiteral("未采图"), QRect(84, 126, 74, 26));
    ExBtn5 = button(fm2, "ExBtn5", QStringLiteral("全部"), QRect(163, 126, 74, 26));
    ExBtn2 = button(fm2, "ExBtn2", QStringLiteral("批量打印"), QRect(5, 158, 112, 28));
    exbt_bgout = button(fm2, "exbt_bgout", QStringLiteral("报告存出"), QRect(125, 158, 112, 28));
}

void w_kuaisu::connectCommands()
{
    // The button only prepares the box for a scan; the search runs when the scanner sends Return.
    connect(bt_tm, &QPushButton::clicked, this, [this] {
        txt_tm->setFocus();
        txt_tm->clear();
    });
    connect(txt_tm, &QLineEdit::returnPressed, this, [this] { tm_scanned(txt_tm->text()); });
    connect(txt_value, &QLineEdit::returnPressed, this, &w_kuaisu::s_findvalue);
    connect(ExBtn1, &QPushButton::clicked, this, &w_kuaisu::ExBtn1_Click);
    connect(cmd_up, &QPushButton::clicked, this, &w_kuaisu::cmd_up_Click);
    connect(cmd_down, &QPushButton::clicked, this, &w_kuaisu::cmd_down_Click);
    // Any change of range, including one made from code, runs the range query again.
    connect(cb_mrbl, &QComboBox::currentIndexChanged, this, [this] { cb_mrbl_Click(); });
    connect(ExBtn3, &QPushButton::clicked, this,
            [this] { s_querykuai(cases::quickFilterSql(cases::QuickFilter::Unprinted)); });
    connect(ExBtn4, &QPushButton::clicked, this,
            [this] { s_querykuai(cases::quickFilterSql(cases::QuickFilter::Uncaptured)); });
    connect(ExBtn5, &QPushButton::clicked, this, [this] { s_querykuai(cases::quickFilterSql(cases::QuickFilter::All)); });
    connect(ExBtn2, &QPushButton::clicked, this, &w_kuaisu::ExBtn2_Click);
    connect(exbt_bgout, &QPushButton::clicked, this, &w_kuaisu::exbt_bgout_Click);
    // The field choice is kept as soon as the operator makes it.
    connect(cb_name, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // While Form_Load refills the list, clear() and the first addItem change the current text.
        // Without the m_loading guard, the stored choice would be overwritten by the first column.
        if (!m_loading && !text.isEmpty())
            ini_write(QStringLiteral("s_qt"), QStringLiteral("value"), text, setIniPath());
    });
}

void w_kuaisu::Form_Load()
{
    m_loading = true;
    gridStyle->style().s_loadgridstyle(dgd_currday);
    {
        // The stored range must not run a query while the pane is still being built. The list is
        // marked pending instead and read on first show.
        const QSignalBlocker block(cb_mrbl);
        gridStyle->style().s_loadview(nullptr, cb_mrbl);
    }
    m_listPending = true;
    s_loadnames();
    const QString chosen = ini_read(QStringLiteral("s_qt"), QStringLiteral("value"), setIniPath());
    // A stored column that zhu no longer has leaves the list without a choice.
    cb_name->setCurrentIndex(cb_name->findText(chosen == QLatin1String("-1") ? zhu::kName : chosen));
    m_loading = false;
}

void w_kuaisu::s_loadnames()
{
    // The columns of zhu from the schema: a failed query leaves no gap in the list.
    cb_name->clear();
    // The save-date and examination-number columns are never offered as a search field.
    for (const FieldInfo &f : db_table_columns(QStringLiteral("zhu"), g_db_connection()))
        if (f.name != zhu::kSaveDate && f.name != zhu::kExamId)
            cb_name->addItem(f.name);
}

// ---- Queries -------------------------------------------------------------------------------------

void w_kuaisu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A search run before the first show clears m_listPending, so the range query does not replace
    // its result.
    if (m_listPending)
        cb_mrbl_Click();
}

bool w_kuaisu::s_querykuai(const QString &text)
{
    // A fresh read makes any pending request to re-read unnecessary, so the request is marked
    // done.
    m_listPending = false;
    m_refresh->done();
    m_query = cases::quickOrdered(text);
    // The old model is deleted only after the grid holds the new one. setModel gives the grid a
    // new selection model, so the row hook has to be connected again each time.
    PagedQueryModel *old = m_model;
    m_model = new PagedQueryModel(this);
    const bool ok = m_model->setQuery(m_query, g_db_connection());
    dgd_currday->setModel(m_model);
    delete old;
    connect(dgd_currday->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
        if (cur.isValid())
            rowChanged();
    });
    // Making row 0 current fires the hook, which calls rowChanged. An empty list gets rowChanged
    // directly, so the reports of an earlier row are cleared.
    if (m_model->rowCount() > 0)
        dgd_currday->setCurrentIndex(m_model->index(0, 0));
    else
        rowChanged();
    lb_ren->setText(cases::quickCountCaption(m_model->rowCount()));
    // Column widths are applied after the new model supplies its columns.
    gridStyle->style().s_loadcolwidth(dgd_currday);
    // The grid is already updated when the error shows. The false result tells callers not to open
    // anything.
    if (!ok)
        msgbox(QStringLiteral("病例簿中查询数据库错误！"), MB_OK, MB_INFORMATION, QString(), this);
    return ok;
}

void w_kuaisu::cb_mrbl_Click()
{
    // The range entry and today's date give the where clause.
    s_querykuai(cases::manageSql(cases::viewRangeClause(cb_mrbl->currentIndex(), QDate::currentDate())));
}

void w_kuaisu::refkuai()
{
    m_refresh->request();
}

void w_kuaisu::rereadList()
{
    // If nothing has been queried yet, there is nothing to read again.
    if (!m_model || m_query.isEmpty())
        return;
    const int position = dgd_currday->currentIndex().isValid() ? dgd_currday->currentIndex().row() : 0;
    // If the model still holds this query, it is refreshed in place. Otherwise a new model is
    // made, the same way s_querykuai does it.
    if (m_model->isOpen() && m_model->source() == m_query) {
        // The same list read again: the rows the changes since did not touch stay held.
        m_model->refresh();
    } else {
        const QString text = m_query;
        PagedQueryModel *old = m_model;
        m_model = new PagedQueryModel(this);
        m_model->setQuery(text, g_db_connection());
        dgd_currday->setModel(m_model);
        delete old;
        connect(dgd_currday->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &cur) {
            if (cur.isValid())
                rowChanged();
        });
    }
    lb_ren->setText(cases::quickCountCaption(m_model->rowCount()));
    // If the kept row index lies past the new end, no row is set, and rowChanged relists or clears
    // according to whatever row is now current.
    if (position < m_model->rowCount())
        dgd_currday->setCurrentIndex(m_model->index(position, 0));
    else
        rowChanged();
    gridStyle->style().s_loadcolwidth(dgd_currday);
}

void w_kuaisu::write_seepx()
{
    gridStyle->style().s_saveview(nullptr, cb_mrbl);
}

// ---- The current row -----------------------------------------------------------------------------

reportdocs::StoredRow w_kuaisu::currentRow() const
{
    const QModelIndex cur = dgd_currday->currentIndex();
    // With no current row, an empty row results, and examRowFacts then yields an empty number.
    return cur.isValid() ? cases::storedRowAt(m_model, cur.row()) : reportdocs::StoredRow();
}

void w_kuaisu::s_casepath()
{
    const cases::ExamRowFacts f = cases::examRowFacts(currentRow());
    if (f.id.isEmpty())
        return;
    Kuai_id = f.id;
    if (!f.date.isValid())
        return;
    // The folder where the examination's files are, also when it is not where the row says.
    Kuai_id_path = cases::findExamFolder(f.date, f.id, cases::dataRoot(), f.patient);
    // cleanPath drops a trailing slash, so path() yields the parent folder, which gets a slash
    // added back.
    Kuai_datapath = QFileInfo(QDir::cleanPath(Kuai_id_path)).path() + QLatin1Char('/');
    Kuai_img_path = Kuai_id_path + QStringLiteral("image/");
}

void w_kuaisu::s_rptlist()
{
    ls_rpt->clear();
    if (!Kuai_id_path.isEmpty())
        ls_rpt->addItems(savedReportNames(Kuai_id_path));
    // The first report is made current, so s_openrpt has an entry to open without another click.
    if (ls_rpt->count() > 0)
        ls_rpt->setCurrentRow(0);
}

void w_kuaisu::rowChanged()
{
    if (!dgd_currday->currentIndex().isValid()) {
        // No row: nothing of an earlier row stays listed or opens.
        Kuai_id.clear();
        Kuai_id_path.clear();
        Kuai_img_path.clear();
        ls_rpt->clear();
        return;
    }
    s_casepath();
    s_rptlist();
}

// ---- Opening -------------------------------------------------------------------------------------

bool w_kuaisu::openCurrent(const QString &templ)
{
    const reportdocs::StoredRow row = currentRow();
    const cases::ExamRowFacts f = cases::examRowFacts(row);
    // Nothing opens without a number, a found folder and a report name.
    if (f.id.isEmpty() || Kuai_id_path.isEmpty() || templ.isEmpty())
        return false;
    // The current examination is edited in the current report: a second window on its files
    // would let one save overwrite the other's edits.
    if (f.id == cases::canonicalExamId(currentDocument().id())) {
        msgbox(QStringLiteral("该报告为当前报告，已经是编辑状态！"), MB_OK, MB_NOICON, QString(), this);
        return false;
    }
    // False means the operator cancelled or the save failed, so the opened examination stays as it
    // is.
    if (!cases::settleOpenedEdits())
        return false;
    return cases::openExamination(row, templ, Kuai_id_path);
}

void w_kuaisu::editbg()
{
    // An empty list shows the not-found message rather than opening nothing silently.
    if (!m_model || m_model->rowCount() == 0) {
        msgbox(kNotFound, MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // If row 0 is already current, setting it again emits no row change, so editbgopen reads the
    // folder and reports itself.
    dgd_currday->setCurrentIndex(m_model->index(0, 0));
    editbgopen();
}

void w_kuaisu::editbgopen()
{
    s_casepath();
    s_rptlist();
    // The first saved report of the folder; a folder without one opens nothing.
    if (ls_rpt->count() == 0)
        return;
    openCurrent(ls_rpt->item(0)->text());
}

void w_kuaisu::s_openrpt()
{
    // Without a selected report, a double-click opens nothing.
    if (!ls_rpt->currentItem())
        return;
    openCurrent(ls_rpt->currentItem()->text());
}

// ---- Searches ------------------------------------------------------------------------------------

void w_kuaisu::ExBtn1_Click()
{
    s_findvalue();
}

void w_kuaisu::s_findvalue()
{
    // Nothing runs without a chosen column and a value.
    if (cb_name->currentIndex() < 0 || txt_value->text().isEmpty())
        return;
    // The columns are read from the schema again, so the check uses zhu as it is now.
    const QString sql = cases::quickValueSql(cb_name->currentText(), txt_value->text(),
                                             db_table_columns(QStringLiteral("zhu"), g_db_connection()));
    // A value that no row of the column can hold lists nothing.
    if (sql.isEmpty()) {
        // A value no row can hold empties the list with "0=1", so editbg shows the not-found
        // message. A failed query already reported its error, so the function returns.
        s_querykuai(cases::manageSql(QStringLiteral(" where 0=1")));
    } else if (!s_querykuai(sql)) {
        return;
    }
    editbg();
}

void w_kuaisu::tm_search(qint64 bshid)
{
    // The search runs by examination number; a failed query stops before opening.
    if (!s_querykuai(cases::examSearchSql(QString::number(bshid))))
        return;
    editbg();
}

void w_kuaisu::tm_scanned(const QString &text)
{
    const std::optional<qint64> n = cases::scannedExamNumber(text);
    if (!n) {
        // Too short, or not a report's barcode: nothing opens.
        msgbox(kNotFound, MB_OK, MB_NOICON, QString(), this);
        return;
    }
    tm_search(*n);
}

void w_kuaisu::cmd_up_Click()
{
    step(true);
}

void w_kuaisu::cmd_down_Click()
{
    step(false);
}

void w_kuaisu::step(bool up)
{
    // With more than one row, stepping moves within the list: up goes to the previous row and down
    // to the next, and that row's first report opens.
    if (m_model && m_model->rowCount() > 1) {
        const int row = dgd_currday->currentIndex().isValid() ? dgd_currday->currentIndex().row() : 0;
        const int next = up ? row - 1 : row + 1;
        if (next >= 0 && next < m_model->rowCount()) {
            dgd_currday->setCurrentIndex(m_model->index(next, 0));
            editbgopen();
            return;
        }
    }
    // Past the ends of the list: the examination whose chosen column holds the next number.
    const std::optional<qint64> v = cases::steppedValue(txt_value->text(), up);
    if (!v)
        return;
    txt_value->setText(QString::number(*v));
    s_findvalue();
}

void w_kuaisu::takeFieldValue(const QString &column, const QString &value)
{
    // A value offered for another column, or while the pane is hidden, is ignored.
    if (isVisible() && cb_name->currentText() == column)
        txt_value->setText(value);
}

// ---- Barcode switch ------------------------------------------------------------------------------

void w_kuaisu::setBarcodeShown(bool on)
{
    // The switch toggles only the barcode controls; the rest of the query group stays visible.
    bt_tm->setVisible(on);
    txt_tm->setVisible(on);
}

bool w_kuaisu::barcodeShown() const
{
    // Visible to the pane: the switch holds while the pane itself is hidden.
    return bt_tm->isVisibleTo(this);
}

// ---- Printing ------------------------------------------------------------------------------------

void w_kuaisu::exbt_bgout_Click()
{
    // With no active report, nothing is exported.
    if (w_rpt *report = activeReport())
        prints_net(report->page(), report->examination(), report);
}

void w_kuaisu::ExBtn2_Click()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // The operator confirms the count before printing; any answer but Yes stops.
    if (msgbox(QStringLiteral("将要批量打印的记录数共有 ") + QString::number(m_model->rowCount())
                   + QStringLiteral(" 例,如果确定无误，请继续！"),
               MB_YESNO, MB_QUESTION, QStringLiteral("注意:"), this)
        != ID_YES)
        return;
    cases::printBatch(m_query, this);
    // After the batch, the list is re-read through m_refresh.
    refkuai();
}

// ---- Window events -------------------------------------------------------------------------------

void w_kuaisu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid takes what the frame of report list and buttons below it leaves.
    const int h = height() - dgd_currday->y() - 10 - fm2->height();
    dgd_currday->resize(width() - 10, qMax(40, h));
    fm2->move(fm2->x(), dgd_currday->y() + dgd_currday->height() + 10);
}

bool w_kuaisu::eventFilter(QObject *watched, QEvent *event)
{
    // Only presses are handled here, and the event always goes on, so the box and the grid still
    // get the click.
    if (event->type() == QEvent::MouseButtonPress) {
        // A click into the barcode box empties it for the next scan.
        if (watched == txt_tm)
            txt_tm->clear();
        else if (watched == dgd_currday->viewport())
            gridStyle->hideAll();
    }
    return QWidget::eventFilter(watched, event);
}
