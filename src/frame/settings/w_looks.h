#pragma once
// 设置: hospital name, paper, ports, field hints, interface colour and the optional features.
// It shows what the running station has and, on closing, writes to set.ini and applies at once
// what the operator changed: closing it untouched leaves set.ini, the look and the report as
// they were. A hidden gesture on its lower left corner starts the system initialisation.
#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class w_looks : public QDialog {
    Q_OBJECT
public:
    explicit w_looks(QWidget *owner = nullptr);

    // Applies the colour under a point of the swatch (as a press on it does).
    void pickColour(const QPoint &at);
    // The system initialisation (right button with Ctrl alone on lb_sysint).
    void runSysInit();

    QTabWidget *tabs = nullptr;
    QLineEdit *txt_hos = nullptr;
    QRadioButton *op_zhi[3] = {};
    QComboBox *cb1 = nullptr;
    QComboBox *cb2 = nullptr;
    QLabel *lb2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QLabel *Pic_color = nullptr;
    QCheckBox *ck_tw = nullptr;
    QCheckBox *ck_tm = nullptr;
    QCheckBox *ck_netrp = nullptr;
    QCheckBox *ck_netlu = nullptr;
    QCheckBox *ck_ptime = nullptr;
    QPushButton *xp1 = nullptr;
    QLabel *lb_sysint = nullptr;
    QLabel *Label2 = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The options as the dialog shows them; a close writes those that differ from what it
    // showed when it opened.
    struct Shown {
        QString hos, foot, camera;
        int paper = -1;
        QVector<bool> checks;   // Check1, Check2, ck_tw, ck_tm, ck_netrp, ck_netlu, ck_ptime
    };
    Shown shown() const;
    void load();
    QWidget *buildGeneralTab();
    QWidget *buildLooksTab();
    QWidget *buildAdvancedTab();
    bool writeBack();   // false when the close must be refused
    void writePorts(const Shown &now);
    void writeOptions(const Shown &now);
    QString m_upTag, m_downTag;
    Shown m_shown;
    bool m_colourPicked = false;
};
