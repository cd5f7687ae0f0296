#include "frame/mainwindow/w_mdi.h"

#include "capture/capturecontrols.h"
#include "frame/backup/quit.h"
#include "frame/backup/w_syssave.h"
#include "capture/capturewindow.h"
#include "capture/w_capvideo.h"
#include "capture/twainscan.h"
#include "capture/w_vqkset.h"
#include "frame/about/frmabout.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/extprogram.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/settings/w_looks.h"
#include "frame/startup/mainload.h"
#include "frame/tools/w_tools.h"
#include "frame/users/userstore.h"
#include "frame/users/w_user.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/controls.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "model/reportlayout.h"
#include "patients/w_yu.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "printing/reportprint.h"
#include "report/editor.h"
#include "report/w_rpt.h"
#include "templates/frmbook.h"
#include "patients/w_yuyue.h"
#include "records/w_fieldzd.h"
#include "templates/designer.h"

#include <QLayout>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int tw(int twips) { return twips / 15; }

QPointer<W_MDI> g_instance;

QPushButton *barButton(QWidget *parent, const char *name, const QString &caption, int leftTwips,
                       int widthTwips = 1185)
{
    auto *b = button(parent, name, caption, QRect(tw(leftTwips), tw(90), tw(widthTwips), tw(420)));
    b->setFont(songti(10.5));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QToolBar *stripBar(QMainWindow *host, const char *name, QWidget *strip)
{
    auto *bar = new QToolBar(host);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(0);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
    bar->toggleViewAction()->setVisible(false);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(strip);
    return bar;
}

} // namespace

W_MDI *W_MDI::instance()
{
    if (!g_instance)
        g_instance = new W_MDI;
    return g_instance;
}

W_MDI *W_MDI::existing()
{
    return g_instance.data();
}

void W_MDI::unload()
{
    delete g_instance.data();
}

W_MDI::W_MDI()
{
    setObjectName(QStringLiteral("W_MDI"));
    setWindowTitle(QStringLiteral("医学影像图文工作站"));
    setContextMenuPolicy(Qt::NoContextMenu);
    resize(tw(15120), tw(6255));
    buildControls();
    buildMenu();
    dock = new DockHost(this);
    dock->setObjectName(QStringLiteral("dock"));
    connect(dock, &DockHost::panelResized, this, &W_MDI::dock_PanelResize);
    // Qt would give the keyboard to the next widget of the window, wherever it lies: it goes
    // into the page in front instead, where the operator looks.
    connect(dock, &DockHost::focusedPanelHiding, this, [this] { keyboardToReportInFront(); });
    // Which report is in front is recorded once (model/reportinfront); whatever shows it
    // follows that record, and a report window that comes forward any other way becomes it.
    connect(&reportInFront(), &ReportInFront::changed, this, &W_MDI::followReportInFront);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &W_MDI::subWindowActivated);
}

W_MDI::~W_MDI()
{
    // QWidget's destructor hides the MDI area, which activates no window any more: by then this
    // is no W_MDI, so its slot must not be called.
    disconnect(m_mdi, nullptr, this, nullptr);
    // The capture window goes with its MDI frame; one made by a start that stopped early
    // never became a child of it.
    CaptureWindow *&cw = stationWindows().g_capture_window;
    if (cw && !cw->parentWidget())
        delete cw;
    cw = nullptr;
}

