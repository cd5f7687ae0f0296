/*
 * Builds the per-column search form. s_showfields makes one check box and text box per column of
 * the configured table, leaving out the excluded names, and fills the optional sort combo.
 * Focusing a box shows either its phrase list or, for a date column, the date frame, whose OK
 * stores a day range on the box as properties. currentSearch gathers each row into a
 * fieldquery::Search, and 查找 turns it into SQL through fieldquery::buildSql and emits
 * searchRequested, or shows the problem. c_field, t_field and m_kinds are parallel lists indexed
 * by row; m_current points into t_field and is cleared whenever the rows are rebuilt.
 */
#include "cases/fieldquerypanel.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Pixels of the design rows: check box 19 high at 0, 6; text box 23 high at 99, 6 less 4;
// each further row 24 lower.
constexpr int kRowPitch = 24;
constexpr int kCheckTop = 6;
constexpr int kCheckWidth = 97, kCheckHeight = 19;
constexpr int kBoxLeft = 99, kBoxWidth = 115, kBoxHeight = 23;
// The designed size of the date frame; buildDateFrame widens it when its combos need more room,
// but the height stays 82.
constexpr int kFrameWidth = 151, kFrameHeight = 82;
constexpr int kListWidth = 121;

// Property names under which setDateRange stores a row's range on its text box; currentSearch
// reads them back, and clearing sets an empty QVariant so toDate gives an invalid date.
const char *const kFirstProp = "rangeFirst";
const char *const kLastProp = "rangeLast";

const QColor kFocusColor(0x00, 0xFF, 0xFF);   // &HFFFF00

// Writes a date without leading zeros: 8 March 2015 becomes 2015-3-8.
QString dayText(const QDate &d)
{
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

// Colours the box through the palette's Base role, the background of a line edit's text area.
void setBoxColor(QLineEdit *box, const QColor &c)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, c);
    box->setPalette(p);
}

// Fills the combo with every whole number from from to to, both included; an editable combo also
// takes typed text.
QComboBox *numberCombo(QWidget *parent, const char *name, int from, int to, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int i = from; i <= to; ++i)
        c->addItem(QString::number(i));
    c->setEditable(editable);
    return c;
}

// Shows value in a combo; a list-only combo without it keeps what it showed.
void showNumber(QComboBox *c, int value)
{
    const int i = c->findText(QString::number(value));
    if (i >= 0)
        c->setCurrentIndex(i);
    else if (c->isEditable())
        c->setEditText(QString::number(value));
}

// Any combo text that is no integer, or a day that does not exist such as 31 February, gives
// nullopt.
std::optional<QDate> comboDate(const QComboBox *y, const QComboBox *m, const QComboBox *d)
{
    bool oky = false, okm = false, okd = false;
    const int year = y->currentText().trimmed().toInt(&oky);
    const int month = m->currentText().trimmed().toInt(&okm);
    const int day = d->currentText().trimmed().toInt(&okd);
    const QDate date(year, month, day);
    if (!oky || !okm || !okd || !date.isValid())
        return std::nullopt;
    return date;
}
} // namespace

// The order matters: buildDateFrame puts the frame inside pic_dsgn, so buildRowArea must run
// before it, and it reads m_config.firstYear, so m_config is set first.
FieldQueryPanel::FieldQueryPanel(const Config &config, QWidget *parent)
    : QWidget(parent), m_config(config)
{
    setObjectName(QStringLiteral("FieldQueryPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    buildOptions(outer);
    buildRowArea(outer);
    buildDateFrame();
    buildButtons(outer);
}

// 或, 与 and 模糊查询 above the rows.
void FieldQueryPanel::buildOptions(QBoxLayout *outer)
{
    QFont optionFont(QStringLiteral("宋体"));
    optionFont.setPointSizeF(9);
    optionFont.setBold(true);
    QPalette green = palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));

    auto *options = new QHBoxLayout;
    op_or = new QRadioButton(QStringLiteral("或"), this);
    op_or->setObjectName(QStringLiteral("op_or"));
    op_and = new QRadioButton(QStringLiteral("与"), this);
    op_and->setObjectName(QStringLiteral("op_and"));
    ck_mohu = new QCheckBox(QStringLiteral("模糊查询"), this);
    ck_mohu->setObjectName(QStringLiteral("ck_mohu"));
    // All three share the bold green font; only the two radio buttons are italic.
    for (QWidget *w : {static_cast<QWidget *>(op_or), static_cast<QWidget *>(op_and), static_cast<QWidget *>(ck_mohu)}) {
        QFont f = optionFont;
        f.setItalic(w != ck_mohu);
        w->setFont(f);
        w->setPalette(green);
        options->addWidget(w);
    }
    options->addStretch();
    // 或 starts checked, so a fresh form joins its conditions with or.
    op_or->setChecked(true);
    outer->addLayout(options);
}

