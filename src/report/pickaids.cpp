#include "report/pickaids.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "records/phraselist.h"
#include "report/aidlook.h"
#include "report/aidrules.h"
#include "report/editor.h"
#include "report/w_rpt.h"
#include "widgets/controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

namespace {

bool isDateColumn(const QString &column)
{
    for (const FieldInfo &f : db_table_columns(QStringLiteral("zhu"), g_db_connection()))
        if (f.name == column)
            return f.kind == FieldKind::Date;
    return false;
}

// A whole number typed or chosen in a combo, or 0.
int comboNumber(const QComboBox *box)
{
    bool ok = false;
    const int n = box->currentText().trimmed().toInt(&ok);
    return ok ? n : 0;
}

// A combo of the whole numbers from to to.
QComboBox *numberCombo(QWidget *parent, const char *name, int from, int to)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (int i = from; i <= to; ++i)
        c->addItem(QString::number(i));
    return c;
}

// Both date frames lay out year, month and day boxes and their button on one row.
void placeDateRow(QComboBox *year, QComboBox *month, QComboBox *day, QPushButton *button)
{
    year->setGeometry(6, 20, 64, 22);
    month->setGeometry(74, 20, 48, 22);
    day->setGeometry(126, 20, 48, 22);
    button->setGeometry(180, 20, 50, 22);
}

} // namespace

PickAids::PickAids(w_rpt *report)
    : QObject(report)
    , m_r(report)
{
    buildPickList();
    buildDueDateAid();
    buildDatePicker();
    ls_list->installEventFilter(this);
    ls_list->viewport()->installEventFilter(this);
    m_r->viewport()->installEventFilter(this);
    m_r->pageWidget()->installEventFilter(this);
    m_r->installEventFilter(this);
    connect(Command1, &QAbstractButton::clicked, this, &PickAids::Command1_Click);
    connect(Command2, &QAbstractButton::clicked, this, &PickAids::Command2_Click);
    // An aid lives with its box: it goes when the focus leaves the box for anything but the
    // aid itself (a body, another box or its aid, another window), and when the page changes
    // under it (a still landing in a slot it would cover).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && !belongsToBox(now))
            hide();
    });
    connect(&m_r->examination(), &ExamDocument::slotChanged, this, [this] { hide(); });
    connect(&m_r->examination(), &ExamDocument::slotsChanged, this, [this] { hide(); });
}

bool PickAids::shown() const
{
    return ls_list->isVisible() || fmyj->isVisible() || fmrq->isVisible();
}

bool PickAids::belongsToBox(const QWidget *w) const
{
    if (!w)
        return false;
    if (m_r->editor() && w == m_r->editor()->target())
        return true;
    for (const QWidget *aid : {static_cast<QWidget *>(ls_list), static_cast<QWidget *>(fmyj), static_cast<QWidget *>(fmrq)})
        if (w == aid || aid->isAncestorOf(w))
            return true;
    return false;
}

bool PickAids::escape()
{
    if (!shown())
        return false;
    // Back into the box whose aid it was (which would open its aid again), then the aid goes.
    QLineEdit *box = m_r->editor() ? m_r->editor()->target() : nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (box && focus != box && belongsToBox(focus))
        box->setFocus(Qt::OtherFocusReason);
    hide();
    return true;
}

void PickAids::buildPickList()
{
    ls_list = new QListWidget(m_r->pageWidget());
    ls_list->setObjectName(QStringLiteral("ls_list"));
    ls_list->setFont(aidlook::font());
    ls_list->setToolTip(QStringLiteral("单击选中后，右键可以添加多个内容"));
    setBackground(ls_list, aidlook::back(), {QPalette::Window, QPalette::Base});
    ls_list->setGeometry(0, 0, 200, 156);
    ls_list->hide();
}

// 末次月经: the last period's date, from which 计算 gives the due date.
void PickAids::buildDueDateAid()
{
    fmyj = new QGroupBox(QStringLiteral("末次月经:"), m_r->pageWidget());
    fmyj->setObjectName(QStringLiteral("fmyj"));
    setBackground(fmyj, aidlook::back(), {QPalette::Window, QPalette::Base});
    // The year of the last period: ten years back to two ahead of this one, or typed.
    const int thisYear = QDate::currentDate().year();
    Combo1 = numberCombo(fmyj, "Combo1", thisYear - 10, thisYear + 2);
    Combo1->setEditable(true);
    Combo1->setCompleter(nullptr);
    Combo2 = numberCombo(fmyj, "Combo2", 1, 12);
    Combo3 = numberCombo(fmyj, "Combo3", 1, 31);
    // Nothing is chosen until the operator chooses; the choice is kept for the next use.
    for (QComboBox *c : {Combo1, Combo2, Combo3})
        c->setCurrentIndex(-1);
    Label2 = new QLabel(QStringLiteral("按月份加9或减3，日子+7计算"), fmyj);
    Label2->setObjectName(QStringLiteral("Label2"));
    Command1 = new QPushButton(QStringLiteral("计算"), fmyj);
    Command1->setObjectName(QStringLiteral("Command1"));
    placeDateRow(Combo1, Combo2, Combo3, Command1);
    Label2->setGeometry(6, 46, 180, 18);
    fmyj->resize(240, 70);
    fmyj->hide();
}

