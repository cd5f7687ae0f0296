#pragma once
// The case browser "病历管理": the stored examinations of a view range on 报告日期 in a grid,
// ordered by a chosen column and counted, with the saved reports and clips of the grid's
// current row, and the way into the opened report. A top-level window owned by the tab bar,
// one per run, loaded afresh at each opening after it was closed.
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>
#include <memory>

#include "report/reportdocs.h"

namespace cases {
class BrowserQuery;

// A stored examination picked in the list: where its files are. Not an examination being
// edited: opening it brings it into the opened document.
struct StoredExamRef {
    QString id;         // 标识号
    QString dir;        // the folder its files are in, ending with "/"
    QString imageDir;   // its image/ folder
};
} // namespace cases
class FieldQueryPanel;
class GridStylePanel;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableView;
class QTimer;
class StillStrip;
class PagedQueryModel;

class w_manage : public QWidget {
    Q_OBJECT
public:
    // The browser, loaded on first use (its load runs the first query).
    static w_manage *instance();
    // The browser when it is loaded, else null.
    static w_manage *loaded();
    // The tab bar's "病历管理" and F9: a shown browser goes from normal to minimised and from
    // minimised or maximised to normal; otherwise it is shown and g_manage_open is set.
    static void wblgl();
    // After every save and new report: re-runs the query while the browser is open.
    static void refreshIfOpen();
    // Before the report designer starts: unloads a loaded browser.
    static void unloadIfLoaded();

    ~w_manage() override;

    // ---- Public operations ----------------------------------------------------------------------
    // Re-runs the window query, sorted by the chosen column.
    void ref_data();
    // Finds the examination numbered bshid and offers to open it.
    void tm_search(qint64 bshid);
    // Opens the window's query on sql: its count and columns, rows only as the grid shows
    // them. False (the operator told) when the database refused it.
    bool s_currday(const QString &sql);
    // Builds the query panel's rows and fills the sort list with the columns of zhu (all but
    // 报告日期).
    void s_showfields();
    // 病历导出: the rows of the query into the export table beifen, then the export program
    // ([saveout] value of set.ini, saveout.exe by default) is started; a missing program is said.
    void save_out();
    // The thumbnail strip of the current row and the image actions on its selected still.
    void menu_dispose();
    void menu_xbfx();
    void menu_del();
    void menu_imageout();
    void menu_zoom();
    void clear_image();
    void CreateThumbs(const QString &folder);
    void change_size();

    // The last query, whose rows the grid shows.
    PagedQueryModel *query() const;
    // The grid's current row as (column, value) pairs; empty without a current row.
    reportdocs::StoredRow currentRow() const;

    // ---- Window state ---------------------------------------------------------------------------
    QString manage_sql;
    QString manage_where;
    QString manage_clip;
    bool manage_printing = false;

    // ---- Controls -------------------------------------------------------------------------------
    QLabel *Label5 = nullptr;            // "排序方式："
    QComboBox *cb_px = nullptr;
    QLabel *Label2 = nullptr;            // "查看范围："
    QComboBox *cb_mrbl = nullptr;
    QLabel *lb_ren = nullptr;            // count
    QTableView *dgd_currday = nullptr;
    GridStylePanel *gridStyle = nullptr; // exbt_bgset, pic_bgys, Pic_color, dgd_bgys
    QPushButton *exbt_bgset = nullptr;
    QFrame *pic_bgys = nullptr;
    QLabel *Pic_color = nullptr;
    QTableView *dgd_bgys = nullptr;

    QFrame *fm_cx = nullptr;             // query frame at the right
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
    FieldQueryPanel *queryPanel = nullptr; // the field query rows, 清空 and 查找
    QPushButton *exbt_clear = nullptr;   // "清空"
    QPushButton *exbt_find = nullptr;    // "查找"
    QPushButton *exbt_showall = nullptr; // "显示全部"
    QPushButton *exbt_pp = nullptr;      // "批量打印"
    QPushButton *exbt_p = nullptr;       // "打印报告"
    QPushButton *exbt_editbg = nullptr;  // "修改报告"
    QPushButton *exbt_exit = nullptr;    // "退出"
    QGroupBox *fm_winstly = nullptr;     // "修改报告时：病历管理窗口"
    QVector<QRadioButton *> op_winstly;  // 最小化, 关闭, 不关闭

    QFrame *fm_2 = nullptr;              // bottom strip
    QLabel *lb_rpt = nullptr;            // "报告:"
    QListWidget *ls_rpt = nullptr;
    QLabel *lb_avi = nullptr;            // "录像："
    QListWidget *File1 = nullptr;        // *.avi of the row's avi/ folder
    QString File1Path;                   // the folder File1 lists
    cases::StoredExamRef selectedExam;   // the examination of the list's current row
    QPushButton *exbt_play = nullptr;    // "播放"
    StillStrip *picFrame = nullptr;      // thumbnail strip, with its sheet, scroll bar and poll
    QWidget *picSlide = nullptr;
    QScrollBar *vsbSlide = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    void s_loadwinpos();
    void s_savewinpos();
    void s_openrpt();
    void rowHandling();

    void querySearched(const QString &sql);
    QString sortedQuery() const;
    void exbt_del_Click();
    void ExBtn1_Click();
    void exbt_p_Click();
    void exbt_pp_Click();
    void exbt_play_Click();
    void exbt_tj_Click();
    void cb_mrbl_Click();
    void cb_px_Click();
    void exbt_uses_Click();
    void exbt_exit_Click();
    void exbt_pbiao_Click();

    cases::BrowserQuery *m_query = nullptr;
    bool m_loading = false;
    static QPointer<w_manage> s_instance;
};