void W_MDI::buildControls()
{
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    m_mdi->setBackground(vbColor(0x00C000));
    setCentralWidget(m_mdi);

    // Title strip.
    pic_uplook = new QWidget;
    pic_uplook->setObjectName(QStringLiteral("pic_uplook"));
    pic_uplook->setFixedHeight(tw(555));
    setBackground(pic_uplook, vbColor(0xF3BF00));
    lb_kvname = new QLabel(pic_uplook);
    lb_kvname->setObjectName(QStringLiteral("lb_kvname"));
    lb_kvname->hide();
    m_upBar = stripBar(this, "tb_uplook", pic_uplook);
    addToolBar(Qt::TopToolBarArea, m_upBar);

    buildButtonBar();

    pic_left = new QWidget(this);
    pic_left->setObjectName(QStringLiteral("pic_left"));
    pic_left->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(600);
    timer_bg = new QTimer(pic_left);
    timer_bg->setObjectName(QStringLiteral("timer_bg"));
    timer_bg->setInterval(1000);

    connect(cmd_cj, &QPushButton::clicked, this, &W_MDI::cmd_cj_Click);
    connect(cmd_luzhi, &QPushButton::clicked, this, &W_MDI::cmd_luzhi_Click);
    connect(cmd_cam, &QPushButton::clicked, this, &W_MDI::cmd_cam_Click);
    connect(cmd_camsel, &QPushButton::clicked, this, &W_MDI::cmd_camsel_Click);
    connect(cmd_shuma, &QPushButton::clicked, this, &W_MDI::cmd_shuma_Click);
    connect(cmd_netlu, &QPushButton::clicked, this, &W_MDI::cmd_netlu_Click);
    connect(cmd_kuai, &QPushButton::clicked, this, &W_MDI::cmd_kuai_Click);
    connect(cmd_psn, &QPushButton::clicked, this, &W_MDI::cmd_psn_Click);
    connect(xp_binginfo, &QPushButton::clicked, this, &W_MDI::xp_binginfo_Click);
}

// The button bar: report commands, the report choice and the template list, the acquisition group.
void W_MDI::buildButtonBar()
{
    pic_downlook = new QWidget;
    pic_downlook->setObjectName(QStringLiteral("pic_downlook"));
    pic_downlook->setFixedHeight(tw(600));
    setBackground(pic_downlook, Qt::white);
    pic_downlook->installEventFilter(this);

    txt_km = new QLineEdit(pic_downlook);
    txt_km->setObjectName(QStringLiteral("txt_km"));
    txt_km->hide();

    buildReportChoice();

    cmd_kuai = barButton(pic_downlook, "cmd_kuai", QStringLiteral("病历速查"), 225);
    cmd_kuai->setFont(songti(10.5, true));
    xp_binginfo = barButton(pic_downlook, "xp_binginfo", QStringLiteral("信息录入"), 1455);
    cmd_netlu = barButton(pic_downlook, "cmd_netlu", QStringLiteral("网络登记"), 2685);
    cmd_netlu->hide();
    cmd_psn = barButton(pic_downlook, "cmd_psn", QStringLiteral("打印-保存-新建"), 8055, 1995);
    cmd_psn->setToolTip(QStringLiteral("依次执行打印报告、保存报告(及新建报告)的快捷操作按钮"));
    xp_qiehuan = new QPushButton(pic_downlook);
    xp_qiehuan->setObjectName(QStringLiteral("xp_qiehuan"));
    xp_qiehuan->hide();

    Picture1 = new QWidget(pic_downlook);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->resize(tw(5100), tw(600));
    cmd_camsel = barButton(Picture1, "cmd_camsel", QStringLiteral("选择外设"), 0);
    cmd_shuma = barButton(Picture1, "cmd_shuma", QStringLiteral("数码控制"), 45);
    cmd_cam = barButton(Picture1, "cmd_cam", QStringLiteral("Twain采图"), 1260);
    cmd_cj = barButton(Picture1, "cmd_cj", QStringLiteral("采图"), 2520);
    cmd_luzhi = barButton(Picture1, "cmd_luzhi", QStringLiteral("录像"), 3780);

    m_downBar = stripBar(this, "tb_downlook", pic_downlook);
    addToolBar(Qt::BottomToolBarArea, m_downBar);
}

