#pragma once
// The cardiac formula calculator: echocardiographic measurements in, E/A, CO, EF and FS out,
// one line per complete pair written at the start of the report body clicked last.
// One instance, made when the template pane shows it; it ends when it closes.
#include <QWidget>

class QLineEdit;
class QPushButton;

class w_hxjs : public QWidget {
    Q_OBJECT
public:
    // The calculator, made when it does not exist.
    static w_hxjs *instance(QWidget *owner = nullptr);
    static w_hxjs *loaded();

    // "计算"
    void cmd_js_Click();
    // "写入报告": computes, writes the lines before the body's text and closes.
    void cmd_wirte_Click();

    QLineEdit *t_ema = nullptr, *t_ama = nullptr, *t_ea = nullptr;
    QLineEdit *t_sv = nullptr, *t_hr = nullptr, *t_co = nullptr;
    QLineEdit *t_ld = nullptr, *t_ls = nullptr, *t_ef = nullptr, *t_fs = nullptr;
    QPushButton *cmd_js = nullptr;
    QPushButton *cmd_wirte = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_hxjs(QWidget *owner);
    void buildDesign();
    void load_formula_window_position();
    void save_formula_window_position();
    QString calculate_cardiac_indices();   // the lines of the complete pairs

    QString m_lines;
};
