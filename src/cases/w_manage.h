#pragma once
// The case browser "病历管理": the stored examinations of a view range on 报告日期 in a grid,
// ordered by a chosen column and counted, with the saved reports and clips of the grid's
// current row, and the way into the opened report. A top-level window owned by the tab bar,
// one per run, loaded afresh at each opening after it was closed.
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>

#include "cases/browserwindow.h"
#include "report/reportdocs.h"

namespace cases {

// A stored examination picked in the list: where its files are. Not an examination being
// edited: opening it brings it into the opened document.
struct StoredExamRef {
    QString id;         // 标识号
    QString dir;        // the folder its files are in, ending with "/"
    QString imageDir;   // its image/ folder
};
} // namespace cases
class QCheckBox;
class QGroupBox;
class QListWidget;
class QRadioButton;
class QScrollBar;
class QTimer;

class w_manage : public cases::BrowserWindow {
    Q_OBJECT
public:
    // The browser, loaded on first use (its load runs the first query).
    static w_manage *instance();
    // The browser when it is loaded, else null.
    static w_manage *loaded();
    // The tab bar's "病历管理" and F9: a shown browser goes from normal to minimised and from
    // minimised or maximised to normal; otherwise it is shown and g_manage_open is set.
    static void wblgl();
    // After every save and new report: re-runs the query while the browser is open; a browser
    // folded away re-runs it when it is shown again.
    static void refreshIfOpen();
    // Before the report designer starts: unloads a loaded browser.
    static void unloadIfLoaded();

    ~w_manage() override;

    // ---- Public operations ----------------------------------------------------------------------
    // Builds the query panel's rows and fills the sort list with the columns of zhu (all but
    // 报告日期).
    void s_showfields();
    // 病历导出: the rows of the query into the export table beifen, then the export program
    // ([saveout] value of set.ini, saveout.exe by default) is started; a missing program is said.
    void save_out();
    // The grid's current row as (column, value) pairs; empty without a current row.
    reportdocs::StoredRow currentRow() const;

    // ---- Window state ---------------------------------------------------------------------------
    QString manage_sql;
    QString manage_where;
    QString manage_clip;
    bool manage_printing = false;

    // ---- Controls (beside those of every browsing window) --------------------------------------
    QPushButton *exbt_bgset = nullptr;
    QFrame *pic_bgys = nullptr;
    QLabel *Pic_color = nullptr;
    QTableView *dgd_bgys = nullptr;

    QPushButton *exbt_uses = nullptr;    // "常用"
    QFrame *pic_uses = nullptr;
    QPushButton *exbt_tj = nullptr;      // "统计"
    QPushButton *exbt_pbiao = nullptr;   // "报表"
    QPushButton *ExBtn1 = nullptr;       // "导出Excel"
    QPushButton *exbt_out = nullptr;     // "病历导出"
    QPushButton *exbt_del = nullptr;     // "删除选中病历"
    QRadioButton *op_or = nullptr;       // "或"
    QRadioButton *op_and = nullptr;      // "与"
    QCheckBox *ck_mohu = nullptr;        // "模糊查询"
    QPushButton *exbt_clear = nullptr;   // "清空"
    QPushButton *exbt_find = nullptr;    // "查找"
    QPushButton *exbt_pp = nullptr;      // "批量打印"
    QPushButton *exbt_p = nullptr;       // "打印报告"
    QPushButton *exbt_editbg = nullptr;  // "修改报告"
    QPushButton *exbt_exit = nullptr;    // "退出"
    QGroupBox *fm_winstly = nullptr;     // "修改报告时：病历管理窗口"
    QVector<QRadioButton *> op_winstly;  // 最小化, 关闭, 不关闭

    QLabel *lb_rpt = nullptr;            // "报告:"
    QListWidget *ls_rpt = nullptr;
    QLabel *lb_avi = nullptr;            // "录像："
    QListWidget *File1 = nullptr;        // *.avi of the row's avi/ folder
    QString File1Path;                   // the folder File1 lists
    cases::StoredExamRef selectedExam;   // the examination of the list's current row
    QPushButton *exbt_play = nullptr;    // "播放"
    QWidget *picSlide = nullptr;
    QScrollBar *vsbSlide = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit w_manage(QWidget *owner);
    void buildControls();
    void buildSortBar();
    void buildGrid();
    void buildQueryFrame();
    void buildCommonActions();
    void buildBottomStrip();
    void buildThumbStrip();
    void connectCommands();
    void s_loadthumbsize();
    void Form_Load();

    void s_casepath();
    void s_rptlist();
    void s_openrpt();
    void rowHandling() override;

    QString sortedQuery() const;
    void exbt_del_Click();
    void ExBtn1_Click();
    void exbt_p_Click();
    void exbt_pp_Click();
    void exbt_play_Click();
    void exbt_tj_Click();
    void exbt_uses_Click();
    void exbt_exit_Click();
    void exbt_pbiao_Click();

    static QPointer<w_manage> s_instance;
};
