#pragma once
// Doctor lists by department ("项目内容设置" of a doctor column): one list per entry of the
// department column's phrase list, and the doctor column's own list, the union of them. The
// edited list is saved whenever it loses the focus.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The doctor column's own list with every line of a department list that it does not hold
// as a whole line appended, in order (王明 is added although 王明华 is there).
QString mergeDoctorLists(const QString &ownList, const QString &departmentList);

class w_flistsong : public QWidget {
    Q_OBJECT
public:
    // A fresh window owned by owner, shown (an open one is closed first).
    static w_flistsong *open(QWidget *owner, Qt::WindowModality modality = Qt::NonModal);
    static w_flistsong *current();

    QLabel *lb_szks = nullptr;       // department column; "L" when there is none
    QComboBox *cb_ks = nullptr;      // "全部" and the departments
    QLabel *lb_szys = nullptr;       // doctor column
    QPlainTextEdit *txtlist = nullptr;
    QPushButton *exbt_ok = nullptr;  // "退出"

    void init();
    // Writes the edited list (and merges a department's list into the own list).
    void save_doctor_list();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_flistsong(QWidget *owner);
    void departmentChosen();
    QString m_department = QStringLiteral("L");
    QString m_doctor;
    static QPointer<w_flistsong> s_current;
};
