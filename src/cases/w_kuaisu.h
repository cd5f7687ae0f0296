#pragma once
// The quick-search pane "快速检索病历", docked at the side of the main window: stored
// examinations by view range or fixed filter, always in the order of 标识号; the exact search
// by one column that opens the first match; stepping to the previous or next examination; the
// barcode of a printed report that reopens its examination; batch printing of the listed rows
// and saving the shown report as a picture. Loaded once at start, then only shown and hidden.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "report/reportdocs.h"

class GridStylePanel;
class PagedQueryModel;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class ShownRefresh;

class w_kuaisu : public QWidget {
    Q_OBJECT
public:
    // The pane, loaded on first use; its list is read when the pane is first shown, so a hidden
    // pane costs the start nothing however large the archive.
    static w_kuaisu *instance();
    static w_kuaisu *loaded();
    ~w_kuaisu() override;

    // ---- Public operations ----------------------------------------------------------------------
    // Re-runs the pane's query and keeps the row position: at once while the pane is shown,
    // else once when it is shown again.
    void refkuai();
    // Stores the view-range position.
    void write_seepx();
    // Opens the first row of the result, or says that there is none.
    void editbg();
    // Opens the first saved report of the current row.
    void editbgopen();
    // Lists examination bshid and opens it.
    void tm_search(qint64 bshid);
    // The barcode box's Enter: the scanned text less its date part names the examination.
    void tm_scanned(const QString &text);
    // Shows or hides the barcode button and box: the barcode switch of the whole station.
    void setBarcodeShown(bool on);
    bool barcodeShown() const;
    // The report's record field double-clicked: its value goes into the value box when the
    // pane is shown and its field is column.
    void takeFieldValue(const QString &column, const QString &value);

    // The list shown now (for tests and the batch print).
    PagedQueryModel *query() const { return m_model; }

    // ---- Public variables of the current row ----------------------------------------------------
    QString Kuai_datapath, Kuai_id, Kuai_id_path, Kuai_img_path;

    // ---- Controls -------------------------------------------------------------------------------
    QGroupBox *fm1 = nullptr;            // "精确查询"
    QPushButton *bt_tm = nullptr;        // "条码查询:"
    QLineEdit *txt_tm = nullptr;
    QLabel *Label1 = nullptr;            // "查询项目选择："
    QComboBox *cb_name = nullptr;
    QLabel *Label2 = nullptr;            // "值："
    QLineEdit *txt_value = nullptr;
    QPushButton *ExBtn1 = nullptr;       // "查询"
    QPushButton *cmd_up = nullptr;       // "上一报告"
    QPushButton *cmd_down = nullptr;     // "下一报告"
    GridStylePanel *gridStyle = nullptr;
    QPushButton *exbt_bgset = nullptr;   // "表格样式"
    QLabel *lb_ren = nullptr;
    QTableView *dgd_currday = nullptr;
    QFrame *fm2 = nullptr;
    QLabel *Label4 = nullptr;            // "已存报告:"
    QListWidget *ls_rpt = nullptr;
    QLabel *Label3 = nullptr;            // "查看范围："
    QComboBox *cb_mrbl = nullptr;
    QPushButton *ExBtn3 = nullptr;       // "未打印"
    QPushButton *ExBtn4 = nullptr;       // "未采图"
    QPushButton *ExBtn5 = nullptr;       // "全部"
    QPushButton *ExBtn2 = nullptr;       // "批量打印"
    QPushButton *exbt_bgout = nullptr;   // "报告存出"

    void ExBtn1_Click();
    void cmd_up_Click();
    void cmd_down_Click();
    void ExBtn2_Click();
    void exbt_bgout_Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_kuaisu(QWidget *parent = nullptr);
    void buildControls();
    void buildExactQuery();
    void buildGrid();
    void buildReportFrame();
    void connectCommands();
    void Form_Load();

    bool s_querykuai(const QString &text);
    void s_findvalue();
    void s_loadnames();
    void s_casepath();
    void s_rptlist();
    void s_openrpt();
    void step(bool up);
    void cb_mrbl_Click();
    void rowChanged();
    reportdocs::StoredRow currentRow() const;
    // Opens templ of the current row (empty: the first saved report); false when nothing opened.
    bool openCurrent(const QString &templ);
    // refkuai's work: the last query again, at the row position it had.
    void rereadList();

    PagedQueryModel *m_model = nullptr;
    QString m_query;          // the last text run, order included
    bool m_loading = false;
    bool m_listPending = false;   // the view range's list waits for the first show
    ShownRefresh *m_refresh = nullptr;
    static QPointer<w_kuaisu> s_instance;
};
