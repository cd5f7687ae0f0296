#pragma once
// What the browsing windows (case browser, specimen library, quick-search pane, registered
// patients, statistics) share about their grid: its set-up, the count caption beside it, and
// the query behind it with the view-range and sort lists that build it.
#include <QColor>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class GridStylePanel;
class PagedQueryModel;
class QComboBox;
class QLabel;
class QTableView;
class QWidget;

namespace cases {

struct GridSetup {
    bool singleRow = true;      // one row selected at a time (else the view's default)
    bool fixedRows = true;      // fixed row heights: the view touches only the rows it shows
    bool smallBody = false;     // the rows in 宋体 9 points
};
// Rows selected whole and never edited, 20 pixels high, the captions in 黑体 11.25 points; Tab
// leaves the grid.
void setUpGrid(QTableView *grid, const GridSetup &setup = {});

// The count caption ("共有 N 人"): boxed, bold, green on grey (background, when given). A
// pointSize of 0 keeps the label's size; an empty family keeps its font family.
void setUpCountLabel(QLabel *label, qreal pointSize, const QString &family = QString(),
                     const QColor &background = QColor());

// The query of a browsing window shown in its grid: a fresh paged model per query (its
// selection and current row start anew), the last row made current, the stored column widths
// and the count caption. The same list read again keeps the examination that was current (by
// its 标识号; none when it is gone), and one that cannot be read again is said and keeps its
// rows and count. The statement and the view-range clause are the window's own
// members, read and written here.
class BrowserQuery : public QObject {
    Q_OBJECT
public:
    struct Config {
        QTableView *grid = nullptr;
        QLabel *count = nullptr;
        GridStylePanel *style = nullptr;
        QComboBox *sort = nullptr;       // 排序方式
        QComboBox *range = nullptr;      // 查看范围
        QString *sql = nullptr;          // the window query
        QString *where = nullptr;        // the view-range clause
        std::function<QSqlDatabase()> connection;
        QString message;                 // said when the database refuses a query
        std::function<void()> rowChanged;  // the grid has a new current row
    };
    // The models are the window's children: they go with it, or earlier through release().
    BrowserQuery(Config config, QWidget *window);

    PagedQueryModel *model() const { return m_model; }
    bool isEmpty() const;
    // Opens the grid on sql, then the last row current (the same list again: the examination
    // that was current, else none), the column widths and the count. A list
    // sorted by a column that is long to come the first time on a large archive (its index
    // made, or every row sorted where none can be) says why in a window over this one until its
    // first page is read.
    void show(const QString &sql);
    // The window query again, sorted by the chosen column.
    void refresh();
    // The clause of the chosen view range.
    void readViewRange();
    // A view range chosen: the window query becomes that range, shown.
    void viewRangeChosen();
    // A sort column chosen: the window query shown in that order.
    void sortChosen();
    // 显示全部: every row.
    void showAll();
    // Lets the model go (before its connection closes).
    void release();

    // Below this many rows a sort is over before a window saying so could be seen.
    static constexpr qint64 kSortWaitRows = 50000;
    // How far from its place a list read again looks for the row that was current; beyond, it
    // is taken for gone.
    static constexpr int kFindRows = 1024;

private:
    // Opens the grid on sql; false (the operator told) when it is refused: the grid empty, or,
    // for the list it shows read again, as it was.
    bool open(const QString &sql);
    // Whether sql is the list the grid shows, read again.
    bool rereads(const QString &sql) const;
    // The row holding examination id (canonical), looked for from near outward within
    // kFindRows; -1 when none.
    int rowOfExam(const QString &id, int near) const;

    Config m_config;
    QWidget *m_window;
    PagedQueryModel *m_model = nullptr;
    std::unique_ptr<QWidget> m_sortWait;   // the wait said while show() reads the first page
};

} // namespace cases