// The scrolled area of the rows, with the phrase list the rows pop up.
void FieldQueryPanel::buildRowArea(QBoxLayout *outer)
{
    pic_box = new QScrollArea(this);
    pic_box->setObjectName(QStringLiteral("pic_box"));
    pic_box->setWidgetResizable(false);
    // The rows fill the width: the vertical bar always takes its room, no horizontal one.
    pic_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pic_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Both the viewport and the row widget are filtered: a press on empty space in either closes
    // the pop-ups, and a viewport resize lays the rows out again.
    pic_box->viewport()->installEventFilter(this);
    pic_dsgn = new QWidget;
    pic_dsgn->setObjectName(QStringLiteral("pic_dsgn"));
    pic_dsgn->installEventFilter(this);
    pic_box->setWidget(pic_dsgn);
    outer->addWidget(pic_box, 1);
    // Scrolling closes the pop-ups, as a click beside them does.
    connect(pic_box->verticalScrollBar(), &QScrollBar::valueChanged, this, &FieldQueryPanel::hidePopups);
    connect(pic_box->horizontalScrollBar(), &QScrollBar::valueChanged, this, &FieldQueryPanel::hidePopups);

    // The phrase list is a child of pic_dsgn, so it scrolls with the rows and boxFocused places it
    // in row coordinates.
    ls_list = new QListWidget(pic_dsgn);
    ls_list->setObjectName(QStringLiteral("ls_list"));
    {
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(10.5);
        ls_list->setFont(f);
    }
    ls_list->hide();
    // A double click copies the chosen phrase into the focused box.
    connect(ls_list, &QListWidget::itemDoubleClicked, this, [this] { ls_list_DblClick(); });
}

// The date frame a date row pops up: from and to, each as year, month and day.
void FieldQueryPanel::buildDateFrame()
{
    fmrq = new QGroupBox(QStringLiteral("选择日期"), pic_dsgn);
    fmrq->setObjectName(QStringLiteral("fmrq"));
    fmrq->setAutoFillBackground(true);
    {
        QPalette p = fmrq->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0xFF, 0xFF));   // &H00FFFF80&
        fmrq->setPalette(p);
    }
    fmrq->resize(kFrameWidth, kFrameHeight);
    Command2 = new QPushButton(QStringLiteral("OK"), fmrq);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(105, 0, 40, 19);
    QFont labelFont(QStringLiteral("宋体"));
    labelFont.setPointSizeF(9);
    labelFont.setBold(true);
    auto *label6 = new QLabel(QStringLiteral("起"), fmrq);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setFont(labelFont);
    label6->setGeometry(3, 27, 15, 18);
    auto *label7 = new QLabel(QStringLiteral("止"), fmrq);
    label7->setObjectName(QStringLiteral("Label7"));
    label7->setFont(labelFont);
    label7->setGeometry(3, 54, 15, 18);
    // The year combos run from the configured first year to the current one; being editable, they
    // also take a year typed outside that span.
    const int lastYear = QDate::currentDate().year();
    Combo1 = numberCombo(fmrq, "Combo1", m_config.firstYear, lastYear, true);
    Combo2 = numberCombo(fmrq, "Combo2", 1, 12, false);
    Combo3 = numberCombo(fmrq, "Combo3", 1, 31, false);
    Combo4 = numberCombo(fmrq, "Combo4", m_config.firstYear, lastYear, true);
    Combo5 = numberCombo(fmrq, "Combo5", 1, 12, false);
    Combo6 = numberCombo(fmrq, "Combo6", 1, 31, false);
    // The designed widths leave no room for four digits beside the drop-down arrow: each
    // combo takes at least what its numbers need, and the frame widens with them.
    const int designed[3] = {51, 37, 36};
    QComboBox *rows[2][3] = {{Combo1, Combo2, Combo3}, {Combo4, Combo5, Combo6}};
    int right = 0;
    for (int r = 0; r < 2; ++r) {
        int x = 18;
        for (int i = 0; i < 3; ++i) {
            QComboBox *c = rows[r][i];
            const int w = qMax(designed[i], c->sizeHint().width());
            // The from row sits at y 24 and the to row at y 51; x starts at 18, right of the 起 and
            // 止 labels, with 2 pixels between combos.
            c->setGeometry(x, r == 0 ? 24 : 51, w, 22);
            x += w + 2;
        }
        right = qMax(right, x);
    }
    // right is where the wider row ends; the frame takes right + 2 when that exceeds 151, and OK
    // then moves to stay 6 pixels from the new right edge.
    fmrq->resize(qMax(kFrameWidth, right + 2), kFrameHeight);
    Command2->move(fmrq->width() - Command2->width() - 6, 0);
    fmrq->hide();
    // The frame closes only when its choice was taken; after a bad range it stays open behind the
    // message.
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (takeDateFrame())
            fmrq->hide();
    });
}