// 当前的报告 / 打开的报告 and 报告样式.
void W_MDI::buildReportChoice()
{
    // Below the bar's height on purpose: only code selects the active report.
    Frame1 = new QGroupBox(pic_downlook);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(tw(9315), tw(630), tw(2700), tw(500));
    op_now = new QPushButton(QStringLiteral("当前的报告"), Frame1);
    op_now->setObjectName(QStringLiteral("op_now"));
    op_open = new QPushButton(QStringLiteral("打开的报告"), Frame1);
    op_open->setObjectName(QStringLiteral("op_open"));
    for (QPushButton *b : {op_now, op_open}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setFont(songti(10.5, true));
        b->setFocusPolicy(Qt::NoFocus);
    }
    op_now->setStyleSheet(QStringLiteral("color: blue;"));
    op_open->setStyleSheet(QStringLiteral("color: purple;"));
    op_now->setGeometry(tw(60), tw(60), tw(1275), tw(390));
    op_open->setGeometry(tw(1365), tw(60), tw(1275), tw(390));
    // The buttons show the report in front; showReport brings one to the front.
    (reportInFront().opened() ? op_open : op_now)->setChecked(true);
    connect(op_now, &QPushButton::clicked, this, [this] { if (reportInFront().opened()) showReport(false); });
    connect(op_open, &QPushButton::clicked, this, [this] { if (!reportInFront().opened()) showReport(true); });

    Label1 = new QLabel(QStringLiteral("报告样式:"), pic_downlook);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(songti(10.5));
    Label1->setGeometry(tw(3960), tw(150), tw(1150), tw(330));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cb_rptlist = new QComboBox(pic_downlook);
    cb_rptlist->setObjectName(QStringLiteral("cb_rptlist"));
    cb_rptlist->setFont(songti(10.5));
    cb_rptlist->setGeometry(tw(5130), tw(135), tw(2800), tw(360));
    // Every change of the selection, by the operator or by code, is a template switch.
    connect(cb_rptlist, &QComboBox::currentIndexChanged, this, [] { reportdocs::templateSwitch(); });
    // The operator's choice laid the page out anew: the keyboard goes back into it.
    connect(cb_rptlist, &QComboBox::activated, this, [this] { keyboardToReportInFront(); });
}

