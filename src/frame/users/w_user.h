#pragma once
// 用户管理: the administrator adds and deletes users, resets their passwords and sets their
// rights. One instance, modeless, owned by the main window.
#include "frame/users/userstore.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class w_user : public QDialog {
    Q_OBJECT
public:
    // Shows the one instance (created when needed).
    static w_user *showFor(QWidget *owner);
    static w_user *existing();

    QListWidget *list1 = nullptr;
    QPushButton *cmd_del = nullptr;
    QLineEdit *txt_name = nullptr;
    QLineEdit *txt_pw = nullptr;     // masked; empty unless a new password is typed
    QCheckBox *ck_qx[users::kRightCount] = {};
    QCheckBox *ck_login = nullptr;
    QPushButton *cmd_add = nullptr;
    QPushButton *cmd_save = nullptr;
    QPushButton *cmd_exit = nullptr;

    void cmd_add_Click();
    void cmd_del_Click();
    void cmd_save_Click();
    // The user whose boxes are shown; 保存修改 saves this one.
    QString loadedUser() const { return m_loaded; }

private:
    explicit w_user(QWidget *owner);
    void buildUserList();
    void buildRights();
    void buildCommands();
    void Form_Load();
    void load_user(const QString &name);
    void load_user_list();
    QStringList listedNames() const;

    QString m_loaded;
    static QPointer<w_user> s_instance;
};
