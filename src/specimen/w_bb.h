#pragma once
// The specimen library "大体标本库": the records of the specimen station, read over its shared
// folder from its own kv.mdb (opened read only), listed by view range and sort column with the
// stills of the current record as thumbnails; "导入标本图像" copies them into the image folder
// of the examination shown. "网络路径" asks for the station's folder (w_netpath).
#include "images/stillstrip.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class FieldQueryPanel;
class GridStylePanel;
class PagedQueryModel;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
namespace cases {
class BrowserQuery;
}

class w_bb : public QWidget {
    Q_OBJECT
public:
    // The image list's "大体标本图像" and w_netpath: shows the library (loading it first). Without
    // a station folder the folder dialog opens instead and null is returned.
    static w_bb *showWindow(QWidget *owner = nullptr);
    static w_bb *loaded();
    ~w_bb() override;

    // ---- Public operations ----------------------------------------------------------------------
    void ref_data();
    bool s_currday(const QString &sql);
    void s_showfields();
    void menu_imageout();
    void menu_zoom();
    void clear_image();
    void CreateThumbs(const QString &folder);
    void change_size();
    void exbt_cx_Click();

    // ---- Window state ---------------------------------------------------------------------------
    QString bb_path;          // the station folder, ends with "/"
    QString bb_sql;
    QString bb_where;
    QString bb_month_dir, bb_exam_id, bb_exam_dir, bb_image_dir;
    PagedQueryModel *query() const;

    // ---- Controls -------------------------------------------------------------------------------
    QTableView *dgd_currday = nullptr;
    QLabel *lb_ren = nullptr;
    QFrame *fm_2 = nullptr;
    QLabel *Label5 = nullptr;           // 排序方式：
    QComboBox *cb_px = nullptr;
    QLabel *Label2 = nullptr;           // 查看范围：
    QComboBox *cb_mrbl = nullptr;
    QFrame *fm_1 = nullptr;
    QPushButton *exbt_sj = nullptr;     // 网络路径
    QFrame *fm_cx = nullptr;
    FieldQueryPanel *queryPanel = nullptr;  // made at load, over the station's connection
    QPushButton *exbt_showall = nullptr;  // 显示全部
    QFrame *fm_3 = nullptr;
    QPushButton *exbt_cx = nullptr;     // 导入标本图像
    QPushButton *exbt_exit = nullptr;   // 退出
    GridStylePanel *gridStyle = nullptr;
    StillStrip *picFrame = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_bb(QWidget *owner);
    bool Form_Load();
    void buildControls();
    bool s_dbconnect();
    void s_casepath();
    void s_loadwinpos();
    void s_savewinpos();
    void rowHandling();
    void cb_mrbl_Click();
    void cb_px_Click();
    void exbt_sj_Click();
    void exbt_exit_Click();

    cases::BrowserQuery *m_query = nullptr;
    QString m_connection;
    bool m_loading = false;
    static QPointer<w_bb> s_instance;
};