// 选择日期: the date picker of date columns, with the time while it is open.
void PickAids::buildDatePicker()
{
    fmrq = new QGroupBox(QStringLiteral("选择日期"), m_r->pageWidget());
    fmrq->setObjectName(QStringLiteral("fmrq"));
    setBackground(fmrq, aidlook::back(), {QPalette::Window, QPalette::Base});
    Combo4 = numberCombo(fmrq, "Combo4", 2010, 2030);
    Combo4->setEditable(true);
    Combo4->setCompleter(nullptr);   // a typed year stays as typed
    Combo5 = numberCombo(fmrq, "Combo5", 1, 12);
    Combo6 = numberCombo(fmrq, "Combo6", 1, 31);
    ck_dateonly = new QCheckBox(QStringLiteral("不含时间"), fmrq);
    ck_dateonly->setObjectName(QStringLiteral("ck_dateonly"));
    ck_dateonly->setChecked(true);
    lb_time = new QLabel(fmrq);
    lb_time->setObjectName(QStringLiteral("lb_time"));
    Command2 = new QPushButton(QStringLiteral("OK"), fmrq);
    Command2->setObjectName(QStringLiteral("Command2"));
    placeDateRow(Combo4, Combo5, Combo6, Command2);
    ck_dateonly->setGeometry(6, 46, 90, 20);
    lb_time->setGeometry(100, 46, 80, 20);
    fmrq->resize(240, 72);
    fmrq->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this,
            [this] { lb_time->setText(QTime::currentTime().toString(QStringLiteral("H:mm:ss"))); });
}

void PickAids::hide(bool clearList)
{
    if (clearList)
        ls_list->clear();
    ls_list->hide();
    fmyj->hide();
    fmrq->hide();
    Timer1->stop();
}

void PickAids::load_phrase_list(const QString &path, const QString &name)
{
    QListWidget *list = ls_list;
    if (QFileInfo::exists(path)) {
        list->clear();
        list->addItems(records::readPhraseLines(path));
    } else if (records::listNameUsable(name) && QFileInfo::exists(records::oldListPath(name))) {
        list->addItems(records::readPhraseLines(records::oldListPath(name)));
    } else {
        return;
    }
    list->resize(list->width(), aidrules::pickListHeight(list->count()));
}

void PickAids::showListAt(QWidget *box)
{
    QListWidget *list = ls_list;
    // The page is taller than the window: the list must land in the part the window shows.
    QRect shown(m_r->pageWidget()->mapFrom(m_r->viewport(), QPoint(0, 0)), m_r->viewport()->size());
    if (m_r->horizontalBar() && m_r->horizontalBar()->isVisible())
        shown.setBottom(shown.bottom() - m_r->horizontalBar()->height());
    list->setGeometry(aidrules::pickListPlaceShown(box->geometry(), list->height(), m_r->pageWidget()->height(),
                                                   shown.top(), shown.bottom()));
    list->raise();
    list->show();
}

void PickAids::danAid(int i)
{
    QLineEdit *box = m_r->boxes().value(i);
    const QString id = box ? ctlTag(box) : QString();
    if (id.isEmpty() || !records::listNameUsable(id))
        return;
    load_phrase_list(records::danListPath(id), QStringLiteral("impossble09g"));
    if (ls_list->count() > 0)
        showListAt(box);
}

void PickAids::fieldAid(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (!box || !m_r->fieldCaptions().value(i))
        return;
    const QString c = m_r->editor()->columnOf(i);
    if (c == QStringLiteral("预产期")) {
        fmyj->move(box->x() + 6, box->y() + box->height() + 1);
        fmyj->show();
        fmyj->raise();
        return;
    }
    if (isDateColumn(c)) {
        fmrq->move(box->x(), box->y() + box->height() + 1);
        fmrq->show();
        fmrq->raise();
        Timer1->start();
        const QDate today = QDate::currentDate();
        Combo4->setEditText(QString::number(today.year()));
        Combo5->setCurrentText(QString::number(today.month()));
        Combo6->setCurrentText(QString::number(today.day()));
        m_r->editor()->hintFrame()->hide();
        return;
    }
    if (!records::listNameUsable(c))
        return;
    load_phrase_list(records::fieldListPath(c), c);
    if (records::isDoctorColumn(c)) {
        // The doctors of the department typed on the page, when it has a list of its own.
        const int j = m_r->editor()->departmentField();
        const QString d = j >= 0 && m_r->fieldBoxes().value(j) ? m_r->fieldBoxes()[j]->text() : QString();
        if (!d.isEmpty() && records::listNameUsable(d))
            load_phrase_list(records::doctorListPath(d), c);
    }
    if (ls_list->count() > 0)
        showListAt(box);
}

