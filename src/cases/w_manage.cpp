/*
 * The case browser 病历管理: one top-level window over the tab shell that lists zhu rows through a
 * paged query, with a field query and commands at the right and the current examination's reports,
 * clips and stills below. It is built and loaded once by instance(); a change of current row goes
 * through rowHandling, which finds the examination folder and refills the report list, the clip
 * list and the thumbnails. Opening a report first settles the edits of the examination open now,
 * then hides, closes or keeps the browser as the radio choice says. Deleting takes a whole copy of
 * kv.mdb first and refreshes the quick-search pane after. manage_printing holds row handling off
 * during a batch print, and closing clears s_instance, so the next opening builds the window
 * afresh.
 */
#include "cases/w_manage.h"
#include "platform/savefile.h"
#include "widgets/ownedwindow.h"

#include "cases/batchprint.h"
#include "cases/caseactions.h"
#include "cases/casehooks.h"
#include "cases/fieldquerypanel.h"
#include "cases/gridstyle.h"
#include "cases/w_kuaisu.h"
#include "cases/openexam.h"
#include "images/stillstrip.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/casequery.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dbcopy.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "printing/reportprint.h"
#include "printing/w_prints.h"
#include "widgets/controls.h"
#include "widgets/shell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

// The loaded browser. Being a QPointer, it becomes null by itself when the window is deleted after
// a close (WA_DeleteOnClose).
QPointer<w_manage> w_manage::s_instance;

// ---- Instance and opening --------------------------------------------------------------------

w_manage *w_manage::instance()
{
    // Built and loaded only when none exists. The parent is the shell's widget when a shell
    // exists, else there is no parent.
    if (!s_instance) {
        s_instance = new w_manage(TabShell::existing() ? TabShell::existing()->shellWidget() : nullptr);
        s_instance->Form_Load();
    }
    return s_instance;
}

w_manage *w_manage::loaded()
{
    return s_instance;
}