void W_MDI::buildMenu()
{
    menu_tools = new QMenu(QStringLiteral("选项"), this);
    menu_tools->setObjectName(QStringLiteral("menu_tools"));
    auto add = [](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    menu_rtpdsgn = add(menu_tools, "menu_rtpdsgn", QStringLiteral("报告设计"));
    // The print dialog of the report in front: kept in the menu but never shown.
    menu_print = add(menu_tools, "menu_print", QStringLiteral("打印属性"));
    menu_print->setVisible(false);
    menu_tools->addSeparator();
    menu_looks = add(menu_tools, "menu_looks", QStringLiteral("系统设置"));
    menu_zd = add(menu_tools, "menu_zd", QStringLiteral("项目字典"));
    menu_tools->addSeparator();
    menu_user = add(menu_tools, "menu_user", QStringLiteral("用户设置"));
    menu_pw = add(menu_tools, "menu_pw", QStringLiteral("更改密码"));
    menu_tools->addSeparator();
    m_others = menu_tools->addMenu(QStringLiteral("其它"));
    m_others->setObjectName(QStringLiteral("m_others"));
    m_oldbl = add(m_others, "m_oldbl", QStringLiteral("历史病历浏览器"));
    m_others->addSeparator();
    m_syssave = add(m_others, "m_syssave", QStringLiteral("系统安全备份记录"));
    m_others->addSeparator();
    menu_imagelist = add(m_others, "menu_imagelist", QStringLiteral("图像列表"));
    menu_frmbook = add(m_others, "menu_frmbook", QStringLiteral("模板词库"));
    m_others->addSeparator();
    menu_gset = add(m_others, "menu_gset", QStringLiteral("辅助工具"));
    m_others->addSeparator();
    menu_about = add(m_others, "menu_about", QStringLiteral("关于本系统"));

    connectMenu();
}

void W_MDI::connectMenu()
{
    // The registration stations' appointments: nothing else opens them. Shown with 网络登记.
    menu_yuyue = new QAction(QStringLiteral("预约病人"), menu_tools);
    menu_yuyue->setObjectName(QStringLiteral("menu_yuyue"));
    menu_tools->insertAction(menu_zd, menu_yuyue);
    menu_yuyue->setVisible(!cmd_netlu->isHidden());
    connect(menu_yuyue, &QAction::triggered, this, [this] { w_yuyue::showWindow(this); });

    // 报告设计: the designer hand-off, polled by timer_bg; 项目字典: the field dictionary.
    ReportDesigner::instance()->useTimer(timer_bg);
    connect(menu_rtpdsgn, &QAction::triggered, this, [this] { ReportDesigner::instance()->menu_rtpdsgn_Click(this); });
    connect(menu_zd, &QAction::triggered, this, [this] { w_fieldzd::toggle(this); });
    connect(menu_print, &QAction::triggered, this, [] {
        if (w_rpt *report = activeReport())
            prt_dlg(report->page(), report);
    });
    connect(menu_looks, &QAction::triggered, this, &W_MDI::menu_looks_Click);
    connect(menu_user, &QAction::triggered, this, &W_MDI::menu_user_Click);
    connect(menu_pw, &QAction::triggered, this, &W_MDI::menu_pw_Click);
    connect(m_oldbl, &QAction::triggered, this, &W_MDI::m_oldbl_Click);
    connect(m_syssave, &QAction::triggered, this, &W_MDI::m_syssave_Click);
    connect(menu_imagelist, &QAction::triggered, this, &W_MDI::menu_imagelist_Click);
    connect(menu_frmbook, &QAction::triggered, this, &W_MDI::fbookshow);
    connect(menu_about, &QAction::triggered, this, [this] {
        auto *about = new frmAbout(this);
        about->show();
    });
    // 辅助工具 shows and hides the one tool box; its close box unloads it, so it is read anew.
    connect(menu_gset, &QAction::triggered, this, [this] {
        auto *tools = findChild<w_tools *>(QString(), Qt::FindDirectChildrenOnly);
        if (tools && tools->isVisible()) {
            tools->hide();
            return;
        }
        if (!tools)
            tools = new w_tools(this);
        tools->show();
    });
}

bool W_MDI::MDIForm_Load()
{
    startup::MainLoad load(this);
    return load.run();
}

void W_MDI::setButtonBarOnTop(bool top)
{
    m_barOnTop = top;
    removeToolBar(m_downBar);
    if (top) {
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, m_downBar);
    } else {
        addToolBar(Qt::BottomToolBarArea, m_downBar);
    }
    m_downBar->show();
}

void W_MDI::setNetRegistration(bool on)
{
    cmd_netlu->setVisible(on);
    menu_yuyue->setVisible(on);
}

void W_MDI::placeAcquisitionGroup()
{
    if (Picture1 && pic_downlook)
        Picture1->move(pic_downlook->width() - Picture1->width() - tw(10), 0);
}

bool W_MDI::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pic_downlook && event->type() == QEvent::Resize)
        placeAcquisitionGroup();
    return QMainWindow::eventFilter(watched, event);
}

void W_MDI::hostTabBar(QWidget *bar)
{
    // The bar covers the strip's face; the strip keeps its colour for the windows that read it.
    auto *layout = new QHBoxLayout(pic_uplook);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    pic_uplook->setFixedHeight(bar->height());
}

// ---- capture window -------------------------------------------------------------------

bool W_MDI::captureVisible() const
{
    const CaptureWindow *cw = stationWindows().g_capture_window;
    return cw && cw->isVisible();
}

