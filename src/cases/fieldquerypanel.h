#pragma once
// FieldQueryPanel: the per-column search form of the windows that browse a table of
// examinations (the case browser over zhu, the registered-patient list over yuyue, the
// specimen library over another station's zhu). One widget, configured per window.
//
// What it shows: "或"/"与" (any or all conditions), "模糊查询" (text conditions match
// contained text), one row per column of the table (a check box captioned with the column
// name and a text box for the value) in a scrolled area, and "清空" / "查找" below, with room
// for the window's own buttons beside them (addButton).
//   - The focus of a text box turns it cyan and shows, below it (above it near the bottom),
//     the column's pick list from <app>set_info/bg_info/field_list/<column>.flt (a double
//     click takes an entry), or for a date column the date frame "选择日期": year, month and
//     day of the first and the last day, taken by "OK" as "从 y-m-d 到 y-m-d" into the box.
//   - Enter moves to the next row's box; a click on a check box moves to its row's box.
//   - "查找" builds the SELECT of the checked rows (fieldquery::buildSql: kinds from the
//     table's declared types, values only quoted, whole days for dates) and emits
//     searchRequested(sql) with the statement without an order clause; the window sets it as
//     its query text, adds its sort clause and runs it. Rows that cannot make a condition (a
//     date that is no date, an integer beyond 32 bits) show the configured message and emit
//     nothing: a search is never run wider than asked.
//   - "清空" unchecks every row, empties its text and forgets the date ranges taken.
//
// Use:
//     FieldQueryPanel::Config c;
//     c.table = "yuyue"; c.connection = myDb; c.excluded = {"标识号"};
//     c.message = "查询数据库错误！";
//     auto *panel = new FieldQueryPanel(c, parentFrame);
//     panel->setGeometry(...);
//     panel->s_showfields();                      // after the window's first query
//     connect(panel, &FieldQueryPanel::searchRequested, this, [this](const QString &sql) {
//         yu_sql = sql; s_query(sql); });
#include "cases/fieldquery.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollArea;

class FieldQueryPanel : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString table;                  // the table searched (its columns give the rows)
        QSqlDatabase connection;        // where the table is; the shared connection when invalid
        QStringList excluded;           // columns that get no row
        QComboBox *sortCombo = nullptr; // filled with the sort entries in column order; null: none
        QStringList sortAlso;           // excluded columns that are sort entries all the same
        QStringList sortNever;          // columns that are never sort entries
        int firstYear = 2010;           // the year lists run from here to the current year
        QString message;                // shown when the checked rows make no valid search
    };

    explicit FieldQueryPanel(const Config &config, QWidget *parent = nullptr);

    // Builds the rows from the table's columns (and fills the sort combo, its choice left
    // empty). Call once the window has its connection; again after the columns changed.
    void s_showfields();
    // The search the form holds now (rows, join, fuzzy), and its SELECT.
    fieldquery::Search currentSearch() const;
    fieldquery::Result buildSql() const;
    // Places a window's own button in the row of "清空" and "查找".
    void addButton(QPushButton *button);
    // Hides the pick list and the date frame (the window calls it on clicks around the panel).
    void hidePopups();
    // Sets a row's kept date range as "OK" of the date frame does (also for tests).
    void setDateRange(int row, const QDate &first, const QDate &last);
    // Index of the row of a column; -1 when it has none.
    int rowOf(const QString &column) const;

    // ---- Controls (object names as the windows have always named them) ----------------------
    QRadioButton *op_or = nullptr;      // "或", chosen at load
    QRadioButton *op_and = nullptr;     // "与"
    QCheckBox *ck_mohu = nullptr;       // "模糊查询"
    QScrollArea *pic_box = nullptr;     // viewport
    QWidget *pic_dsgn = nullptr;        // rows, pick list and date frame
    QVector<QCheckBox *> c_field;       // row i: caption = column name
    QVector<QLineEdit *> t_field;       // row i: the value
    QListWidget *ls_list = nullptr;     // pick list of the focused row
    QGroupBox *fmrq = nullptr;          // "选择日期"
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr;   // first day
    QComboBox *Combo4 = nullptr, *Combo5 = nullptr, *Combo6 = nullptr;   // last day
    QPushButton *Command2 = nullptr;    // "OK"
    QPushButton *exbt_clear = nullptr;  // "清空"
    QPushButton *exbt_find = nullptr;   // "查找"

Q_SIGNALS:
    // "查找": the SELECT of the checked rows over the whole table, without an order clause.
    void searchRequested(const QString &sql);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildOptions(QBoxLayout *outer);
    void buildRowArea(QBoxLayout *outer);
    void buildDateFrame();
    void buildButtons(QBoxLayout *outer);
    void addRow(const FieldInfo &column);
    void layoutRows();
    void boxFocused(int row);
    void s_loadfieldlist(const QString &column);
    void showDateFrame(QLineEdit *box);
    bool takeDateFrame();
    void exbt_find_Click();
    void exbt_clear_Click();
    void ls_list_DblClick();

    Config m_config;
    QVector<FieldKind> m_kinds;
    QHBoxLayout *m_buttons = nullptr;
    QLineEdit *m_current = nullptr;     // the box that last got the focus
};
