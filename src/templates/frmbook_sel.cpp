/*
 * Holds one selector window per run, created on demand by instance() beside the template pane.
 * Template entries clicked while the pane's 选择器 option is on are composed into the two c_text
 * boxes, findings in box 0 and description in box 1. to_rptform, run by its button or the Esc hot
 * key, joins them with the optional headings txt_sj and txt_ms into the report body clicked last.
 * Closing saves the options and, through WA_DeleteOnClose, deletes the window; the QPointer then
 * turns null, so the next instance() builds and reloads a fresh one.
 */
#include "templates/frmbook_sel.h"

#include "model/appstate.h"
#include "widgets/controls.h"
#include "widgets/stationwindows.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/screenfit.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "templates/composition.h"
#include "templates/formparts.h"
#include "templates/frmbook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The same settings section the template pane uses for its own 选择器 option, under a different key.
const QString kSection = QStringLiteral("选择器");

QPointer<frmbook_sel> &theSelector()
{
    static QPointer<frmbook_sel> selector;
    return selector;
}

} // namespace

frmbook_sel *frmbook_sel::instance()
{
    QPointer<frmbook_sel> &selector = theSelector();
    if (!selector) {
        // Owned by the main window, which holds the docked template pane.
        QWidget *owner = frmBook::instance()->window();
        // When the pane is not docked, window() is the pane itself, and the selector is then made
        // without an owner instead of as the pane's child.
        selector = new frmbook_sel(owner == frmBook::instance() ? nullptr : owner);
    }
    return selector;
}

frmbook_sel *frmbook_sel::loaded()
{
    return theSelector();
}

bool frmbook_sel::escapeHotKey()
{
    frmbook_sel *selector = instance();
    // A selector created by the instance() call just above is not shown yet, so this press sends
    // nothing.
    if (!selector->isVisible())
        return false;
    selector->to_rptform();
    return true;
}

frmbook_sel::frmbook_sel(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmbook_sel"));
    // Deletion on close makes the QPointer null, so each close ends this instance after closeEvent
    // has saved the options.
    setAttribute(Qt::WA_DeleteOnClose);
    buildDesign();
    Form_Load();
}

void frmbook_sel::buildDesign()
{
    setWindowTitle(QStringLiteral("模板选取器"));
    setFixedSize(twipsToPx(9690), twipsToPx(7275));
    setBackground(this, vbColor(0xF8ECD3));

    QFont heading(QStringLiteral("宋体"));
    heading.setPointSizeF(10.5);

    ck_sj = named(new QCheckBox(this), "ck_sj");
    placeTwips(ck_sj, 225, 45, 285, 330);
    // The heading texts are editable; these defaults stay when the settings hold none.
    txt_sj = named(new QLineEdit(QStringLiteral("所见："), this), "txt_sj");
    placeTwips(txt_sj, 630, 45, 1770, 300);
    ck_ms = named(new QCheckBox(this), "ck_ms");
    placeTwips(ck_ms, 225, 5085, 285, 330);
    txt_ms = named(new QLineEdit(QStringLiteral("描述："), this), "txt_ms");
    placeTwips(txt_ms, 630, 5085, 1770, 300);
    for (QLineEdit *box : {txt_sj, txt_ms}) {
        box->setAlignment(Qt::AlignCenter);
        box->setFont(heading);
        setBackground(box, vbColor(0xF8ECD3), {QPalette::Base});
    }
    ck_close = named(new QCheckBox(QStringLiteral("发送后关闭本窗口"), this), "ck_close");
    placeTwips(ck_close, 5535, 5085, 1770, 330);
    cmd_to = named(new QPushButton(QStringLiteral("(ESC)发送到报告单"), this), "cmd_to");
    placeTwips(cmd_to, 7515, 4995, 1860, 420);
    cmd_to->setFont(heading);
    setBackground(cmd_to, vbColor(0x00C000), {QPalette::Button});
    QPalette text = cmd_to->palette();
    text.setColor(QPalette::ButtonText, vbColor(0xC00000));
    cmd_to->setPalette(text);

    // Box 0, for findings, spans 405 to 4965 twips, above the description heading row at 5085; box
    // 1 starts at 5490, just below that row.
    const int tops[2] = {405, 5490};
    const int heights[2] = {4560, 1635};
    for (int i = 0; i < 2; ++i) {
        auto *box = new RichTextBox(this);
        box->setObjectName(QStringLiteral("c_text"));
        box->setProperty("index", i);
        placeTwips(box, 135, tops[i], 9285, heights[i]);
        c_text.append(box);
    }
    connect(cmd_to, &QPushButton::clicked, this, &frmbook_sel::to_rptform);
}

void frmbook_sel::Form_Load()
{
    // Beside the template pane, to its left (to its right where the left has no room), whole
    // on the screen.
    screenfit::placeBeside(this, frmBook::instance());

    const QString file = setIniPath();
    ck_close->setChecked(optionOn(kSection, QStringLiteral("close")));
    ck_sj->setChecked(optionOn(kSection, QStringLiteral("sj")));
    ck_ms->setChecked(optionOn(kSection, QStringLiteral("ms")));
    const QString sj = ini_read(kSection, QStringLiteral("txtsj"), file);
    // "-1" is treated as no stored heading, so the default text stays.
    if (sj != QLatin1String("-1"))
        txt_sj->setText(sj);
    const QString ms = ini_read(kSection, QStringLiteral("txtms"), file);
    if (ms != QLatin1String("-1"))
        txt_ms->setText(ms);
}

void frmbook_sel::save_options()
{
    const QString file = setIniPath();
    ini_write(kSection, QStringLiteral("close"), checkValue(ck_close), file);
    ini_write(kSection, QStringLiteral("sj"), checkValue(ck_sj), file);
    ini_write(kSection, QStringLiteral("ms"), checkValue(ck_ms), file);
    // The heading texts are stored even when their check boxes are off, so they are kept for the
    // next run.
    ini_write(kSection, QStringLiteral("txtsj"), txt_sj->text(), file);
    ini_write(kSection, QStringLiteral("txtms"), txt_ms->text(), file);
}

void frmbook_sel::to_rptform()
{
    const AppState &s = appState();
    w_rpt *report = activeReport();
    const int index = s.g_focus_text_index;
    // Nothing is sent without an active report or with a focus index outside its bodies; the
    // window may still close.
    if (report && index >= 0 && index < report->bodyCount()) {
        std::optional<QString> sj, ms;
        // An unchecked heading stays an empty optional, so composeSelectorSend gets no heading for
        // that part rather than an empty one.
        if (ck_sj->isChecked())
            sj = txt_sj->text();
        if (ck_ms->isChecked())
            ms = txt_ms->text();
        report->setBodyText(index, composeSelectorSend(report->examination().bodyText(index), sj,
                                                       c_text[0]->Text(), ms, c_text[1]->Text()));
    }
    if (ck_close->isChecked())
        close();
}

void frmbook_sel::closeEvent(QCloseEvent *event)
{
    // Saved before the base handler, while the controls still exist.
    save_options();
    QWidget::closeEvent(event);
}