// 清空 and 查找 below the rows (a window adds its own beside them).
void FieldQueryPanel::buildButtons(QBoxLayout *outer)
{
    m_buttons = new QHBoxLayout;
    exbt_clear = new QPushButton(QStringLiteral("清空"), this);
    exbt_clear->setObjectName(QStringLiteral("exbt_clear"));
    exbt_find = new QPushButton(QStringLiteral("查找"), this);
    exbt_find->setObjectName(QStringLiteral("exbt_find"));
    m_buttons->addWidget(exbt_clear);
    m_buttons->addWidget(exbt_find);
    outer->addLayout(m_buttons);
    connect(exbt_clear, &QPushButton::clicked, this, &FieldQueryPanel::exbt_clear_Click);
    connect(exbt_find, &QPushButton::clicked, this, &FieldQueryPanel::exbt_find_Click);
}

// The button is reparented to the panel and placed after 清空 and 查找 in the button row.
void FieldQueryPanel::addButton(QPushButton *button)
{
    button->setParent(this);
    m_buttons->addWidget(button);
    button->show();
}

// ---- Rows ----------------------------------------------------------------------------------------

void FieldQueryPanel::s_showfields()
{
    // Everything is torn down before rebuilding; m_current is cleared because it would otherwise
    // point at a deleted box.
    hidePopups();
    m_current = nullptr;
    qDeleteAll(c_field);
    qDeleteAll(t_field);
    c_field.clear();
    t_field.clear();
    m_kinds.clear();
    // The sort combo's signals are blocked while it is rebuilt, so its listeners see no index
    // changes from the clearing and filling.
    if (m_config.sortCombo) {
        const QSignalBlocker block(m_config.sortCombo);
        m_config.sortCombo->clear();
    }
    // The configured connection is used when valid, otherwise the application's default
    // connection.
    const QSqlDatabase db = m_config.connection.isValid() ? m_config.connection : g_db_connection();
    // Case-insensitive membership of a column name in a name list.
    const auto excluded = [this](const QString &name, const QStringList &list) {
        for (const QString &e : list)
            if (e.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const FieldInfo &f : db_table_columns(m_config.table, db)) {
        const bool hasRow = !excluded(f.name, m_config.excluded);
        if (hasRow)
            addRow(f);
        // A column enters the sort combo unless it is in sortNever, when it has a row or is named
        // in sortAlso; an excluded column named in sortAlso is thus sortable without a row.
        if (m_config.sortCombo && !excluded(f.name, m_config.sortNever)
            && (hasRow || excluded(f.name, m_config.sortAlso))) {
            const QSignalBlocker block(m_config.sortCombo);
            m_config.sortCombo->addItem(f.name);
        }
    }
    if (m_config.sortCombo) {
        const QSignalBlocker block(m_config.sortCombo);
        // No sort column is chosen after the rebuild.
        m_config.sortCombo->setCurrentIndex(-1);
    }
    layoutRows();
    // The rows are made after every other control of the window: Tab reads them in their place.
    setReadingTabOrder(window());
}

void FieldQueryPanel::addRow(const FieldInfo &column)
{
    // The new row's index is the current count, so row i sits at y 6 + 24·i and its box 4 pixels
    // higher; the index is also kept in the "index" property.
    const int i = int(c_field.size());
    auto *check = new QCheckBox(column.name, pic_dsgn);
    check->setObjectName(QStringLiteral("c_field"));
    check->setProperty("index", i);
    QFont cf(QStringLiteral("宋体"));
    cf.setPointSizeF(10.5);
    check->setFont(cf);
    check->setGeometry(0, kCheckTop + kRowPitch * i, kCheckWidth, kCheckHeight);
    check->setToolTip(column.name);
    auto *box = new QLineEdit(pic_dsgn);
    box->setObjectName(QStringLiteral("t_field"));
    box->setProperty("index", i);
    QFont tf(QStringLiteral("宋体"));
    tf.setPointSizeF(12);
    box->setFont(tf);
    box->setGeometry(kBoxLeft, kCheckTop + kRowPitch * i - 4, kBoxWidth, kBoxHeight);
    setBoxColor(box, Qt::white);
    box->installEventFilter(this);
    check->show();
    box->show();
    c_field.append(check);
    t_field.append(box);
    // m_kinds grows together with c_field and t_field, keeping the three lists the same length.
    m_kinds.append(fieldquery::queryKind(column));

    // A click on the check box goes on in its row's box.
    connect(check, &QCheckBox::clicked, box, [box] { box->setFocus(Qt::OtherFocusReason); });
    // Return moves the focus to the next row's box, whose FocusIn then opens that row's pop-up;
    // the last row's box keeps the focus.
    connect(box, &QLineEdit::returnPressed, this, [this, i] {
        if (i + 1 < t_field.size())
            t_field[i + 1]->setFocus(Qt::TabFocusReason);
    });
}

void FieldQueryPanel::layoutRows()
{
    const int rows = int(c_field.size());
    // The row widget is at least the viewport's size and tall enough for every row plus 4 pixels:
    // 10 rows need 6 + 240 + 4 = 250.
    const int height = qMax(kCheckTop + kRowPitch * rows + 4, pic_box->viewport()->height());
    const int width = qMax(kBoxLeft + 40, pic_box->viewport()->width());
    pic_dsgn->resize(width, height);
    for (QLineEdit *box : std::as_const(t_field))
        box->resize(width - kBoxLeft - 3, box->height());
    // Raised so the pop-ups stay above rows created after them.
    ls_list->raise();
    fmrq->raise();
}

void FieldQueryPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

// Finds a row by its check box text, matched exactly and case-sensitively; -1 when no row has it.
int FieldQueryPanel::rowOf(const QString &column) const
{
    for (int i = 0; i < c_field.size(); ++i)
        if (c_field[i]->text() == column)
            return i;
    return -1;
}

// ---- Focus, pick list, date frame ------------------------------------------------------------

bool FieldQueryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // FocusIn highlights the box and opens its pop-up; FocusOut only restores white and leaves any
    // pop-up as it is.
    if (auto *box = qobject_cast<QLineEdit *>(watched)) {
        const int i = t_field.indexOf(box);
        if (i >= 0 && event->type() == QEvent::FocusIn)
            boxFocused(i);
        else if (i >= 0 && event->type() == QEvent::FocusOut)
            setBoxColor(box, Qt::white);
    } else if ((watched == pic_dsgn || watched == pic_box->viewport()) && event->type() == QEvent::MouseButtonPress) {
        hidePopups();
    } else if (watched == pic_box->viewport() && event->type() == QEvent::Resize) {
        layoutRows();
    }
    // No event is consumed here: each one goes on to its widget.
    return QWidget::eventFilter(watched, event);
}

