#pragma once
// 系统备份: the database copies kept in save/, deleting them all, and restoring one. A restore
// keeps the database in use as a snapshot in save/, stages the chosen copy as kv_back.mdb and
// ends the run; the next start swaps it in.
#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

class w_syssave : public QWidget {
    Q_OBJECT
public:
    // Opens the window owned by owner (or brings the open one to the front).
    static w_syssave *open(QWidget *owner);
    static w_syssave *loaded();

    QWidget *fm_sj = nullptr;
    QLabel *lb_clearsaves = nullptr;
    QListWidget *ls_save = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *exbt_back = nullptr;
    QPushButton *ExBtn1 = nullptr;
    QPushButton *ExBtn2 = nullptr;

    void exbt_back_Click();
    void ExBtn1_Click();
    void ExBtn2_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_syssave(QWidget *owner);
    void Form_Load();
    void list_backups();
    void clearAll();
};
