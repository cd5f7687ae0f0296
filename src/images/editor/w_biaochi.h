#pragma once
// The ruler window "标尺": the named rulers of rular.ini, adding one from a display size
// (measured with the distance tool while this window is open, or typed) and a real size,
// deleting one, and choosing the current ruler the measuring tools scale by.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class w_biaochi : public QWidget {
    Q_OBJECT
public:
    explicit w_biaochi(QWidget *owner = nullptr);

    void load_rular();
    // Writes the list; its last valid entry becomes the current ruler.
    void save_rular();
    // Makes entry the current ruler; false (nothing changed) when it is not a valid ruler.
    bool chooseEntry(const QString &entry);

    QLineEdit *txt_x = nullptr;                   // 显示尺寸
    QLineEdit *txt_s = nullptr;                   // 真实尺寸
    QComboBox *Combo1 = nullptr;
    QPushButton *Command7 = nullptr;              // 添加标尺
    QListWidget *lst_r = nullptr;
    QPushButton *Command1 = nullptr;              // 删除标尺
    QLabel *lb_curb = nullptr;

    void Command7_Click();
    void Command1_Click();
    void lst_r_Click();
};
