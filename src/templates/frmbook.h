#pragma once
// The template pane: the entries of one template class as a tree. A click on an entry writes
// its findings and description into the report body clicked last (or appends them); in word
// mode a double-click inserts the entry's label at that body's caret instead.
// One instance for the run, docked by the main window.
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class ReportTextMenu;
class RichTextBox;

class frmBook : public QWidget {
    Q_OBJECT
public:
    // The pane of the run, made (and loaded) on first use.
    static frmBook *instance();

    // Loads at once: makes the store when missing, reads the options, fills the class list
    // and reads the current class.
    explicit frmBook(QWidget *parent = nullptr);
    ~frmBook() override;

    // Stores the options 追加选入, 选词 and 选择器 in set.ini ("1" checked, "0" not).
    void saveset();
    // Fills the class chooser and takes the current class from set.ini.
    void search_class();
    // Reads the current class into the tree (falls back to the default class when its index
    // is missing). False when the index could not be read (the operator was told).
    bool Loadmod();

    // Event handlers, public so the frame and tests can drive them.
    void exbt_c_Click();
    void ExBtn1_Click();          // "打开"
    void exbt_mbgl_Click();       // "模板管理"
    void cmd_zf_Click();          // "字"
    void cmd_gs_Click();          // "公"
    void tvMain_NodeClick(QTreeWidgetItem *item);
    void tvMain_DblClick();

    // ---- Controls ------------------------------------------------------------------------
    QPushButton *exbt_c = nullptr;
    QPushButton *exbt_mbgl = nullptr;
    QCheckBox *ck_sel = nullptr;
    QCheckBox *ck_zj = nullptr;
    QGroupBox *fmc = nullptr;
    QComboBox *list_c = nullptr;
    QPushButton *ExBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QTreeWidget *tvMain = nullptr;
    QFrame *fmkong = nullptr;
    QPushButton *cmd_zf = nullptr;
    QPushButton *cmd_gs = nullptr;
    QCheckBox *ck_dot = nullptr;
    QLineEdit *txt_geshi = nullptr;
    QVector<RichTextBox *> c_text;   // staging boxes: 0 findings, 1 description
    RichTextBox *txt_temp = nullptr; // staging box of the report text menu
    ReportTextMenu *mnuTxt = nullptr; // the right-click menu of the report's bodies

    // ---- State ---------------------------------------------------------------------------
    QString g_template_class;        // the current class
    bool tree_loading = false;       // true while Loadmod reads: entry clicks write nothing

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildDesign();
    // Places the tree, the class chooser and the bottom bar for the pane's size.
    void layoutPane();
    void Form_Load();
    void showCaption();
    void loadPart(const QString &path, RichTextBox *box);
};
