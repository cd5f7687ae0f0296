/*
 * A single-instance dialog where the operator types Ema, Ama, SV, HR, LVIDd and LVIDs.
 * calculateCardiac fills the four read-only result boxes, and 写入报告 puts the result lines at the
 * start of the focused body of the active report. instance() and loaded() share a guarded static
 * pointer that nulls itself when the window, deleted on close, goes away. The window place is
 * restored when the window is built and stored when it closes, both under one section name.
 */
#include "templates/w_hxjs.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "templates/cardiac.h"
#include "templates/windowplace.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("公式窗口位置");

// Nulls itself when the window is deleted, so instance() then builds a new calculator.
QPointer<w_hxjs> &theCalculator()
{
    static QPointer<w_hxjs> calculator;
    return calculator;
}

} // namespace

w_hxjs *w_hxjs::instance(QWidget *owner)
{
    QPointer<w_hxjs> &calculator = theCalculator();
    if (!calculator)
        calculator = new w_hxjs(owner);
    return calculator;
}

w_hxjs *w_hxjs::loaded()
{
    return theCalculator();
}

w_hxjs::w_hxjs(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_hxjs"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildDesign();
    load_formula_window_position();
}

void w_hxjs::buildDesign()
{
    setWindowTitle(QStringLiteral("公式计算"));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    auto *grid = new QGridLayout;
    // Builds one caption and edit pair at grid columns column*2 and column*2+1. For example, FS at
    // row 2, column 3 puts its label in grid column 6 and its box in column 7.
    auto box = [&](const char *name, const QString &label, int row, int column, bool result) {
        auto *caption = new QLabel(label, this);
        caption->setFont(font);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setFont(font);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Text, Qt::blue);
        edit->setPalette(pal);
        // Results are the program's: the operator cannot type into them.
        edit->setEnabled(!result);
        grid->addWidget(caption, row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    t_ema = box("t_ema", QStringLiteral("Ema"), 0, 0, false);
    t_ama = box("t_ama", QStringLiteral("Ama"), 0, 1, false);
    t_ea = box("t_ea", QStringLiteral("E/A"), 0, 2, true);
    t_sv = box("t_sv", QStringLiteral("SV"), 1, 0, false);
    t_hr = box("t_hr", QStringLiteral("HR"), 1, 1, false);
    t_co = box("t_co", QStringLiteral("CO"), 1, 2, true);
    t_ld = box("t_ld", QStringLiteral("LVIDd"), 2, 0, false);
    t_ls = box("t_ls", QStringLiteral("LVIDs"), 2, 1, false);
    t_ef = box("t_ef", QStringLiteral("EF"), 2, 2, true);
    t_fs = box("t_fs", QStringLiteral("FS"), 2, 3, true);

    auto *hint = new QLabel(QStringLiteral("提示：不输入的项目不进行计算，也不会写入报告。"), this);
    cmd_js = new QPushButton(QStringLiteral("计算"), this);
    cmd_js->setObjectName(QStringLiteral("cmd_js"));
    cmd_wirte = new QPushButton(QStringLiteral("写入报告"), this);
    cmd_wirte->setObjectName(QStringLiteral("cmd_wirte"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(cmd_js);
    buttons->addWidget(cmd_wirte);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // The window takes the layout's size hint and cannot be resized.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmd_js, &QPushButton::clicked, this, &w_hxjs::cmd_js_Click);
    connect(cmd_wirte, &QPushButton::clicked, this, &w_hxjs::cmd_wirte_Click);
}

// The inputs go to calculateCardiac as typed text. How blank or non-numeric text is handled is
// decided there, and the returned lines are what a write puts into the report.
QString w_hxjs::calculate_cardiac_indices()
{
    CardiacInputs in;
    in.ema = t_ema->text();
    in.ama = t_ama->text();
    in.sv = t_sv->text();
    in.hr = t_hr->text();
    in.ld = t_ld->text();
    in.ls = t_ls->text();
    const CardiacResults r = calculateCardiac(in);
    // The result boxes are overwritten on every calculation, including with empty text.
    t_ea->setText(r.ea);
    t_co->setText(r.co);
    t_ef->setText(r.ef);
    t_fs->setText(r.fs);
    return r.lines();
}

void w_hxjs::cmd_js_Click()
{
    calculate_cardiac_indices();
}

void w_hxjs::cmd_wirte_Click()
{
    // Writing recalculates first, so values edited after the last 计算 are the ones written.
    const QString lines = calculate_cardiac_indices();
    const AppState &s = appState();
    w_rpt *report = activeReport();
    // The body index comes from the application state, and the check below keeps it within the
    // report's bodies.
    const int index = s.g_focus_text_index;
    // With no body to write into, the window stays open so the values are not lost.
    if (!report || index < 0 || index >= report->bodyCount())
        return;
    // With no result lines nothing is written, but the window still closes.
    if (!lines.isEmpty())
        report->writeAtBodyStart(index, lines);
    close();
}

void w_hxjs::load_formula_window_position()
{
    // Uses the same section as the store on close, so the window reopens where it was left.
    restoreWindowPlace(this, kSection);
}

void w_hxjs::save_formula_window_position()
{
    storeWindowPlace(this, kSection);
}

void w_hxjs::closeEvent(QCloseEvent *event)
{
    // The place is stored before the base close handling, because WA_DeleteOnClose deletes the
    // window once it is closed.
    save_formula_window_position();
    QWidget::closeEvent(event);
}
