/*
 * Creates the current-examination panel once, on demand, with a button row. Two buttons change its
 * height in twips, one opens the current report tab and hides the panel, and one saves and starts
 * the next examination through the panel hooks. The height is kept in m_heightTw and saved with
 * the position on close. s_new and initialValue set each field's starting value in the order date,
 * number, default, so each later step overrides an earlier one. takeOutcome reports a save result
 * to the operator.
 */
#include "records/w_fieldwrite.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/controls.h"
#include "widgets/stationwindows.h"
#include "model/numbering.h"
#include "model/zhucolumns.h"
#include "platform/dialogs.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "records/reportside.h"
#include "widgets/shell.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<w_fieldwrite> w_fieldwrite::s_instance;

namespace {

// The settings ini section holding left, top and height, all in twips.
const QString kPositionSection = QStringLiteral("病人信息当前");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, int left, int width)
{
    // All buttons start on row y 504 with height 28; resizeEvent later moves them below the field
    // frame.
    auto *b = button(parent, name, text, QRect(left, 504, width, 28));
    b->setFont(songti(10.5));
    // The selector names this button alone, so the colour does not reach other widgets.
    b->setStyleSheet(QStringLiteral("QPushButton#%1 { background-color: rgb(192,255,192); }").arg(b->objectName()));
    return b;
}

} // namespace

w_fieldwrite *w_fieldwrite::instance()
{
    if (!s_instance)
        s_instance = new w_fieldwrite();
    return s_instance;
}

w_fieldwrite *w_fieldwrite::loaded()
{
    return s_instance;
}

