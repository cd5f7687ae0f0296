#pragma once
// The main window: the MDI frame every report window and the capture window live in, with the
// title strip, the button bar, the docked side panels and the option menu. Its load runs the
// station's start (frame/startup/mainload); its view operations decide what is in front. The
// hot keys and the foot switch are frame/input's, the hooks of the layers below frame/wiring's.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "widgets/shell.h"

class DockHost;
class QAction;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class w_rpt;
class QMenu;
class QPushButton;
class QTimer;
class QToolBar;

class W_MDI : public QMainWindow, public MainShell {
    Q_OBJECT
public:
    // The one main window, made on first use.
    static W_MDI *instance();
    // The main window when it was made, else null (for callers that must not create it).
    static W_MDI *existing();
    // Deletes the main window and the windows it owns (end of a run, tests).
    static void unload();

    // The start-up sequence (frame/startup/mainload). Returns false when one of its first steps
    // (database, folders, examination number) failed; the operator has then been told what
    // failed and where, and the program must end.
    bool MDIForm_Load();

    // Views.
    void fbookshow() override;
    void showvideo();
    void showrpt();
    void showopenrpt();

    // Current and opened report.
    void LoadNewDoc(const QString &tag) override;
    void showReport(bool opened) override;
    // Everything that shows which report is in front follows the one record of it
    // (model/reportinfront), and runs when it changes: the report windows (the one in front
    // shown, the other hidden), 当前的报告/打开的报告, the tab strip, 报告样式, the layout
    // in use, the patient panel and the stills.
    void followReportInFront();
    // The keyboard into a box of the page in front that the page shows (report/editor
    // takeKeyboard); nothing while the live video is in front.
    void keyboardToReportInFront();
    void sel_rpt(const QString &name) override;
    void new_bg();
    void save_bg();
    void print_bg();
    void closeopen();
    void search_rpt();

    // Quitting.
    void quit_kv();

    // Title, colours, panel widths.
    void show_title();
    void load_interface_color();
    void apply_main_color(qint64 colour);
    void dock_PanelResize(QDockWidget *panel);

    // Puts the tab bar into the title strip, across the top of the window.
    void hostTabBar(QWidget *bar);

    // The network-registration option [netlu]: shows or hides "网络登记" and the option menu's
    // "预约病人" together.
    void setNetRegistration(bool on);

    // Places the acquisition group at the right end of the button bar.
    void placeAcquisitionGroup();
    bool buttonBarOnTop() const { return m_barOnTop; }
    void setButtonBarOnTop(bool top);

    // The active capture window, reached only through these calls; each does nothing while
    // the station has no capture window.
    bool captureVisible() const override;
    void setCaptureVisible(bool visible) override;
    QWidget *shellWidget() const override { return const_cast<W_MDI *>(this); }
    void captureCapImage();
    void captureReadVideoIni();

    QMdiArea *mdiArea() const { return m_mdi; }
    DockHost *dock = nullptr;

    // Controls, named as the station has always named them (op_now, op_open, cb_rptlist and
    // xp_qiehuan are in MainShell).
    QWidget *pic_uplook = nullptr;
    QLabel *lb_kvname = nullptr;
    QWidget *pic_downlook = nullptr;
    QLineEdit *txt_km = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *xp_binginfo = nullptr;
    QPushButton *cmd_kuai = nullptr;
    QPushButton *cmd_psn = nullptr;
    QPushButton *cmd_netlu = nullptr;
    QWidget *Picture1 = nullptr;
    QPushButton *cmd_camsel = nullptr;
    QPushButton *cmd_shuma = nullptr;
    QPushButton *cmd_cam = nullptr;
    QPushButton *cmd_cj = nullptr;
    QPushButton *cmd_luzhi = nullptr;
    QWidget *pic_left = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *timer_bg = nullptr;

    QMenu *menu_tools = nullptr;
    QAction *menu_rtpdsgn = nullptr;
    QAction *menu_print = nullptr;       // 打印属性, never shown
    QAction *menu_looks = nullptr;
    QAction *menu_zd = nullptr;
    QAction *menu_yuyue = nullptr;
    QAction *menu_user = nullptr;
    QAction *menu_pw = nullptr;
    QMenu *m_others = nullptr;
    QAction *m_oldbl = nullptr;
    QAction *m_syssave = nullptr;
    QAction *menu_imagelist = nullptr;
    QAction *menu_frmbook = nullptr;
    QAction *menu_gset = nullptr;
    QAction *menu_about = nullptr;

    // 录像: the live picture's rectangle kept, the compressor chosen, the recorder shown.
    void cmd_luzhi_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    W_MDI();
    ~W_MDI() override;
    void buildControls();
    void buildButtonBar();
    void buildReportChoice();
    void buildMenu();
    // The menu's entries made by code (预约病人) and its commands.
    void connectMenu();

    // Event handlers of the bar and the menu.
    // The report window in front made, shown and active (under the live video while that is
    // shown); the other one hidden. Returns the window in front.
    w_rpt *placeReportInFront();
    // A subwindow of the MDI area became active.
    void subWindowActivated(QMdiSubWindow *sub);
    void cmd_cj_Click();
    void cmd_cam_Click();
    void cmd_camsel_Click();
    void cmd_shuma_Click();
    void cmd_netlu_Click();
    void cmd_kuai_Click();
    void cmd_psn_Click();
    void xp_binginfo_Click();
    void menu_looks_Click();
    void menu_user_Click();
    void menu_pw_Click();
    void m_oldbl_Click();
    void m_syssave_Click();
    void menu_imagelist_Click();

    QMdiArea *m_mdi = nullptr;
    QToolBar *m_upBar = nullptr;
    QToolBar *m_downBar = nullptr;
    bool m_barOnTop = false;
    bool m_placing = false;     // the report windows are being placed: their activation is ours
};