void W_MDI::setCaptureVisible(bool visible)
{
    CaptureWindow *cw = stationWindows().g_capture_window;
    if (!cw)
        return;
    auto *sub = qobject_cast<QMdiSubWindow *>(cw->parentWidget());
    w_pkvkey *bar = w_pkvkey::existing();
    // Hiding the video passes the keyboard on to whatever Qt finds next: not the operator's move.
    const ReportEditor::StationMove move;
    if (!visible) {
        const bool wasShown = cw->isVisible();
        if (sub)
            sub->hide();
        else
            cw->hide();
        // The report in front comes forward, its tab the one selected, the keyboard in its page.
        if (activeReport()) {
            placeReportInFront();
            keyboardToReportInFront();
        }
        if (bar && wasShown)
            bar->tab_sel(reportInFront().opened() ? 2 : 1);
        return;
    }
    cw->show();
    if (sub) {
        sub->showMaximized();
        m_mdi->setActiveSubWindow(sub);
    }
    if (bar)
        bar->tab_sel(0);
}

void W_MDI::captureCapImage()
{
    if (CaptureWindow *cw = stationWindows().g_capture_window)
        cw->cap_image();
}

void W_MDI::captureReadVideoIni()
{
    if (CaptureWindow *cw = stationWindows().g_capture_window)
        cw->s_read_videoini();
}

// ---- views -----------------------------------------------------------------------------

void W_MDI::fbookshow()
{
    const QString book = QStringLiteral("frmBook");
    const bool wasHidden = !dock->isShown(book);
    dock->showPanel(book);
    // Stacked under the image list, the pane would otherwise come up a few rows high.
    QDockWidget *bookDock = dock->dockOf(book);
    QDockWidget *listDock = dock->dockOf(QStringLiteral("w_imglist"));
    if (wasHidden && bookDock && listDock && !listDock->isHidden()
        && dockWidgetArea(bookDock) == dockWidgetArea(listDock))
        resizeDocks({listDock, bookDock}, {1, 1}, Qt::Vertical);
}

void W_MDI::showvideo()
{
    setCaptureVisible(true);
    dock->hidePanel(QStringLiteral("frmBook"));
}

void W_MDI::showrpt()
{
    if (reportInFront().opened())
        showReport(false);
    setCaptureVisible(false);
    fbookshow();
}

void W_MDI::showopenrpt()
{
    if (!reportInFront().opened())
        showReport(true);
    setCaptureVisible(false);
    fbookshow();
}

// ---- current and opened report ---------------------------------------------------------

// The layout file in use belongs to the report shown: slot rules, captures, printing and
// signature defaults read it, and they must not act on the other report's layout.
static void useLayoutOfShownReport(bool opened)
{
    AppState &s = appState();
    if (opened) {
        if (openedDocument().templ().isEmpty())
            return;
        const QString saved = savedLayoutPath(openedDocument().dir(), openedDocument().templ());
        s.g_layout_path = QFileInfo::exists(saved)
            ? saved
            : appPath(QStringLiteral("rpt_template/") + openedDocument().templ() + QStringLiteral(".ini"));
    } else if (!currentDocument().templ().isEmpty()) {
        s.g_layout_path = appPath(QStringLiteral("rpt_template/") + currentDocument().templ() + QStringLiteral(".ini"));
    }
}

void W_MDI::showReport(bool opened)
{
    if (reportInFront().opened() != opened)
        reportInFront().setOpened(opened);      // followed at once (followReportInFront)
    else
        followReportInFront();
}

