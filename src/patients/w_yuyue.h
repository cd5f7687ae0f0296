#pragma once
// The appointment window "预约病人": the registration stations of the local table yuyue_zhan,
// the chosen station's examinations of today (booked, examined or both) read from its own
// kv.mdb (opened read only), a search built from a list of conditions, and "打开", which copies
// the chosen appointment into the patient panel of the examination shown.
#include "patients/registration.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTextEdit;

class w_yuyue : public QWidget {
    Q_OBJECT
public:
    // Shows the window (loading it first); null when no station is registered (the window
    // then unloads after saying so).
    static w_yuyue *showWindow(QWidget *owner);
    static w_yuyue *loaded();
    ~w_yuyue() override;

    bool s_searchall_list(const QString &sql);
    bool s_searchall_net(const cases::BoundClause &query);
    bool s_dbconnect_net(const QString &database);
    void s_showfieldslist();

    Recordset *stations() const { return rs_l.get(); }
    Recordset *result() const { return m_remote.get(); }
    const patients::ConditionList &conditions() const { return m_conditions; }
    int state() const { return m_state; }

    // ---- Controls -------------------------------------------------------------------------------
    QTableView *dgd_currday = nullptr;
    QTableView *dgd_list = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *op1 = nullptr;            // 预约
    QRadioButton *op2 = nullptr;            // 已检查
    QRadioButton *op3 = nullptr;            // 两者
    QPushButton *xpcmdbutton1 = nullptr;    // 打开
    QPushButton *xpcmdbutton2 = nullptr;    // 返回
    QGroupBox *Frame2 = nullptr;            // 查询
    QTextEdit *txt_sql = nullptr;           // the conditions, as text
    QComboBox *cb_name = nullptr;
    QComboBox *cb_choose = nullptr;
    QLineEdit *txt_value = nullptr;
    QComboBox *cb_andor = nullptr;
    QCheckBox *Check2 = nullptr;            // 报告日期
    QDateEdit *dt_little1 = nullptr;
    QDateEdit *dt_big1 = nullptr;
    QRadioButton *op_and = nullptr;
    QRadioButton *op_or = nullptr;
    QPushButton *cmd_add = nullptr;         // 添加
    QPushButton *xpcmdbutton3 = nullptr;    // 查找
    QPushButton *xpcmdbutton5 = nullptr;    // 清空
    QPushButton *xpcmdbutton6 = nullptr;    // 全部病历
    QPushButton *xpcmdbutton7 = nullptr;    // 当天病历

private:
    explicit w_yuyue(QWidget *owner);
    bool Form_Load();
    // The station of the current row of the list; false when it could not be opened.
    bool openStation(bool atLoad);
    void bindResult();
    void stateClick(int state);
    void cmd_add_Click();
    void find_Click();
    void open_Click();

    std::shared_ptr<Recordset> rs_l;
    std::shared_ptr<Recordset> m_remote;
    QString m_connection;
    patients::ConditionList m_conditions;
    int m_state = 0;
    bool m_loading = false;
    static QPointer<w_yuyue> s_instance;
};