// Works as a toggle. If visible and minimised or maximised, the window is set back to normal; if
// visible and normal, it is hidden, which folds it away but leaves it open; if hidden, it is
// shown, raised and marked open in g_manage_open.
void w_manage::wblgl()
{
    w_manage *m = instance();
    if (m->isVisible()) {
        const Qt::WindowStates st = m->windowState();
        if (st & (Qt::WindowMinimized | Qt::WindowMaximized))
            m->setWindowState(st & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        else
            m->hide();   // minimised: folded away, still open (see ownedwindow.h)
        return;
    }
    m->show();
    m->raise();
    appState().g_manage_open = true;
}

void w_manage::refreshIfOpen()
{
    // Only a browser that is loaded and marked open is refreshed; refreshWhenShown puts the work
    // off while the window is hidden.
    if (appState().g_manage_open && s_instance)
        s_instance->refreshWhenShown();
}

void w_manage::unloadIfLoaded()
{
    // close() runs closeEvent, which clears g_manage_open and s_instance, and WA_DeleteOnClose
    // then deletes the window.
    if (s_instance)
        s_instance->close();
}

w_manage::w_manage(QWidget *owner)
    : BrowserWindow(owner, ownedwindow::flags(), QStringLiteral("病历管理窗口位置"))
{
    // Minimising folds the window away instead, as ownedwindow arranges, so it stays open.
    ownedwindow::foldInsteadOfMinimising(this);
    setObjectName(QStringLiteral("w_manage"));
    setWindowTitle(QStringLiteral("病历管理"));
    // Closing deletes the window, so each close ends this instance and the destructor's check
    // below matters.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

w_manage::~w_manage()
{
    // Cleared only while this is still the instance, so a browser built after this one closed
    // keeps its pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void w_manage::buildControls()
{
    // Designed 12855 × 8910 twips at 255, 1920 twips.
    setGeometry(twipsToPx(255), twipsToPx(1920), twipsToPx(12855), twipsToPx(8910));
    // Dragged smaller than the designed inner area the window keeps that size.
    setMinimumSize(858, 595);
    // Made in this order: a later sibling lies above an earlier one.
    buildSortBar();
    // Each build step depends on the one before: the grid needs the sort combo cb_px for its
    // query, the query frame hands cb_px to the field query, and the common-actions frame is made
    // inside fm_cx.
    buildGrid();
    buildQueryFrame();
    buildCommonActions();
    buildBottomStrip();
    // Raised after all frames exist, so the style button and its pop-up panels lie above the grid
    // and the query frame, which were made after them.
    gridStyle->exbt_bgset->raise();
    pic_bgys->raise();
    Pic_color->raise();
    // manage_sql and manage_where are passed by address; a database error is reported with the
    // given message.
    startQuery(&manage_sql, &manage_where, [] { return g_db_connection(); },
               QStringLiteral("病例簿中查询数据库错误！"));
    connectCommands();
}

// The sort order, the view range and the count above the grid.
void w_manage::buildSortBar()
{
    // The sort-order and view-range lists go left of the count label lb_ren.
    makeSortLists(this, QPoint(82, 6), QPoint(296, 6));
    lb_ren = named(new QLabel(this), "lb_ren");
    lb_ren->setGeometry(490, 6, 130, 22);
    lb_ren->setAlignment(Qt::AlignCenter);
    cases::setUpCountLabel(lb_ren, 10.5);
}

// The grid of examinations, its style panel and the query that fills it.
void w_manage::buildGrid()
{
    // The event filter on the viewport lets this window's eventFilter see mouse events over the
    // grid's cells.
    makeGrid(twipsRect(135, 540, 8820, 4935));
    dgd_currday->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dgd_currday->viewport()->installEventFilter(this);
    connect(dgd_currday, &QTableView::doubleClicked, this, [this] { s_openrpt(); });

    // The style panel works on dgd_currday; its widgets are then taken into this window's own
    // members, so the rest of the code reaches them by these names.
    gridStyle = new GridStylePanel(this, dgd_currday, GridStyle::caseBrowser(),
                                   QPoint(twipsToPx(135), twipsToPx(90)), QSize(twipsToPx(960), 22),
                                   QPoint(twipsToPx(135), twipsToPx(450)), QPoint(twipsToPx(1665), twipsToPx(765)));
    exbt_bgset = gridStyle->exbt_bgset;
    exbt_bgset->setGeometry(9, 6, 64, 22);
    pic_bgys = gridStyle->pic_bgys;
    Pic_color = gridStyle->Pic_color;
    dgd_bgys = gridStyle->dgd_bgys;
}

// The query frame at the right: the field query, the commands and how the browser goes when
// a report is opened.
void w_manage::buildQueryFrame()
{
    fm_cx = named(new QFrame(this), "fm_cx");
    // Laid out against the designed inner width of 857: the frame sits at the right edge, and
    // resizeEvent moves it when the window grows wider.
    fm_cx->setGeometry(857 - 230, 0, 230, 440);
    fm_cx->installEventFilter(this);
    exbt_uses = button(fm_cx, "exbt_uses", QStringLiteral("常用"), QRect(5, 6, 70, 24));
    FieldQueryPanel::Config query;
    query.table = QStringLiteral("zhu");
    // Save date and exam id are not offered as query fields. Exam id is still offered in the sort
    // list, while save date never is.
    query.excluded = {zhu::kSaveDate, zhu::kExamId};
    query.sortCombo = cb_px;
    query.sortAlso = {zhu::kExamId};
    query.sortNever = {zhu::kSaveDate};
    query.message = QStringLiteral("病例簿中查询数据库错误！");
    queryPanel = new FieldQueryPanel(query, fm_cx);
    queryPanel->setGeometry(5, 36, 220, 266);
    op_or = queryPanel->op_or;
    op_and = queryPanel->op_and;
    ck_mohu = queryPanel->ck_mohu;
    exbt_clear = queryPanel->exbt_clear;
    exbt_find = queryPanel->exbt_find;
    exbt_showall = button(fm_cx, "exbt_showall", QStringLiteral("显示全部"), QRect(155, 276, 70, 26));
    // The panel takes 显示全部 among its own buttons, next to clear and find.
    queryPanel->addButton(exbt_showall);
    // A search from the panel goes to querySearched, which runs it against zhu.
    connect(queryPanel, &FieldQueryPanel::searchRequested, this, &w_manage::querySearched);
    exbt_pp = button(fm_cx, "exbt_pp", QStringLiteral("批量打印"), QRect(5, 308, 70, 26));
    exbt_p = button(fm_cx, "exbt_p", QStringLiteral("打印报告"), QRect(80, 308, 70, 26));
    exbt_editbg = button(fm_cx, "exbt_editbg", QStringLiteral("修改报告"), QRect(155, 308, 70, 26));
    fm_winstly = named(new QGroupBox(QStringLiteral("修改报告时：病历管理窗口"), fm_cx), "fm_winstly");
    fm_winstly->setGeometry(5, 340, 220, 52);
    const QStringList styles{QStringLiteral("最小化"), QStringLiteral("关闭"), QStringLiteral("不关闭")};
    // Three choices, each carrying its index 0 to 2. s_openrpt reads [0] as minimise (hide) and
    // [1] as close; 关闭 is checked at start.
    for (int i = 0; i < styles.size(); ++i) {
        auto *op = new QRadioButton(styles[i], fm_winstly);
        op->setObjectName(QStringLiteral("op_winstly"));
        op->setProperty("index", i);
        op->setGeometry(8 + i * 70, 24, 68, 20);
        op_winstly.append(op);
    }
    op_winstly[1]->setChecked(true);
    exbt_exit = button(fm_cx, "exbt_exit", QStringLiteral("退出"), QRect(155, 400, 70, 28));
}

// The frame 常用 shows over the query: statistics, the list, the exports and deletion.
void w_manage::buildCommonActions()
{
    pic_uses = named(new QFrame(fm_cx), "pic_uses");
    // The 常用 panel lies over the top of the query panel inside fm_cx and stays hidden until
    // exbt_uses_Click shows it.
    pic_uses->setGeometry(5, 32, 110, 160);
    pic_uses->setFrameShape(QFrame::Panel);
    pic_uses->setAutoFillBackground(true);
    exbt_tj = button(pic_uses, "exbt_tj", QStringLiteral("统计"), QRect(5, 5, 100, 26));
    exbt_pbiao = button(pic_uses, "exbt_pbiao", QStringLiteral("报表"), QRect(5, 35, 100, 26));
    ExBtn1 = button(pic_uses, "ExBtn1", QStringLiteral("导出Excel"), QRect(5, 65, 100, 26));
    exbt_out = button(pic_uses, "exbt_out", QStringLiteral("病历导出"), QRect(5, 95, 100, 26));
    exbt_del = button(pic_uses, "exbt_del", QStringLiteral("删除选中病历"), QRect(5, 125, 100, 26));
    // A choice closes the panel as a menu closes, before its command runs: left drawn, the
    // operator's next click would only close it.
    for (QPushButton *choice : pic_uses->findChildren<QPushButton *>())
        connect(choice, &QPushButton::clicked, pic_uses, &QWidget::hide);
    pic_uses->hide();
}

// The bottom strip: the reports and clips of the examination and its stills.
void w_manage::buildBottomStrip()
{
    fm_2 = named(new QFrame(this), "fm_2");
    // The strip's bottom edge meets the designed height of 594; resizeEvent keeps it at the bottom
    // and widens it.
    fm_2->setGeometry(9, 594 - 190, 608, 190);
    lb_rpt = named(new QLabel(QStringLiteral("报告:"), fm_2), "lb_rpt");
    lb_rpt->setGeometry(4, 2, 150, 18);
    ls_rpt = named(new QListWidget(fm_2), "ls_rpt");
    ls_rpt->setGeometry(4, 20, 150, 80);
    connect(ls_rpt, &QListWidget::itemDoubleClicked, this, [this] { s_openrpt(); });
    lb_avi = named(new QLabel(QStringLiteral("录像："), fm_2), "lb_avi");
    lb_avi->setGeometry(4, 104, 150, 18);
    File1 = named(new QListWidget(fm_2), "File1");
    File1->setGeometry(4, 122, 150, 62);
    // Only the clicked name is kept; exbt_play_Click joins it to File1Path to play it.
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { manage_clip = it->text(); });
    exbt_play = button(fm_2, "exbt_play", QStringLiteral("播放"), QRect(158, 158, 50, 26));
    buildThumbStrip();
}

void w_manage::connectCommands()
{
    connect(exbt_uses, &QPushButton::clicked, this, &w_manage::exbt_uses_Click);
    connect(exbt_editbg, &QPushButton::clicked, this, [this] { s_openrpt(); });
    connect(exbt_exit, &QPushButton::clicked, this, &w_manage::exbt_exit_Click);
    connect(exbt_del, &QPushButton::clicked, this, &w_manage::exbt_del_Click);
    connect(exbt_out, &QPushButton::clicked, this, &w_manage::save_out);
    connect(ExBtn1, &QPushButton::clicked, this, &w_manage::ExBtn1_Click);
    connect(exbt_p, &QPushButton::clicked, this, &w_manage::exbt_p_Click);
    connect(exbt_pp, &QPushButton::clicked, this, &w_manage::exbt_pp_Click);
    connect(exbt_play, &QPushButton::clicked, this, &w_manage::exbt_play_Click);
    connect(exbt_tj, &QPushButton::clicked, this, &w_manage::exbt_tj_Click);
    connect(exbt_pbiao, &QPushButton::clicked, this, &w_manage::exbt_pbiao_Click);
}

// ---- Loading -------------------------------------------------------------------------------------

void w_manage::Form_Load()
{
    // Loading runs in this order: window position, thumbnail size, grid style, then the base SQL
    // from cases::manageSql, which must be set before showStoredView runs the stored view.
    m_loading = true;
    s_loadwinpos();
    s_loadthumbsize();
    gridStyle->style().s_loadgridstyle(dgd_currday);
    manage_sql = cases::manageSql();
    s_showfields();
    showStoredView();
}

void w_manage::s_showfields()
{
    // The column list alone: no row is read.
    queryPanel->s_showfields();
}

// ---- The current row ----------------------------------------------------------------------------

reportdocs::StoredRow w_manage::currentRow() const
{
    // With no current row a default StoredRow is returned, and its id comes out empty, which
    // callers treat as no examination.
    const QModelIndex cur = dgd_currday->currentIndex();
    return cur.isValid() ? cases::storedRowAt(query(), cur.row()) : reportdocs::StoredRow();
}

void w_manage::s_casepath()
{
    // An empty id changes nothing, so selectedExam keeps the earlier row's values. Without a valid
    // date only the id is updated and the folders stay as before.
    const auto [date, id, patient] = cases::examRowFacts(currentRow());
    if (id.isEmpty())
        return;
    selectedExam.id = id;
    if (!date.isValid())
        return;
    // The folder where the examination's files are, which is not always where the row says.
    selectedExam.dir = cases::findExamFolder(date, id, cases::dataRoot(), patient);
    // The stills folder is the examination folder plus "image/", so dir is used as ending in a
    // separator.
    selectedExam.imageDir = selectedExam.dir + QStringLiteral("image/");
}

void w_manage::s_rptlist()
{
    // The first saved report is made current, so printing or opening works without a click in the
    // list.
    ls_rpt->clear();
    ls_rpt->addItems(savedReportNames(selectedExam.dir));
    if (ls_rpt->count() > 0)
        ls_rpt->setCurrentRow(0);
}

void w_manage::rowHandling()
{
    // During a batch print the rows are passed through without reading their files.
    if (manage_printing)
        return;
    if (!dgd_currday->currentIndex().isValid()) {
        // No row: nothing of an earlier row stays listed.
        ls_rpt->clear();
        File1->clear();
        manage_clip.clear();
        picFrame->clear_image();
        return;
    }
    s_casepath();
    // Clips are listed by name from the avi subfolder, and only when that folder exists.
    const QString avi = selectedExam.dir + QStringLiteral("avi/");
    if (QFileInfo(avi).isDir()) {
        File1Path = avi;
        File1->clear();
        File1->addItems(QDir(avi).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name));
    }
    s_rptlist();
    // The old stills are cleared before the new folder's thumbnails are made.
    picFrame->clear_image();
    picFrame->CreateThumbs(selectedExam.imageDir);
}

// ---- Opening the selected report ---------------------------------------------------------------

void w_manage::s_openrpt()
{
    // A report must be chosen in the list, because its name is the template that gets opened.
    if (ls_rpt->currentRow() < 0 || !ls_rpt->currentItem()) {
        msgbox(QStringLiteral("请在列表中选择要打开的病人！\r\n若该病人有多个报告请点击要打开的报告！"), MB_OK, MB_NOICON,
               QString(), this);
        return;
    }
    const reportdocs::StoredRow row = currentRow();
    const auto [date, id, patient] = cases::examRowFacts(row);
    // The examination being edited now, compared by canonical id, is not opened a second time; an
    // empty id also stops here.
    if (id.isEmpty() || id == cases::canonicalExamId(currentDocument().id())) {
        msgbox(QStringLiteral("该报告为当前报告，已经是编辑状态！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // Taken before the question: saving the opened examination refreshes this window.
    const QString templ = ls_rpt->currentItem()->text();
    // Edits of the examination open now are not dropped without a question.
    if (!cases::settleOpenedEdits())
        return;
    // The folder is looked up again from the row's own date, id and patient, not taken from
    // selectedExam.
    if (!cases::openExamination(row, templ, cases::findExamFolder(date, id, cases::dataRoot(), patient)))
        return;
    // Hidden when 最小化 is chosen; closed and marked not open when 关闭 is chosen; with 不关闭 the
    // browser stays as it is.
    if (op_winstly[0]->isChecked()) {
        hide();   // minimised: folded away, still open
    } else if (op_winstly[1]->isChecked()) {
        appState().g_manage_open = false;
        close();
    }
}

// ---- Deletion, export and printing -----------------------------------------------------------------

QString w_manage::sortedQuery() const
{
    // The base SQL ordered by the chosen sort text; with no choice in cb_px, the sort text is
    // empty.
    return cases::sortedSql(manage_sql, cb_px->currentIndex() >= 0 ? cb_px->currentText() : QString());
}

void w_manage::exbt_del_Click()
{
    // Needs a model and a current row. The id is read from the exam id column; if that column is
    // missing, the id is empty and deletionRefusal judges it as such.
    const QModelIndex cur = dgd_currday->currentIndex();
    const PagedQueryModel *model = query();
    if (!model || !cur.isValid())
        return;
    const QVector<QVariant> values = model->rowValues(cur.row());
    const QVector<FieldInfo> fields = model->fields();
    const int idColumn = model->fieldIndex(zhu::kExamId);
    const QString id = idColumn >= 0 && idColumn < values.size() ? values[idColumn].toString() : QString();

    const AppState &s = appState();
    // The guard carries the delete right and the ids of the opened and current documents, plus
    // whether the opened report is in front, so deletionRefusal can refuse an examination in use.
    caseactions::DeleteGuard guard;
    guard.rightDelete = s.g_right_delete;
    guard.openExamId = openedDocument().id();
    guard.curExamId = currentDocument().id();
    guard.openedShown = reportInFront().opened();
    const caseactions::DeleteRefusal refusal = caseactions::deletionRefusal(id, guard);
    // A missing right gets the station's no-right notice; any other refusal gets its own message.
    if (refusal == caseactions::DeleteRefusal::NoRight) {
        show_no_right();
        return;
    }
    if (refusal != caseactions::DeleteRefusal::None) {
        msgbox(caseactions::refusalMessage(refusal), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    if (msgbox(QStringLiteral("该操作将会删除选中病人的信息，请仔细审核确认无误！您确实要继续吗？"), MB_YESNO, MB_CRITICAL,
               QString(), this) != ID_YES)
        return;

    // Without a whole copy of the database taken just before, nothing is deleted.
    const QString saveDir = appPath(QStringLiteral("save/"));
    // The copy goes into save/ under the application folder, which is made if absent; its name
    // comes from today's date, the row's fields and values, and that folder.
    QDir().mkpath(saveDir);
    const QString snapshot = saveDir + caseactions::snapshotName(QDate::currentDate(), fields, values, saveDir);
    // If the copy of kv.mdb fails, nothing is deleted.
    if (!copy_file_shell(appPath(QStringLiteral("kv.mdb")), snapshot, this))
        return;
    QString why;
    // The row is deleted by matching the fields and values read above.
    if (!caseactions::deleteRow(g_db_connection(), QStringLiteral("zhu"), fields, values, &why)) {
        // Nothing was deleted: a copy named as this deletion would tell of one that never was.
        // The list may show a row another program removed or changed meanwhile: it shows
        // what zhu holds before the refusal is said.
        removeEntry(snapshot);
        ref_data();
        msgbox(QStringLiteral("病历没有删除：") + why, MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    ref_data();
    // The quick-search pane no longer lists it either (read now while shown, else when shown).
    if (w_kuaisu *pane = w_kuaisu::loaded())
        pane->refkuai();
}

void w_manage::save_out()
{
    // The export table is built from manage_sql's text from the first lowercase "from" on. For
    // example, "select a,b from zhu where x" becomes "select * from zhu where x"; without "from",
    // nothing is built.
    const int from = manage_sql.indexOf(QStringLiteral("from"));
    if (from < 0) {
        msgbox(QStringLiteral("通过查询选择要备份的病历！"), MB_OK, MB_INFORMATION, QString(), this);
    } else if (!caseactions::makeExportTable(g_db_connection(), QStringLiteral("select * ") + manage_sql.mid(from))) {
        // Without the table there is nothing for the export program to read.
        msgbox(QStringLiteral("病例簿中查询数据库错误！"), MB_OK, MB_INFORMATION, QString(), this);
    } else {
        // The export program: [saveout] value of set.ini, a path under the application folder
        // or a full path; saveout.exe when the key is missing. Installed without ".exe" here.
        QString name = ini_read(QStringLiteral("saveout"), QStringLiteral("value"), setIniPath()).trimmed();
        // A missing key, an empty value or "-1" all fall back to saveout.exe. A relative name such
        // as "tools/so.exe" is taken under the application folder.
        if (name.isEmpty() || name == QLatin1String("-1"))
            name = QStringLiteral("saveout.exe");
        QString program = QFileInfo(name).isAbsolute() ? name : appPath(name);
        // If the ".exe" file is absent, the same path without the extension is tried, so
        // "saveout.exe" becomes "saveout".
        if (!QFileInfo(program).isFile() && program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            program.chop(4);
        if (!QFileInfo(program).isFile())
            msgbox(QStringLiteral("检索不到备份程序"), MB_OK, MB_INFORMATION, QString(), this);
        else if (!QProcess::startDetached(program, {}, appState().g_app_dir))
            msgbox(QStringLiteral("备份程序没有能启动：") + QDir::toNativeSeparators(program), MB_OK, MB_EXCLAMATION,
                   QString(), this);
    }
    ref_data();
}

void w_manage::ExBtn1_Click()
{
    const QString notExported = QStringLiteral("Excel数据未完成导出!");
    const QString nothing = QStringLiteral("没有可导出的病历，未生成Excel文件！");
    // Nothing listed means nothing to export, and no file dialog opens.
    if (m_query->isEmpty()) {
        msgbox(nothing, MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // Offered in the home folder as today's date plus 导出病历资料.xlsx, for example
    // "2024-03-05导出病历资料.xlsx".
    const QString suggested = QDir::home().filePath(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                     + QStringLiteral("导出病历资料.xlsx"));
    QString file = dlgSaveFile(QString(), suggested, QStringLiteral("Excel 文件 (*.xlsx)"), this);
    if (file.isEmpty()) {
        msgbox(notExported, MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // The suffix is compared without regard to case: "a.XLSX" is kept, while "a.xls" becomes
    // "a.xls.xlsx".
    if (QFileInfo(file).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".xlsx");
    QString why;
    // The sorted query is written, so the sheet's rows follow the order chosen in cb_px.
    switch (caseactions::writeExcel(file, g_db_connection(), sortedQuery(), &why)) {
    case caseactions::ExcelResult::Written:
        msgbox(QStringLiteral("Excel数据导出成功!"), MB_OK, MB_NOICON, QString(), this);
        break;
    case caseactions::ExcelResult::Empty:
        msgbox(nothing, MB_OK, MB_NOICON, QString(), this);
        break;
    case caseactions::ExcelResult::Failed:
        msgbox(notExported + QLatin1Char('\n') + why, MB_OK, MB_NOICON, QString(), this);
        break;
    }
}

void w_manage::exbt_p_Click()
{
    if (ls_rpt->currentRow() < 0 || !ls_rpt->currentItem()) {
        msgbox(QStringLiteral("请在列表中选择要打印的病人！\r\n若该病人有多个报告请点击要打印的报告！"), MB_OK, MB_NOICON,
               QString(), this);
        return;
    }
    // selectedExam is set again from the current row, so the report is read from that row's
    // folder.
    s_casepath();
    const PrintOutcome done =
        w_prints::printSavedReport(selectedExam.dir, ls_rpt->currentItem()->text(), selectedExam.id);
    // A failure shows its error. A print that went to a PDF file names that file.
    if (!done.ok)
        msgbox(done.error, MB_OK, MB_NOICON, QString(), this);
    else if (!done.pdfFile.isEmpty())
        msgbox(pdfPrintedMessage(done.pdfFile), MB_OK, MB_INFORMATION, QString(), this);
}

void w_manage::exbt_pp_Click()
{
    // An empty list or a batch already running starts nothing.
    const int rows = query() ? query()->rowCount() : 0;
    if (rows == 0 || manage_printing)
        return;
    if (msgbox(QStringLiteral("将要批量打印的记录数共有 %1 例,如果确定无误，请继续！").arg(rows), MB_YESNO, MB_QUESTION,
               QStringLiteral("注意:"), this) != ID_YES)
        return;

    // Rows are not re-read one by one while the batch moves through them.
    manage_printing = true;
    // A browser closed during the batch is gone: nothing of it is touched afterwards.
    const QPointer<w_manage> self(this);
    // printBatch can run long enough for the browser to be closed meanwhile; self then reads null
    // and nothing more is done.
    cases::printBatch(sortedQuery(), this);
    if (!self)
        return;
    manage_printing = false;
    ref_data();
}

void w_manage::exbt_play_Click()
{
    // A clip must first be clicked in File1, and a playing hook must be set.
    if (manage_clip.isEmpty()) {
        msgbox(QStringLiteral("请选择要播放的文件！"), MB_OK, MB_INFORMATION, QString(), this);
        return;
    }
    if (!cases::caseHooks().playClip) {
        msgbox(QStringLiteral("录像播放窗口还没有提供，不能播放录像。"), MB_OK, MB_INFORMATION, QString(), this);
        return;
    }
    cases::caseHooks().playClip(childPath(File1Path, manage_clip), this);
}

void w_manage::exbt_tj_Click()
{
    // Statistics open only through the hook; without one, the browser says so.
    if (!cases::caseHooks().showStatistics) {
        msgbox(QStringLiteral("病历统计窗口还没有提供。"), MB_OK, MB_INFORMATION, QString(), this);
        return;
    }
    cases::caseHooks().showStatistics();
}

// ---- Window events ---------------------------------------------------------------------------------

void w_manage::exbt_uses_Click()
{
    // Toggles the panel. Raising it when shown keeps it above the query controls it covers.
    pic_uses->setVisible(pic_uses->isHidden());
    if (!pic_uses->isHidden())
        pic_uses->raise();
}

void w_manage::exbt_exit_Click()
{
    // The window position is saved only on this exit. closeEvent clears the open flag again.
    s_savewinpos();
    appState().g_manage_open = false;
    close();
}

void w_manage::closeEvent(QCloseEvent *event)
{
    // The flag is cleared first; then the base class decides whether the close is accepted.
    appState().g_manage_open = false;
    BrowserWindow::closeEvent(event);
    // The next opening loads the browser afresh.
    if (event->isAccepted() && s_instance == this)
        s_instance = nullptr;
}

void w_manage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only a size beyond the design of 857 × 594 moves anything. For example, at 1000 × 700 the
    // strip goes to y 510 and the grid becomes 740 × 460; fm_cx moves to x 770, and the strip
    // widens to 760.
    const int h = height(), w = width();
    if (h > 594) {
        fm_2->move(fm_2->x(), h - fm_2->height());
        dgd_currday->resize(dgd_currday->width(), h - fm_2->height() - 50);
    }
    if (w > 857) {
        fm_cx->move(w - fm_cx->width(), fm_cx->y());
        dgd_currday->resize(w - fm_cx->width() - 30, dgd_currday->height());
        fm_2->resize(dgd_currday->width() + 20, fm_2->height());
        picFrame->resize(fm_2->width() - 10 - picFrame->x(), picFrame->height());
    }
}

void w_manage::mousePressEvent(QMouseEvent *event)
{
    // A click on the window's own surface closes every pop-up panel: the grid style's, 常用 and the
    // query's date frame fmrq.
    gridStyle->hideAll();
    pic_uses->hide();
    queryPanel->fmrq->hide();
    QWidget::mousePressEvent(event);
}