bool PickAids::enterList()
{
    QListWidget *list = ls_list;
    if (!list->isVisible())
        return false;
    list->setFocus();
    if (list->count() > 0)
        list->setCurrentRow(0);
    return true;
}

void PickAids::writeTarget(const QString &text)
{
    if (QLineEdit *target = m_r->editor()->target())
        target->setText(text);
}

bool PickAids::fillTarget(const QString &text, QWidget *aid)
{
    QLineEdit *target = m_r->editor()->target();
    if (!target)
        return false;
    QPointer<w_rpt> alive(m_r);
    target->setText(text);
    target->setFocus();
    target->end(false);
    QCoreApplication::processEvents();
    if (!alive)
        return false;
    aid->hide();
    return true;
}

void PickAids::ls_list_DblClick()
{
    if (QListWidgetItem *item = ls_list->currentItem())
        fillTarget(item->text(), ls_list);
}

void PickAids::ls_list_Enter()
{
    QListWidgetItem *item = ls_list->currentItem();
    if (item)
        writeTarget(item->text());
    ls_list->hide();
    const AppState &s = appState();
    if (s.g_focus_kind == QLatin1String("field"))
        m_r->editor()->t_field_KeyPress(s.g_focus_box_index);
    else if (s.g_focus_kind == QLatin1String("dan"))
        m_r->editor()->c_dan_KeyPress(s.g_focus_box_index);
}

void PickAids::ls_list_RightClick()
{
    QListWidgetItem *item = ls_list->currentItem();
    QLineEdit *target = m_r->editor()->target();
    if (!item || !target)
        return;
    // Several entries are collected one after another; the list stays open.
    target->setText(target->text().isEmpty() ? item->text() : target->text() + QStringLiteral("、") + item->text());
}

void PickAids::Command1_Click()
{
    const int y = comboNumber(Combo1), m = comboNumber(Combo2), d = comboNumber(Combo3);
    // A typed year is a year of the calendar (four digits at most), so the year after it is one too.
    if (!aidrules::validPeriod({y, m, d})) {
        msgbox(QStringLiteral("请正确选择日期！"), MB_OK, MB_NOICON, QString(), m_r);
        return;
    }
    fillTarget(aidrules::dueDateText(aidrules::dueDate({y, m, d})), fmyj);
}

void PickAids::Command2_Click()
{
    const QString y = Combo4->currentText(), m = Combo5->currentText(), d = Combo6->currentText();
    if (y.isEmpty() || m.isEmpty() || d.isEmpty()) {
        msgbox(QStringLiteral("请正确选择日期！"), MB_OK, MB_NOICON, QString(), m_r);
        return;
    }
    QString text = y + QLatin1Char('-') + m + QLatin1Char('-') + d + QLatin1Char(' ');
    if (!ck_dateonly->isChecked())
        text += QTime::currentTime().toString(QStringLiteral("H:mm:ss"));
    if (fillTarget(text, fmrq))
        Timer1->stop();
}

void PickAids::setLabelCaption(int i, const QString &caption)
{
    QLabel *label = m_r->labels().value(i);
    if (!label || label->text() == caption)
        return;
    m_r->pageView()->setCaption(i, caption);
    m_r->editor()->c_label_Change(i);
}

void PickAids::c_label_MouseDown(int i, bool leftButton)
{
    QLabel *label = m_r->labels().value(i);
    if (!label || ctlTag(label) == QLatin1String("yymc"))
        return;
    setLabelCaption(i, aidrules::markedCaption(label->text(), leftButton ? aidrules::Mark::Check : aidrules::Mark::Cross));
}

void PickAids::c_label_DblClick(int i)
{
    QLabel *label = m_r->labels().value(i);
    if (!label || ctlTag(label) == QLatin1String("yymc"))
        return;
    setLabelCaption(i, aidrules::markedCaption(label->text(), aidrules::Mark::Blank));
}

bool PickAids::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    QListWidget *list = ls_list;
    if (watched == list->viewport()) {
        if (type == QEvent::MouseButtonDblClick && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // The press before it chose the item under the mouse.
            ls_list_DblClick();
            return true;
        }
        if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton) {
            // The item chosen before is added; the press does not move the choice.
            ls_list_RightClick();
            return true;
        }
    } else if (watched == list) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ls_list_Enter();
                return true;
            }
            if (key == Qt::Key_Escape)
                escape();
        } else if (type == QEvent::FocusOut) {
            list->hide();
        }
    } else if (watched == m_r && type == QEvent::Hide) {
        // The report's tab closed or another came in front: the aid does not wait for it.
        hide();
    } else if ((watched == m_r->viewport() || watched == m_r->pageWidget()) && type == QEvent::MouseButtonPress) {
        // A press on the page itself, not one passed up from an element on it.
        auto *w = static_cast<QWidget *>(watched);
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        QWidget *child = w->childAt(at);
        if (!child)
            m_r->hidelist();
    }
    return QObject::eventFilter(watched, event);
}
