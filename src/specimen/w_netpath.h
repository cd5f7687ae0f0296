#pragma once
// "网络路径": asks for the specimen station's shared folder. A folder holding the station's
// kv.mdb (an SQLite database) is stored in set.ini [bb_netpath] value as typed and the
// specimen library opens on it. Given an owner, the dialog and the library it opens are owned
// by the owner's window (the main window), so a click there does not put them underneath.
#include <QDialog>
#include <QPointer>

class QLineEdit;
class QPushButton;

class w_netpath : public QDialog {
    Q_OBJECT
public:
    static w_netpath *showDialog(QWidget *owner = nullptr);
    static w_netpath *loaded();
    ~w_netpath() override;

    QLineEdit *txt_netpath = nullptr;
    QPushButton *Command1 = nullptr;   // 确定
    QPushButton *Command2 = nullptr;   // 取消

private:
    explicit w_netpath(QWidget *owner);
    void Command1_Click();
    static QPointer<w_netpath> s_instance;
};