void FieldQueryPanel::hidePopups()
{
    ls_list->clear();
    ls_list->hide();
    fmrq->hide();
}

void FieldQueryPanel::boxFocused(int row)
{
    QLineEdit *box = t_field[row];
    setBoxColor(box, kFocusColor);
    hidePopups();
    m_current = box;
    // A date row opens the date frame instead of a phrase list.
    if (m_kinds[row] == FieldKind::Date) {
        showDateFrame(box);
        return;
    }
    s_loadfieldlist(c_field[row]->text());
    // With no phrase file, or an empty one, no list is shown.
    if (ls_list->count() == 0)
        return;
    const int h = ls_list->height();
    const int below = box->y() + box->height() + 1;
    // The list opens below the box when the room from the box's top to the bottom of pic_dsgn is
    // at least its height, else above: a 100-high list for a box at y 150 in a 230-high area has
    // 80, so it opens at y 49.
    ls_list->setGeometry(box->x(), pic_dsgn->height() - box->y() >= h ? below : box->y() - h - 1, kListWidth, h);
    ls_list->show();
    ls_list->raise();
}

void FieldQueryPanel::s_loadfieldlist(const QString &column)
{
    ls_list->clear();
    // The phrase file is named after the column with .flt appended, under
    // set_info/bg_info/field_list/, and is read as GBK lines.
    const QString file = appPath(QStringLiteral("set_info/bg_info/field_list/") + column + QStringLiteral(".flt"));
    if (!QFileInfo(file).isFile())
        return;
    ls_list->addItems(readGbkLines(file));
    // Nine items or fewer give a list 100 pixels high; more give 200.
    ls_list->resize(kListWidth, ls_list->count() <= 9 ? 100 : 200);
}

