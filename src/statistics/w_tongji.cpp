/*
 * Runs the case statistics window, with one instance at a time through s_instance. Form_Load lists
 * all of zhu page by page and opens only zhu's columns into the shared result; the group and sum
 * lists are filled from those columns. 统计 builds the counting query for the chosen group, content
 * and days, replaces the shared result and the grid's model with it, derives the chart rows and
 * redraws. The style buttons change only the chart type and redraw. 打印 hands the captions and a
 * picture of the chart to the print window.
 */
#include "statistics/w_tongji.h"

#include "cases/browsergrid.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "statistics/w_tongji_prt.h"
#include "widgets/controls.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

QPointer<w_tongji> w_tongji::s_instance;

namespace {

// The count column's name in the SQL and the name of the count series in every chart style.
const QString kCount = QStringLiteral("病人数");
} // namespace

w_tongji *w_tongji::showWindow()
{
    // Form_Load runs only for a new window; showing an open window again keeps its last
    // statistics.
    if (!s_instance) {
        s_instance = new w_tongji();
        s_instance->Form_Load();
    }
    // Shown maximised on every call.
    s_instance->showMaximized();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_tongji *w_tongji::loaded()
{
    return s_instance;
}

w_tongji::w_tongji()
    // Fixed border, no minimise or maximise button, no task-bar button.
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("w_tongji"));
    setWindowTitle(QStringLiteral("病历统计"));
    setAttribute(Qt::WA_DeleteOnClose);

    dgd_currday = named(new QTableView(this), "dgd_currday");
    // Several rows may be selected here.
    cases::setUpGrid(dgd_currday, {.singleRow = false, .fixedRows = true, .smallBody = true});
    lb_ren = named(new QLabel(this), "lb_ren");
    cases::setUpCountLabel(lb_ren, 12, QStringLiteral("宋体"), palette().color(QPalette::Dark));
    lb_ren->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    fm3 = named(new QGroupBox(this), "fm3");
    cb_name = named(new QComboBox(fm3), "cb_name");
    cb_neirong = named(new QComboBox(fm3), "cb_neirong");
    dt_little = named(new QDateEdit(fm3), "dt_little");
    dt_big = named(new QDateEdit(fm3), "dt_big");
    for (QDateEdit *d : {dt_little, dt_big}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/M/d"));
    }
    Command1 = named(new QPushButton(QStringLiteral("统计"), fm3), "Command1");
    Command2 = named(new QPushButton(QStringLiteral("打印"), fm3), "Command2");
    Command3 = named(new QPushButton(QStringLiteral("退出"), fm3), "Command3");
    auto *g = new QGridLayout(fm3);
    g->addWidget(new QLabel(QStringLiteral("项目名称:"), fm3), 0, 0);
    g->addWidget(cb_name, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("统计内容:"), fm3), 1, 0);
    g->addWidget(cb_neirong, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("统计日期:"), fm3), 2, 0);
    g->addWidget(dt_little, 2, 1);
    g->addWidget(dt_big, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    g->addLayout(buttons, 4, 0, 1, 2);

    fm1 = named(new QGroupBox(this), "fm1");
    MSChart1 = named(new QChartView(fm1), "MSChart1");
    MSChart1->setRenderHint(QPainter::Antialiasing);
    MSChart1->setMinimumSize(360, 300);
    (new QVBoxLayout(fm1))->addWidget(MSChart1);

    fm2 = named(new QGroupBox(QStringLiteral("图形样式"), this), "fm2");
    const QStringList styles{QStringLiteral("三维柱形"),     QStringLiteral("二维柱形"),
                             QStringLiteral("三维折线"),     QStringLiteral("二维折线"),
                             QStringLiteral("三维折线容积"), QStringLiteral("二维折线平面"),
                             QStringLiteral("二维平面饼形")};
    auto *styleGrid = new QGridLayout(fm2);
    for (int i = 0; i < styles.size(); ++i) {
        auto *op = new QRadioButton(styles[i], fm2);
        op->setObjectName(QStringLiteral("Op1"));
        // Each button carries its index, 0 to 6, which Op1_Click maps to a chart type.
        op->setProperty("index", i);
        Op1.append(op);
        styleGrid->addWidget(op, i / 2, i % 2);
        // The index is captured by value, so each button reports its own style.
        connect(op, &QRadioButton::clicked, this, [this, i] { Op1_Click(i); });
    }
    Op1[0]->setChecked(true);

    auto *left = new QVBoxLayout;
    left->addWidget(dgd_currday, 1);
    left->addWidget(lb_ren, 0, Qt::AlignLeft);
    auto *right = new QVBoxLayout;
    right->addWidget(fm3);
    right->addWidget(fm1, 1);
    right->addWidget(fm2);
    auto *top = new QHBoxLayout(this);
    // The grid side takes three parts of the width, and the form, chart and styles take two.
    top->addLayout(left, 3);
    top->addLayout(right, 2);

    connect(Command1, &QPushButton::clicked, this, &w_tongji::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &w_tongji::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &QWidget::close);
}

