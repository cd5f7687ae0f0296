#pragma once
// The specimen library "大体标本库": the records of the specimen station, read over its shared
// folder from its own kv.mdb (opened read only), listed by view range and sort column with the
// stills of the current record as thumbnails; "导入标本图像" copies them into the image folder
// of the examination shown. "网络路径" asks for the station's folder (w_netpath).
#include "cases/browserwindow.h"

#include <QPointer>
#include <QString>

class w_bb : public cases::BrowserWindow {
    Q_OBJECT
public:
    // The image list's "大体标本图像" and w_netpath: shows the library (loading it first). Without
    // a station folder the folder dialog opens instead and null is returned.
    static w_bb *showWindow(QWidget *owner = nullptr);
    static w_bb *loaded();
    ~w_bb() override;

    // ---- Public operations ----------------------------------------------------------------------
    void s_showfields();
    void exbt_cx_Click();

    // ---- Window state ---------------------------------------------------------------------------
    QString bb_path;          // the station folder, ends with "/"
    QString bb_sql;
    QString bb_where;
    QString bb_month_dir, bb_exam_id, bb_exam_dir, bb_image_dir;

    // ---- Controls (beside those of every browsing window; queryPanel is made at load, over
    // the station's connection) -----------------------------------------------------------------
    QFrame *fm_1 = nullptr;
    QPushButton *exbt_sj = nullptr;     // 网络路径
    QFrame *fm_3 = nullptr;
    QPushButton *exbt_cx = nullptr;     // 导入标本图像
    QPushButton *exbt_exit = nullptr;   // 退出

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit w_bb(QWidget *owner);
    bool Form_Load();
    void buildControls();
    bool s_dbconnect();
    void s_casepath();
    void rowHandling() override;
    void exbt_sj_Click();
    void exbt_exit_Click();

    QString m_connection;
    static QPointer<w_bb> s_instance;
};