w_rpt *W_MDI::placeReportInFront()
{
    const bool opened = reportInFront().opened();
    const QString tag = opened ? QStringLiteral("rpt_open") : QStringLiteral("rpt_cur");
    w_rpt *report = w_rpt::byTag(tag);
    if (!report) {
        report = w_rpt::create(tag);
        report->setPageColour(opened ? vbColor(0xE0E0E0) : QColor(Qt::white));
        reportdocs::reportMade(report);
    }
    const bool placing = m_placing;
    m_placing = true;
    // The windows shown, activated and hidden here move the keyboard: the station's move.
    const ReportEditor::StationMove move;
    auto *sub = qobject_cast<QMdiSubWindow *>(report->parentWidget());
    if (!sub || sub->mdiArea() != m_mdi)
        sub = m_mdi->addSubWindow(report, Qt::FramelessWindowHint);   // no caption bar, as the capture window
    report->setWindowTitle(opened ? QStringLiteral("打开的报告") : QStringLiteral("当前的报告"));
    CaptureWindow *cw = stationWindows().g_capture_window;
    auto *captureSub = cw ? qobject_cast<QMdiSubWindow *>(cw->parentWidget()) : nullptr;
    const bool video = captureVisible();
    report->show();
    sub->showMaximized();
    // The area restores the windows it holds maximized when another one is activated, and
    // restoring shows them: the live video hidden on purpose stays hidden.
    if (captureSub && !video && captureSub->isVisible())
        captureSub->hide();
    if (captureSub && captureVisible()) {
        // The live video stays in front; the report lies behind it, ready.
        captureSub->raise();
        m_mdi->setActiveSubWindow(captureSub);
    } else {
        m_mdi->setActiveSubWindow(sub);
    }
    // The other report's window is hidden, not only covered: neither Tab nor a click nor
    // the MDI area's own activation can reach it and type into an examination not shown.
    if (w_rpt *other = w_rpt::byTag(opened ? QStringLiteral("rpt_cur") : QStringLiteral("rpt_open"))) {
        if (auto *otherSub = qobject_cast<QMdiSubWindow *>(other->parentWidget()))
            otherSub->hide();
    }
    m_placing = placing;
    return report;
}

void W_MDI::followReportInFront()
{
    const bool opened = reportInFront().opened();
    placeReportInFront();
    useLayoutOfShownReport(opened);
    (opened ? op_open : op_now)->setChecked(true);
    reportdocs::listShowsTemplateInFront();
    if (w_pkvkey *bar = w_pkvkey::existing())
        bar->followReportInFront(opened, captureVisible());
    // The patient panel follows the report only when the operator had one open.
    if (opened) {
        if (w_fieldwrite *cur = w_fieldwrite::loaded(); cur && cur->isVisible()) {
            cur->hide();
            w_fieldopen::instance()->show();
        }
    } else if (w_fieldopen *open = w_fieldopen::loaded(); open && open->isVisible()) {
        open->hide();
        w_fieldwrite::instance()->show();
    }
    w_imglist::instance()->CreateThumbs(reportInFront().document().imageDir());
    keyboardToReportInFront();
}

void W_MDI::keyboardToReportInFront()
{
    keyboardToPageInFront();
}

void W_MDI::subWindowActivated(QMdiSubWindow *sub)
{
    auto *report = sub ? qobject_cast<w_rpt *>(sub->widget()) : nullptr;
    if (m_placing || !report)
        return;
    // A report window came forward without being brought (the keyboard or a click reaching
    // it, the MDI area's own switch): it is the report in front for every reader, or, when
    // it may not be (a stored examination's window after its tab was closed), it goes back.
    const bool opened = report->tag() == QLatin1String("rpt_open");
    if (opened && !reportInFront().openedExamOpen()) {
        placeReportInFront();
        return;
    }
    if (opened != reportInFront().opened())
        showReport(opened);
    if (captureVisible()) {
        // Over the live video: the report view is shown, as its tab would show it.
        if (w_pkvkey *bar = w_pkvkey::existing())
            bar->tab_sel(opened ? 2 : 1);
        opened ? showopenrpt() : showrpt();
    }
}

void W_MDI::LoadNewDoc(const QString &tag)
{
    const bool opened = tag == QLatin1String("rpt_open");
    if (reportInFront().opened() != opened)
        reportInFront().setOpened(opened);
    placeReportInFront();
    keyboardToReportInFront();
}

void W_MDI::sel_rpt(const QString &name)
{
    if (cb_rptlist->count() == 0)
        return;
    openedDocument().setTemplateIndex(100);
    for (int i = 0; i < cb_rptlist->count(); ++i) {
        if (cb_rptlist->itemText(i) == name) {
            openedDocument().setTemplateIndex(i);
            break;
        }
    }
}

void W_MDI::new_bg()
{
    reportdocs::newBg();
}

void W_MDI::save_bg()
{
    reportdocs::saveBg();
}