w_tongji::~w_tongji()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void w_tongji::Form_Load()
{
    // Both dates start at today, so a count run at once covers a single day.
    dt_little->setDate(QDate::currentDate());
    dt_big->setDate(QDate::currentDate());
    m_sql = tongji::openingSql();
    // The opening view lists every examination with all its columns: the grid reads them a
    // page at a time, and the result holds the columns alone (no row has a 病人数). The total
    // under it counts what is listed, one patient a row.
    m_openingModel = new PagedQueryModel(this);
    // A failing opening query is reported, and the grid is still given the model.
    if (!m_openingModel->setQuery(m_sql, g_db_connection()))
        msgbox(QStringLiteral("查询数据库错误！"), MB_OK, MB_INFORMATION, QString(), this);
    dgd_currday->setModel(m_openingModel);
    // A fresh shared result replaces whatever an earlier window left. It holds zhu's columns so
    // s_loadfields can read them.
    g_stat_recordset = std::make_shared<Recordset>();
    g_stat_recordset->openColumns(QStringLiteral("zhu"), g_db_connection());
    lb_ren->setText(cases::countCaption(m_openingModel->rowCount()));
    s_setcolor();
    s_loadfields();
    // Drawn before any count, so the chart starts with no rows and no title.
    drawChart();
}

bool w_tongji::s_currday(const QString &sql, const QVariantList &binds)
{
    auto rs = std::make_shared<Recordset>();
    const bool ok = rs->open(sql, g_db_connection(), binds);
    // The shared result is replaced even when the open fails, so the grid then shows the failed
    // result and not the previous one.
    g_stat_recordset = rs;
    if (!ok) {
        // A grouping the database refuses (a long text, say) is told, and the grid is empty.
        msgbox(QStringLiteral("查询数据库错误！"), MB_OK, MB_INFORMATION, QString(), this);
    }
    return ok;
}

void w_tongji::s_query(const QString &sql, const QVariantList &binds)
{
    s_currday(sql, binds);
    // The grid's previous model is deleted unless it is the opening model, which is a child of
    // this window.
    QAbstractItemModel *old = dgd_currday->model();
    dgd_currday->setModel(g_stat_recordset->createModel(this));
    if (old != m_openingModel)
        delete old;
    // The count label totals 病人数 over the result's rows, where the opening view counted one
    // patient per row.
    lb_ren->setText(cases::countCaption(tongji::totalPatients(*g_stat_recordset)));
    lb_ren->adjustSize();
}

void w_tongji::s_loadfields()
{
    const tongji::StatColumns cols = tongji::statColumns(g_stat_recordset->fields());
    cb_name->clear();
    cb_name->addItems(cols.groups);
    // No column is preselected. 统计 refuses to run until a group is chosen, while the content may
    // stay empty.
    cb_name->setCurrentIndex(-1);
    cb_neirong->clear();
    cb_neirong->addItems(cols.sums);
    cb_neirong->setCurrentIndex(-1);
}