w_fieldwrite::w_fieldwrite()
    : PatientPanel(true, MainShell::existing() ? MainShell::existing()->shellWidget() : nullptr)
{
    setObjectName(QStringLiteral("w_fieldwrite"));
    setWindowTitle(QStringLiteral("病人信息---当前"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setupDesign();

    cmdsizeu = makeButton(this, "cmdsizeu", QStringLiteral("↑"), 12, 28);
    cmdsized = makeButton(this, "cmdsized", QStringLiteral("↓"), 45, 28);
    cmd_bg = makeButton(this, "cmd_bg", QStringLiteral("写报告"), 123, 97);
    cmd_next = makeButton(this, "cmd_next", QStringLiteral("录入下一个"), 237, 97);
    cmd_bg->setStyleSheet(cmd_bg->styleSheet()
                          + QStringLiteral(" QPushButton#cmd_bg { color: rgb(0,128,0); }"));
    cmd_next->setToolTip(QStringLiteral("保存信息并新建"));

    connect(cmdsizeu, &QPushButton::clicked, this, [this] {
        // The panel shrinks only while the height is at least 6550 twips. Starting from 8130 in
        // steps of 80, the last shrink lands on 6530, which is 435 pixels.
        if (m_heightTw >= 6550)
            setHeightTwips(m_heightTw - 80);
    });
    // Growing has no upper limit here.
    connect(cmdsized, &QPushButton::clicked, this, [this] { setHeightTwips(m_heightTw + 80); });
    connect(cmd_bg, &QPushButton::clicked, this, [this] {
        if (panelHooks().showCurrentReport)
            panelHooks().showCurrentReport();
        close();
    });
    connect(cmd_next, &QPushButton::clicked, this, [this] {
        if (panelHooks().saveShown)
            panelHooks().saveShown();
        if (panelHooks().newExam)
            panelHooks().newExam();
        // Focus returns to the first field, ready for the next entry.
        t_field[0]->setFocus();
    });

    // A fixed border: the operator sizes the panel with its buttons only.
    move(806, 90);
    setFixedWidth(355);
    // 8130 twips gives 542 pixels (twips / 15).
    setHeightTwips(8130);

    // Load: place, columns, fields with their first values.
    load_panel_position();
    // A stored height replaces the 8130 default only when iniBoundedNumber accepts it within
    // kScreenTwips.
    if (const auto height = iniBoundedNumber(kPositionSection, QStringLiteral("height"), setIniPath(), bounds::kScreenTwips))
        setHeightTwips(int(*height));
    // The columns alone: the build reads no row, however large the archive.
    db_query_columns(QStringLiteral("zhu"));
    s_showfields();
    ExamDocument &cur = currentDocument();
    cur.setPrecaptureImported(false);
    cur.setFlags(QStringLiteral("否"), QStringLiteral("否"));
}

void w_fieldwrite::setHeightTwips(int twips)
{
    m_heightTw = twips;
    // Negative twips give a height of 0. Pixels are rounded, so 8050 twips gives 537.
    setFixedHeight(qMax(0, qRound(twips / 15.0)));
}

FieldInfo w_fieldwrite::columnOf(const QString &caption) const
{
    for (const FieldInfo &f : fieldColumns()) {
        if (f.name == caption)
            return f;
    }
    // A caption that is not among the columns gets kind Other, so it receives no date value and is
    // not treated as a date field.
    return FieldInfo{caption, QString(), FieldKind::Other};
}

void w_fieldwrite::initialValue(int i, const FieldInfo &column)
{
    const QDate today = QDate::currentDate();
    // Each step may overwrite the one before: a date column first gets today, then a number if
    // showNumber gives one, then a default if one is set.
    if (column.kind == FieldKind::Date)
        setFieldText(i, records::dayText(today));
    const QString number = records::showNumber(column.name, today);
    if (!number.isNull())
        setFieldText(i, number);
    const QString def = records::defaultValue(column.name);
    if (!def.isNull())
        setFieldText(i, def);
}

void w_fieldwrite::s_new()
{
    AppState &st = appState();
    ExamDocument &cur = currentDocument();
    cur.setPrecaptureImported(false);
    st.g_fields_loading = true;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < fieldCount(); ++i) {
        const QString c = fieldCaption(i);
        // Each field is emptied first, so a field with no date, number or default ends up empty.
        setFieldText(i, QString());
        if (columnOf(c).kind == FieldKind::Date)
            setFieldText(i, c == zhu::kSaveDate ? records::dayTimeText(now) : records::dayText(now.date()));
        const QString number = records::showNumber(c, now.date());
        if (!number.isNull()) {
            setFieldText(i, number);
            // The pre-capture import is offered only for a field that received a number, right
            // after the number is set.
            s_importyc(i);
        }
        const QString def = records::defaultValue(c);
        if (!def.isNull())
            setFieldText(i, def);
    }
    st.g_fields_loading = false;
    cur.setFlags(QStringLiteral("否"), QStringLiteral("否"));
}

void w_fieldwrite::s_importyc(int i)
{
    if (panelHooks().newExamPrecaptureImport)
        panelHooks().newExamPrecaptureImport(fieldCaption(i), fieldText(i));
}

bool w_fieldwrite::takeOutcome(const records::SaveOutcome &out)
{
    // A failure with an empty error text returns false without a message.
    if (!out.ok) {
        if (!out.error.isEmpty())
            msgbox(QStringLiteral("病人信息没有保存到数据库：\n") + out.error, MB_OK, MB_EXCLAMATION,
                   QStringLiteral("注意:"));
        return false;
    }
    // Refused items are reported, but the save still counts as done.
    if (!out.refused.isEmpty())
        msgbox(QStringLiteral("以下内容没有保存到数据库：\n") + out.refused.join(QLatin1Char('\n')), MB_OK,
               MB_EXCLAMATION, QStringLiteral("注意:"));
    // Only an inserted row marks the current record written; an update leaves the flag as it was.
    if (out.inserted)
        currentDocument().setRecordWritten(true);
    return true;
}

void w_fieldwrite::save_panel_position()
{
    const QString file = setIniPath();
    // Pixels are stored as twips (times 15). A minimized window's position is not stored, so the
    // last normal place is kept; the height is always stored.
    if (!isMinimized()) {
        ini_write(kPositionSection, QStringLiteral("left"), QString::number(x() * 15), file);
        ini_write(kPositionSection, QStringLiteral("top"), QString::number(y() * 15), file);
    }
    ini_write(kPositionSection, QStringLiteral("height"), QString::number(m_heightTw), file);
}

void w_fieldwrite::resizeEvent(QResizeEvent *event)
{
    PatientPanel::resizeEvent(event);
    // A height changed from outside (the window system) replaces the kept twips.
    if (qRound(m_heightTw / 15.0) != height())
        m_heightTw = height() * 15;
    // cmd_next is null before the constructor has made the buttons; 28, the buttons' height, is
    // used then.
    layoutPanel(true, cmd_next ? cmd_next->height() : 28);
    if (!cmd_next)
        return;
    // The button row sits 10 pixels below the field frame.
    const int top = pic_box->y() + pic_box->height() + 10;
    for (QPushButton *b : {cmd_next, cmdsized, cmdsizeu, cmd_bg})
        b->move(b->x(), top);
}

void w_fieldwrite::closeEvent(QCloseEvent *event)
{
    // The position is saved before the base close, which only hides the window.
    save_panel_position();
    PatientPanel::closeEvent(event);
}

void w_fieldwrite::enterOnLast()
{
    // Enter on the last field moves the focus to 录入下一个.
    cmd_next->setFocus();
}

void w_fieldwrite::captionDoubleClicked(int i)
{
    const QString c = fieldCaption(i);
    // Date fields open no settings dialog.
    if (columnOf(c).kind == FieldKind::Date)
        return;
    AppState &st = appState();
    // exbt_ok_Click later reads g_fieldlist_index and g_fieldlist_target, so both are set before
    // the hook opens the dialog.
    st.g_fieldlist_mode = QStringLiteral("text");
    st.g_fieldlist_index = i;
    stationWindows().g_fieldlist_target = t_field[i]->lineEdit();
    if (panelHooks().openFieldSettings)
        panelHooks().openFieldSettings(c, appPath(QStringLiteral("set_info/bg_info/field_list/") + c + QStringLiteral(".flt")));
}
