#pragma once
// The template selector: the findings and the description of template entries are gathered,
// edited and then sent to the report body clicked last in one step, with optional headings.
// One instance, made on first use; closing it stores its options and ends it.
#include <QVector>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class RichTextBox;

class frmbook_sel : public QWidget {
    Q_OBJECT
public:
    // The selector, loaded (not shown) when it does not exist.
    static frmbook_sel *instance();
    // The selector when it is loaded, else null.
    static frmbook_sel *loaded();
    // The Esc hot key of the main window: loads the selector and sends when it is visible.
    // True when something was sent. It is the one handler of Esc, also while the selector
    // has the focus: the hot key sees every press there too.
    static bool escapeHotKey();

    // Sends the composed text to the report body clicked last; closes the window afterwards
    // when "发送后关闭本窗口" is checked.
    void to_rptform();

    QCheckBox *ck_sj = nullptr;
    QLineEdit *txt_sj = nullptr;
    QCheckBox *ck_ms = nullptr;
    QLineEdit *txt_ms = nullptr;
    QCheckBox *ck_close = nullptr;
    QPushButton *cmd_to = nullptr;
    QVector<RichTextBox *> c_text;   // 0 findings, 1 description

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmbook_sel(QWidget *owner);
    void buildDesign();
    void Form_Load();
    void save_options();
};