void w_tongji::s_setcolor()
{
    // Without a stored interface colour the window keeps its design colours.
    const QString colour = appState().g_interface_color;
    // An empty or blank colour setting leaves every palette untouched.
    if (colour.trimmed().isEmpty())
        return;
    const QColor c = vbColor(vbColorNumber(colour));
    QList<QWidget *> targets{this, fm1, fm2, fm3};
    for (QRadioButton *op : std::as_const(Op1))
        targets << op;
    for (QWidget *w : targets) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void w_tongji::Command1_Click()
{
    if (cb_name->currentText().isEmpty()) {
        msgbox(QStringLiteral("必须选择要统计的项目"), MB_OK, MB_CRITICAL, QString(), this);
        return;
    }
    m_group = cb_name->currentText();
    m_content = cb_neirong->currentText();
    // The dates go in as bound values, from dt_little to dt_big. A name that cannot be written as
    // a column gives an empty statement.
    const cases::BoundClause q = tongji::countQuery(m_group, m_content, dt_little->date(), dt_big->date());
    m_sql = q.sql;
    s_query(q.sql, q.binds);
    m_chartTitle = tongji::dateLine(dt_little->date(), dt_big->date());
    // The chart title is set first, so the redraw in fillChart carries the new date range.
    fillChart();
}

void w_tongji::fillChart()
{
    // The previous rows are passed in. A result without rows keeps the last chart, and a Null
    // group or value keeps that row's earlier label or number.
    m_chartRows = tongji::chartRows(*g_stat_recordset, m_chartRows);
    drawChart();
}

void w_tongji::Op1_Click(int index)
{
    // Only the type changes; the rows are reused, so switching style runs no query.
    m_chartType = tongji::chartTypeOf(index);
    drawChart();
}

void w_tongji::drawChart()
{
    auto *chart = new QChart;
    chart->setTitle(m_chartTitle);
    const QStringList labels = tongji::chartCategories(m_chartRows);
    // m_content is the one set by the last 统计, not the list's current entry.
    const QString sumLabel = m_content;
    // The sums are drawn only when a content column was chosen: without one they are all 0,
    // and a bar set of them would take half of every category, the counts' bars beside it.
    const int columns = sumLabel.isEmpty() ? 1 : 2;
    // The three-dimensional styles are drawn as their two-dimensional counterparts.
    switch (m_chartType) {
    // Types 0 and 1 are both flat bar charts: counts make one bar set and, with a content column,
    // sums make another.
    case 0:
    case 1: {
        auto *series = new QBarSeries;
        auto *counts = new QBarSet(kCount);
        for (const tongji::ChartRow &r : std::as_const(m_chartRows))
            *counts << r.count;
        series->append(counts);
        if (columns == 2) {
            auto *sums = new QBarSet(sumLabel);
            for (const tongji::ChartRow &r : std::as_const(m_chartRows))
                *sums << r.sum;
            series->append(sums);
        }
        chart->addSeries(series);
        auto *x = new QBarCategoryAxis;
        x->append(labels);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto *y = new QValueAxis;
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        break;
    }
    // The pie shows counts alone, under the raw labels; sums are not drawn in this style.
    case 14: {
        auto *series = new QPieSeries;
        for (const tongji::ChartRow &r : std::as_const(m_chartRows))
            series->append(r.label, r.count);
        series->setLabelsVisible(true);
        chart->addSeries(series);
        break;
    }
    default: {
        // Types 4 and 5 fill the area under each line; types 2 and 3 draw lines only.
        const bool area = m_chartType == 4 || m_chartType == 5;
        auto *x = new QBarCategoryAxis;
        // With no rows, the axis gets one empty category so the lines still have an x axis.
        x->append(labels.isEmpty() ? QStringList{QString()} : labels);
        chart->addAxis(x, Qt::AlignBottom);
        auto *y = new QValueAxis;
        chart->addAxis(y, Qt::AlignLeft);
        const QString names[2] = {kCount, sumLabel};
        for (int col = 0; col < columns; ++col) {
            auto *line = new QLineSeries;
            for (int i = 0; i < m_chartRows.size(); ++i)
                line->append(i, col == 0 ? m_chartRows[i].count : m_chartRows[i].sum);
            // Each point's x is the row's position, 0 for the first row, which matches the
            // category order on the axis.
            QAbstractSeries *s = line;
            if (area) {
                auto *a = new QAreaSeries(line);
                // Parented to its area series, the line is deleted along with it when the chart
                // goes.
                line->setParent(a);
                s = a;
            }
            s->setName(names[col]);
            chart->addSeries(s);
            s->attachAxis(x);
            s->attachAxis(y);
        }
        break;
    }
    }
    QChart *old = MSChart1->chart();
    MSChart1->setChart(chart);
    // setChart hands the new chart to the view but does not delete the one it replaces. Deleting
    // it here frees that chart and every series it owns.
    delete old;
}

QPixmap w_tongji::chartPicture() const
{
    // A picture of the chart view as it is shown, at its current size.
    return MSChart1->grab();
}

void w_tongji::Command2_Click()
{
    if (cb_name->currentText().isEmpty()) {
        msgbox(QStringLiteral("必须在统计后才能打印"), MB_OK, MB_CRITICAL, QString(), this);
        return;
    }
    w_tongji_prt *p = w_tongji_prt::showWindow();
    // Prints the group of the last 统计 when there was one; otherwise the list's current entry.
    const QString group = m_group.isEmpty() ? cb_name->currentText() : m_group;
    p->setCaptions(group, m_chartTitle, m_content);
    // The picture is taken now, of the chart as it was last drawn.
    p->setChartPicture(chartPicture());
}
