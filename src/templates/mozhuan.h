#pragma once
// The converter of the old template folders: one button that copies the old template and
// phrase classes into the template store, then reports what failed or "转换完毕！".
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class mozhuan : public QWidget {
    Q_OBJECT
public:
    static mozhuan *instance(QWidget *owner = nullptr);
    static mozhuan *loaded();

    // "转换"
    void Command1_Click();

    QPushButton *Command1 = nullptr;
    QLabel *Label1 = nullptr;
    QListWidget *list_c = nullptr;   // the names converted

private:
    explicit mozhuan(QWidget *owner);
};
