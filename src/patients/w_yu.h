#pragma once
// The registered-patient list "已登记": the rows of yuyue (patients a registration desk
// entered into this station's database), by day or by a search, counted; "导入" or a
// double-click copies the chosen row into the patient panel of the examination shown.
// Reads through a connection of its own; never writes a row of yuyue.
#include "model/casequery.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class FieldQueryPanel;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class Recordset;

class w_yu : public QWidget {
    Q_OBJECT
public:
    // "网络登记": shows the list (loading it first); a shown list is minimised when it is in
    // its normal state and restored otherwise.
    static void toggle(QWidget *owner);
    static w_yu *loaded();
    ~w_yu() override;

    // Runs one statement on the window's own connection into a new recordset; a failure is
    // told ("查询数据库错误！") and leaves an empty list.
    bool s_currday(const QString &sql, const QVariantList &binds = {});
    void s_showfields();
    // Imports the current row into the shown examination's panel.
    void exbt_in_Click();
    Recordset *recordset() const { return m_rs.get(); }

    // The query "刷新" runs again, with its bound values.
    QString yu_sql;
    QVariantList yu_binds;

    // ---- Controls -------------------------------------------------------------------------------
    QTableView *dgd_currday = nullptr;
    QLabel *lb_ren = nullptr;
    QFrame *fm_cx = nullptr;
    QWidget *pic_query = nullptr;         // where the query panel stands
    FieldQueryPanel *queryPanel = nullptr;
    QPushButton *eb_today = nullptr;      // 今天
    QPushButton *eb_zuotian = nullptr;    // 昨天
    QPushButton *eb_ref = nullptr;        // 刷新
    QPushButton *exbt_showall = nullptr;  // 全部
    QPushButton *exbt_in = nullptr;       // 导入
    QPushButton *exbt_exit = nullptr;     // 退出
    QLabel *Label1 = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit w_yu(QWidget *owner);
    void Form_Load();
    bool s_dbconnect();
    void s_query(const QString &sql, const QVariantList &binds = {});
    void bindGrid();
    void s_loadwinpos();
    void s_savewinpos();
    void dayView(bool today);

    QString m_connection;
    std::shared_ptr<Recordset> m_rs;
    static QPointer<w_yu> s_instance;
};