void W_MDI::print_bg()
{
    reportdocs::printBg();
}

void W_MDI::closeopen()
{
    reportdocs::closeOpen();
}

void W_MDI::search_rpt()
{
    reportdocs::searchRpt();
}

void W_MDI::cmd_psn_Click()
{
    print_bg();
    save_bg();
    if (!reportInFront().opened())
        new_bg();
}

void W_MDI::xp_binginfo_Click()
{
    PatientPanel *panel = reportInFront().opened() ? static_cast<PatientPanel *>(w_fieldopen::instance())
                                                      : static_cast<PatientPanel *>(w_fieldwrite::instance());
    if (panel->isVisible()) {
        panel->hide();
    } else {
        panel->show();
        panel->raise();
    }
}

// ---- global input and quitting ---------------------------------------------------------

void W_MDI::quit_kv()
{
    backup::quit_kv();
}

void W_MDI::closeEvent(QCloseEvent *event)
{
    // The close box (and Alt+F4) leaves the station as 退出 does; a quit that goes through
    // ends the run itself, one that the operator cancels keeps the window.
    event->ignore();
    quit_kv();
}

// ---- buttons and menu ------------------------------------------------------------------

void W_MDI::cmd_cj_Click()
{
    captureCapImage();
}

void W_MDI::cmd_luzhi_Click()
{
    // The preview rectangle takes the live picture's place before a recording starts.
    if (CaptureWindow *cw = stationWindows().g_capture_window; cw && cw->Cam && cw->pic_vs)
        cw->pic_vs->setGeometry(cw->Cam->geometry());
    w_capvideo *recorder = w_capvideo::instance(this);
    recorder->cpssfirst();
    recorder->show();
    recorder->raise();
}

void W_MDI::cmd_cam_Click()
{
    // Without a capture window nothing is stored.
    twain::twain_capture(stationWindows().g_capture_window, this);
}

void W_MDI::cmd_camsel_Click()
{
    twain::twain_select_source(this);
}

void W_MDI::cmd_shuma_Click()
{
    w_vqkset::showWindow(this);
}

void W_MDI::cmd_netlu_Click()
{
    w_yu::toggle(this);
}

void W_MDI::cmd_kuai_Click()
{
    const QString key = QStringLiteral("w_kuaisu");
    if (!dock->contains(key))
        return;
    if (dock->isShown(key))
        dock->hidePanel(key);
    else
        dock->showPanel(key);
    // The free area of the window changed: the live picture is placed again.
    if (captureVisible())
        captureReadVideoIni();
}

void W_MDI::menu_looks_Click()
{
    if (!appState().g_right_settings) {
        show_no_right();
        return;
    }
    // One dialog at a time; a second command closes it the ordinary way (which writes).
    if (auto *open = findChild<w_looks *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->close();
        return;
    }
    auto *dlg = new w_looks(this);
    dlg->show();
}

void W_MDI::menu_user_Click()
{
    if (!appState().g_right_user_admin) {
        show_no_admin_right();
        return;
    }
    w_user::showFor(this);
}