void FieldQueryPanel::ls_list_DblClick()
{
    QListWidgetItem *item = ls_list->currentItem();
    if (!item || !m_current)
        return;
    m_current->setText(item->text());
    ls_list->hide();
    // The box loses the focus, so that a later click into it shows the list again.
    m_current->clearFocus();
    QCoreApplication::processEvents();
    fmrq->hide();
}

void FieldQueryPanel::showDateFrame(QLineEdit *box)
{
    // The frame opens below the box unless fewer than 82 pixels remain under it; then it ends at
    // the box's top, and qMax keeps it from starting above 0.
    int top = box->y() + box->height() + 1;
    if (pic_dsgn->height() - top < kFrameHeight)
        top = box->y() - kFrameHeight;
    // Kept inside the rows' width, so that its "OK" is never cut off.
    fmrq->move(qBound(0, box->x() - 32, qMax(0, pic_dsgn->width() - fmrq->width())), qMax(0, top));
    // The frame always opens on today.
    const QDate today = QDate::currentDate();
    for (QComboBox *c : {Combo1, Combo4})
        showNumber(c, today.year());
    for (QComboBox *c : {Combo2, Combo5})
        showNumber(c, today.month());
    for (QComboBox *c : {Combo3, Combo6})
        showNumber(c, today.day());
    fmrq->show();
    fmrq->raise();
}

bool FieldQueryPanel::takeDateFrame()
{
    const auto first = comboDate(Combo1, Combo2, Combo3);
    const auto last = comboDate(Combo4, Combo5, Combo6);
    // A day that does not exist, or a range that ends before it starts, is no range.
    if (!first || !last || *last < *first) {
        msgbox(QStringLiteral("请正确选择日期！"), MB_OK, MB_NOICON, QString(), this);
        return false;
    }
    // When m_current is null or no longer one of the rows, the range is dropped, yet the frame
    // still counts as taken.
    const int row = t_field.indexOf(m_current);
    if (row >= 0)
        setDateRange(row, *first, *last);
    QCoreApplication::processEvents();
    return true;
}

void FieldQueryPanel::setDateRange(int row, const QDate &first, const QDate &last)
{
    if (row < 0 || row >= t_field.size())
        return;
    QLineEdit *box = t_field[row];
    box->setText(QStringLiteral("从 ") + dayText(first) + QStringLiteral(" 到 ") + dayText(last));
    box->setProperty(kFirstProp, first);
    box->setProperty(kLastProp, last);
    // The tooltip shows only the last day of the range.
    box->setToolTip(dayText(last));
}

// ---- Search and clear ------------------------------------------------------------------------------

fieldquery::Search FieldQueryPanel::currentSearch() const
{
    fieldquery::Search s;
    s.table = m_config.table;
    s.join = op_and->isChecked() ? fieldquery::Join::And : fieldquery::Join::Or;
    s.fuzzy = ck_mohu->isChecked();
    for (int i = 0; i < c_field.size(); ++i) {
        fieldquery::Row r;
        r.column = c_field[i]->text();
        r.kind = m_kinds[i];
        r.checked = c_field[i]->isChecked();
        r.text = t_field[i]->text();
        // A row never given a range yields invalid dates, so dayRange falls back to the typed
        // text.
        r.first = t_field[i]->property(kFirstProp).toDate();
        r.last = t_field[i]->property(kLastProp).toDate();
        s.rows.append(r);
    }
    return s;
}

fieldquery::Result FieldQueryPanel::buildSql() const
{
    return fieldquery::buildSql(currentSearch());
}

void FieldQueryPanel::exbt_find_Click()
{
    // A choice pending in the date frame is taken first, as its "OK" would.
    if (!fmrq->isHidden()) {
        // A bad pending range stops the search; the frame stays open and its message has been
        // shown.
        if (!takeDateFrame())
            return;
        fmrq->hide();
    }
    const fieldquery::Result r = buildSql();
    if (!r.ok) {
        // Without a problem of the typed value, the configured message is shown instead.
        msgbox(r.problem.isEmpty() ? m_config.message : r.problem, MB_OK, MB_INFORMATION, QString(), this);
        return;
    }
    Q_EMIT searchRequested(r.sql);
}

void FieldQueryPanel::exbt_clear_Click()
{
    // Clearing leaves the 或 or 与 choice and 模糊查询 as they are, and does not hide the pop-ups.
    for (int i = 0; i < c_field.size(); ++i) {
        c_field[i]->setChecked(false);
        t_field[i]->clear();
        t_field[i]->setProperty(kFirstProp, QVariant());
        t_field[i]->setProperty(kLastProp, QVariant());
        t_field[i]->setToolTip(QString());
    }
}
