#pragma once
// The window the case browser and the specimen library share: a grid of stored examinations
// with its sort order, view range, count and style panel and the query behind it, the field
// query beside it and the stills of the current row below it; its place kept in set.ini under
// a section of its own.
#include "cases/browsergrid.h"
#include "images/stillstrip.h"

#include <QString>
#include <QWidget>

class FieldQueryPanel;
class GridStylePanel;
class PagedQueryModel;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class ShownRefresh;

namespace cases {

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    // The last query, whose rows the grid shows.
    PagedQueryModel *query() const;
    // Re-runs the window query, sorted by the chosen column.
    void ref_data();
    // ref_data at once while the window is shown, else once when it is shown again.
    void refreshWhenShown();

    // ---- Controls -------------------------------------------------------------------------------
    QLabel *Label5 = nullptr;            // "排序方式："
    QComboBox *cb_px = nullptr;
    QLabel *Label2 = nullptr;            // "查看范围："
    QComboBox *cb_mrbl = nullptr;
    QLabel *lb_ren = nullptr;            // count
    QTableView *dgd_currday = nullptr;
    GridStylePanel *gridStyle = nullptr; // exbt_bgset, pic_bgys, Pic_color, dgd_bgys
    QFrame *fm_cx = nullptr;             // the query frame
    FieldQueryPanel *queryPanel = nullptr; // the field query rows, 清空 and 查找
    QPushButton *exbt_showall = nullptr; // "显示全部"
    QFrame *fm_2 = nullptr;              // the strip below the grid
    StillStrip *picFrame = nullptr;      // the stills of the current row

protected:
    BrowserWindow(QWidget *owner, Qt::WindowFlags flags, const QString &placeSection);

    // The sort list and its label on parent at sortAt, the view-range list and its label at
    // rangeAt (no range chosen).
    void makeSortLists(QWidget *parent, QPoint sortAt, QPoint rangeAt);
    // The grid at place, rows whole and read only, in the factory look.
    void makeGrid(const QRect &place);
    // The query behind the grid on the window's statement and view-range clause, through
    // connection; message is said when the database refuses a query. The sort and view-range
    // lists and 显示全部 act through it; a new current row outside loading reaches rowHandling.
    void startQuery(QString *sql, QString *where, std::function<QSqlDatabase()> connection,
                    const QString &message);
    // The stored sort column and view range chosen without their reactions, loading ends, and
    // the one query of the chosen range runs.
    void showStoredView();
    // A search of the query panel: the window query becomes sql, shown.
    void querySearched(const QString &sql);
    // The grid's current row changed, or the grid was left without a row.
    virtual void rowHandling() = 0;
    void s_loadwinpos();
    void s_savewinpos();

    // The sort column and view range are stored as the window closes.
    void closeEvent(QCloseEvent *event) override;
    // A click beside the controls closes the style panel and the query's pick list and dates.
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    BrowserQuery *m_query = nullptr;
    bool m_loading = false;

private:
    void cb_mrbl_Click();
    void cb_px_Click();

    QString m_placeSection;
    QString *m_sql = nullptr;
    ShownRefresh *m_shownRefresh = nullptr;
};

} // namespace cases
