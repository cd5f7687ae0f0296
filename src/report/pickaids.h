#pragma once
// The input aids under the focused box of a report page: the pick list of phrases, the
// due-date calculator of 预产期 and the date picker of date columns, and the check marks of
// bracketed labels. Every aid writes into the editor's target box, as if typed there. The aids'
// widgets are made here, on the window's page.
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;
class w_rpt;

class PickAids : public QObject {
    Q_OBJECT
public:
    explicit PickAids(w_rpt *report);

    // Fills the pick list from path, or adds the older list set_info/<name>.flt when path is
    // missing; sizes it by its items.
    void load_phrase_list(const QString &path, const QString &name);
    // After the focus steps of one-line box i / record field i.
    void danAid(int i);
    void fieldAid(int i);
    // Down arrow in a box while its list is shown: the list takes the focus, first item chosen.
    bool enterList();
    // The pick list (emptied when clearList) and the two date frames hide.
    void hide(bool clearList = false);
    // Esc in the box or in its aid: the aid hides, the focus back in the box. False when
    // no aid was shown.
    bool escape();
    // An aid is shown.
    bool shown() const;

    void ls_list_DblClick();
    void ls_list_Enter();
    void ls_list_RightClick();
    void Command1_Click();    // 计算
    void Command2_Click();    // OK
    void c_label_MouseDown(int i, bool leftButton);
    void c_label_DblClick(int i);

    // The aids' widgets on the page.
    QListWidget *pickList() const { return ls_list; }
    QGroupBox *dueDateFrame() const { return fmyj; }     // the last period's year, month, day
    QComboBox *periodYear() const { return Combo1; }
    QComboBox *periodMonth() const { return Combo2; }
    QComboBox *periodDay() const { return Combo3; }
    QPushButton *dueDateButton() const { return Command1; }   // 计算
    QGroupBox *dateFrame() const { return fmrq; }        // the picked date
    QComboBox *dateYear() const { return Combo4; }
    QComboBox *dateMonth() const { return Combo5; }
    QComboBox *dateDay() const { return Combo6; }
    QCheckBox *dateOnly() const { return ck_dateonly; }  // 不含时间
    QTimer *clock() const { return Timer1; }             // the time the date picker shows
    QLabel *clockLabel() const { return lb_time; }
    QPushButton *dateButton() const { return Command2; } // OK

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPickList();
    void buildDueDateAid();
    void buildDatePicker();
    void showListAt(QWidget *box);
    void writeTarget(const QString &text);
    // The chosen text goes into the target box as if typed, the caret at its end, and the aid
    // hides. False when there is no target or the window went while the focus moved.
    bool fillTarget(const QString &text, QWidget *aid);
    void setLabelCaption(int i, const QString &caption);
    // w is the box the aids write into or a widget of an aid.
    bool belongsToBox(const QWidget *w) const;

    w_rpt *m_r;
    QListWidget *ls_list = nullptr;
    QGroupBox *fmyj = nullptr;       // "末次月经:"
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Command1 = nullptr;
    QGroupBox *fmrq = nullptr;       // "选择日期"
    QComboBox *Combo4 = nullptr, *Combo5 = nullptr, *Combo6 = nullptr;
    QCheckBox *ck_dateonly = nullptr;
    QLabel *lb_time = nullptr;
    QPushButton *Command2 = nullptr;
    QTimer *Timer1 = nullptr;
};
