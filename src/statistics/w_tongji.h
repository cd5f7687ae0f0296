#pragma once
// The statistics window "病历统计": examinations of zhu counted (and one integer column
// summed) per value of a chosen column over a range of days of 报告日期, as a grid with the
// total under it and as a chart in one of seven styles; "打印" hands the result to the print
// window. A top-level window without owner, shown maximised, one at a time.
#include "statistics/tongjisql.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class PagedQueryModel;

class w_tongji : public QWidget {
    Q_OBJECT
public:
    // The case browser's "统计": shows the window (a new one when none is open) maximised.
    static w_tongji *showWindow();
    static w_tongji *loaded();
    ~w_tongji() override;

    // Opens g_stat_recordset on a statement with its bound values; false when the database
    // refused it (the operator is told).
    bool s_currday(const QString &sql, const QVariantList &binds = {});

    // What the last "统计" counted, for the print window.
    QString lastSql() const { return m_sql; }
    QString groupColumn() const { return m_group; }
    QString contentColumn() const { return m_content; }
    int chartType() const { return m_chartType; }
    const QVector<tongji::ChartRow> &chartData() const { return m_chartRows; }
    QString chartTitle() const { return m_chartTitle; }
    // The chart as a picture, taken from its view.
    QPixmap chartPicture() const;

    // ---- Controls -------------------------------------------------------------------------------
    QTableView *dgd_currday = nullptr;
    QLabel *lb_ren = nullptr;
    QGroupBox *fm3 = nullptr;
    QComboBox *cb_name = nullptr;          // 项目名称:
    QComboBox *cb_neirong = nullptr;       // 统计内容:
    QDateEdit *dt_little = nullptr;        // 统计日期: first day
    QDateEdit *dt_big = nullptr;           // last day
    QGroupBox *fm1 = nullptr;
    QChartView *MSChart1 = nullptr;
    QGroupBox *fm2 = nullptr;              // 图形样式
    QVector<QRadioButton *> Op1;
    QPushButton *Command1 = nullptr;       // 统计
    QPushButton *Command2 = nullptr;       // 打印
    QPushButton *Command3 = nullptr;       // 退出

private:
    w_tongji();
    void Form_Load();
    void s_query(const QString &sql, const QVariantList &binds = {});
    void s_loadfields();
    void s_setcolor();
    void fillChart();
    void drawChart();
    void Command1_Click();
    void Command2_Click();
    void Op1_Click(int index);

    QString m_sql;
    QString m_group, m_content;
    QString m_chartTitle;
    QVector<tongji::ChartRow> m_chartRows;
    int m_chartType = 0;
    PagedQueryModel *m_openingModel = nullptr;
    static QPointer<w_tongji> s_instance;
};