void W_MDI::menu_pw_Click()
{
    AppState &s = appState();
    if (s.g_login_off) {
        msgbox(QStringLiteral("用户登录功能已关闭，如需开启，请进入[用户管理]，使用管理员身份开启。"), MB_OK,
               MB_NOICON, QString(), this);
        return;
    }
    // Without the names file only user administration can set the users up; it keeps its
    // own right test.
    if (!QFile::exists(users::listPath())) {
        menu_user_Click();
        return;
    }
    bool ok = false;
    const QString old = inputbox(QStringLiteral("请输入您的原登录密码："), QStringLiteral("更改登录密码"), QString(), &ok,
                                 true, this);
    if (!ok || old.isEmpty())
        return;
    if (!users::verifyPassword(s.g_user_name, old)) {
        msgbox(QStringLiteral("密码不正确！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    const QString pw = inputbox(QStringLiteral("请输入您的新登录密码："), QStringLiteral("更改登录密码"), QString(), &ok,
                                true, this);
    if (!ok || pw.isEmpty())
        return;
    // The box is masked: a typing error would lock the user out.
    const QString again = inputbox(QStringLiteral("请再次输入新登录密码："), QStringLiteral("更改登录密码"), QString(),
                                   &ok, true, this);
    if (!ok || again != pw) {
        msgbox(QStringLiteral("两次输入的密码不一致，密码未更改。"), MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    if (users::setPassword(s.g_user_name, pw))
        s.g_user_password = users::storedPassword(s.g_user_name);
}

void W_MDI::m_oldbl_Click()
{
    const QString browser = findStationProgram(QStringLiteral("病历浏览器.exe"));
    if (browser.isEmpty()) {
        msgbox(QStringLiteral("检索不到病历浏览器！"), MB_OK, MB_INFORMATION, windowTitle(), this);
        return;
    }
    startStationProgram(browser);
}

void W_MDI::m_syssave_Click()
{
    if (!appState().g_right_delete) {
        show_no_right();
        return;
    }
    if (msgbox(QStringLiteral("警告：本功能仅用于确实需要恢复数据的特殊情况下操作，如果您不是完全了解本项功能，请不要继续！是否继续？"),
               MB_YESNO, MB_QUESTION, QString(), this)
        != ID_YES)
        return;
    w_syssave::open(this);
}

void W_MDI::menu_imagelist_Click()
{
    dock->showPanel(QStringLiteral("w_imglist"));
}

// ---- title, colours, panel widths -------------------------------------------------------

void W_MDI::show_title()
{
    const AppState &s = appState();
    w_pkvkey::instance()->lb_kvname->setText(s.g_station_title + QLatin1Char(' ') + s.g_version_label);
}

void W_MDI::load_interface_color()
{
    auto looks = [](const char *key) { return setIni("looks", key); };
    QFont f = lb_kvname->font();
    const QString name = looks("lk_FONTNAME");
    if (name != QLatin1String("-1"))
        f.setFamily(name);
    auto flag = [&](const char *key, auto setter) {
        const QString v = looks(key);
        if (v != QLatin1String("-1"))
            (f.*setter)(v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);
    };
    flag("lk_FONTITALIC", &QFont::setItalic);
    flag("lk_FONTSTRIKETHRU", &QFont::setStrikeOut);
    flag("lk_FONTBOLD", &QFont::setBold);
    flag("lk_FONTUNDERLINE", &QFont::setUnderline);
    const QString size = looks("lk_FONTSIZE");
    bool ok = false;
    const double points = size.toDouble(&ok);
    if (size != QLatin1String("-1") && ok && points > 0)
        f.setPointSizeF(points);
    lb_kvname->setFont(f);
    const QString fore = looks("lk_FORECOLOR");
    if (fore != QLatin1String("-1") && !fore.trimmed().isEmpty()) {
        QPalette pal = lb_kvname->palette();
        pal.setColor(QPalette::WindowText, vbColor(vbColorNumber(fore)));
        lb_kvname->setPalette(pal);
    }

    const QString colour = looks("lk_color");
    if (colour != QLatin1String("-1")) {
        apply_main_color(vbColorNumber(colour));
        appState().g_interface_color = colour;
    }
}

void W_MDI::apply_main_color(qint64 colour)
{
    const QColor c = vbColor(colour);
    if (CaptureWindow *cw = stationWindows().g_capture_window)
        setBackground(cw, c);
    if (w_imglist *list = w_imglist::instance()) {
        setBackground(list->picFrame, c);
        setBackground(list->picSlide, c);
    }
    setBackground(pic_downlook, c);
    setBackground(pic_uplook, c);
}

void W_MDI::dock_PanelResize(QDockWidget *panel)
{
    if (!panel)
        return;
    const int twips = panel->width() * 15;
    ini_write(QStringLiteral("面板宽度"), QStringLiteral("value"), QString::number(twips), setIniPath());
}
