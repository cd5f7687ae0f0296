#pragma once
// The case-list printer: the rows the case browser lists, as a table of up to twelve chosen
// columns on landscape pages of 35 rows with a title, the print date and page labels, with
// a preview of the first 28 rows on a sheet, and list styles (columns and title) saved under
// set_info/prt/. A borderless, maximised top-level window; it never writes to the database.
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class PagedQueryModel;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QScrollArea;

class w_manage_prt : public QWidget {
    Q_OBJECT
public:
    // The browser's "报表": runs g_list_query afresh, loading the window first when it is not
    // loaded (owned by owner, in front of it, when given), and brings it to the front.
    static w_manage_prt *showList(QWidget *owner = nullptr);
    static w_manage_prt *loaded();
    ~w_manage_prt() override;

    // Opens the window's rows on sql; a refused query leaves no rows (nothing is said).
    bool s_search(const QString &sql);
    // Prints the list on the station's printer in landscape; a failure is said. True when printed.
    bool prints();

    PagedQueryModel *query() const { return m_model; }

    // ---- Controls -------------------------------------------------------------------------------
    QLabel *Label2 = nullptr;                 // "表头名称："
    QLineEdit *Text1 = nullptr;               // the title
    QScrollArea *pic_box = nullptr;
    QLabel *pic_dsgn = nullptr;               // the sheet, 1292 × 771
    QVector<QComboBox *> cb;                  // the twelve column boxes
    QVector<QLabel *> c_label;                // their header labels
    QVector<QLabel *> c_lb;                   // 7 cell font, 8 title, 9 print date, 10 page label (only 7–10 made)
    QVector<QFrame *> c_line;                 // top and bottom rule
    QGroupBox *Frame1 = nullptr;              // "报表样式"
    QListWidget *File1 = nullptr;             // *.ini of set_info/prt
    QPushButton *Command4 = nullptr;          // "保存"
    QPushButton *Command5 = nullptr;          // "删除"
    QPushButton *Command1 = nullptr;          // "打印"
    QPushButton *Command2 = nullptr;          // "返回"

    void Command4_Click();
    void Command5_Click();
    // Loads a list style and redraws the preview.
    void s_loadstyle(const QString &path);
    void s_savestyle(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit w_manage_prt(QWidget *owner = nullptr);
    void followWindowSize();
    void buildControls();
    void buildSheet();
    void buildColumnPlaces();
    void buildSheetTexts();
    void buildStylesAndCommands();
    void connectCommands();
    void Form_Load();
    void fillColumnLists();
    void refreshStyles();
    void cb_Click(int index);
    void Text1_Change();
    // Draws the rows onto the preview sheet.
    void redrawPreview();

    struct Target;
    void s_drawlist(QPainter &p, const Target &t);
    void s_printlabel(QPainter &p, const Target &t, const QLabel *label);
    void s_printtext(QPainter &p, const QLabel *label, const QString &text, double x, double y);
    void s_printline(QPainter &p, const Target &t, const QFrame *rule);
    void pageHead(QPainter &p, const Target &t, int page, int total, bool first);

    PagedQueryModel *m_model = nullptr;
    static QPointer<w_manage_prt> s_instance;
};
