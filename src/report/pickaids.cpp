#include "report/pickaids.h"

#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "records/phraselist.h"
#include "report/aidrules.h"
#include "report/editor.h"
#include "report/w_rpt.h"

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

} // namespace

PickAids::PickAids(w_rpt *report)
    : QObject(report)
    , m_r(report)
{
    m_r->ls_list->installEventFilter(this);
    m_r->ls_list->viewport()->installEventFilter(this);
    m_r->viewport()->installEventFilter(this);
    m_r->pageWidget()->installEventFilter(this);
    connect(m_r->Command1, &QAbstractButton::clicked, this, &PickAids::Command1_Click);
    connect(m_r->Command2, &QAbstractButton::clicked, this, &PickAids::Command2_Click);
}

void PickAids::load_phrase_list(const QString &path, const QString &name)
{
    QListWidget *list = m_r->ls_list;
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
    QListWidget *list = m_r->ls_list;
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
    if (m_r->ls_list->count() > 0)
        showListAt(box);
}

void PickAids::fieldAid(int i)
{
    QLineEdit *box = m_r->fieldBoxes().value(i);
    if (!box || !m_r->fieldCaptions().value(i))
        return;
    const QString c = m_r->editor()->columnOf(i);
    if (c == QStringLiteral("预产期")) {
        m_r->fmyj->move(box->x() + 6, box->y() + box->height() + 1);
        m_r->fmyj->show();
        m_r->fmyj->raise();
        return;
    }
    if (isDateColumn(c)) {
        m_r->fmrq->move(box->x(), box->y() + box->height() + 1);
        m_r->fmrq->show();
        m_r->fmrq->raise();
        m_r->Timer1->start();
        const QDate today = QDate::currentDate();
        m_r->Combo4->setEditText(QString::number(today.year()));
        m_r->Combo5->setCurrentText(QString::number(today.month()));
        m_r->Combo6->setCurrentText(QString::number(today.day()));
        m_r->cmd_listset->hide();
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
    if (m_r->ls_list->count() > 0)
        showListAt(box);
}

bool PickAids::enterList()
{
    QListWidget *list = m_r->ls_list;
    if (!list->isVisible())
        return false;
    list->setFocus();
    if (list->count() > 0)
        list->setCurrentRow(0);
    return true;
}

void PickAids::writeTarget(const QString &text)
{
    if (QLineEdit *target = m_r->aid_target.data())
        target->setText(text);
}

bool PickAids::fillTarget(const QString &text, QWidget *aid)
{
    QLineEdit *target = m_r->aid_target.data();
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
    if (QListWidgetItem *item = m_r->ls_list->currentItem())
        fillTarget(item->text(), m_r->ls_list);
}

void PickAids::ls_list_Enter()
{
    QListWidgetItem *item = m_r->ls_list->currentItem();
    if (item)
        writeTarget(item->text());
    m_r->ls_list->hide();
    const AppState &s = appState();
    if (s.g_focus_kind == QLatin1String("field"))
        m_r->editor()->t_field_KeyPress(s.g_focus_box_index);
    else if (s.g_focus_kind == QLatin1String("dan"))
        m_r->editor()->c_dan_KeyPress(s.g_focus_box_index);
}

void PickAids::ls_list_RightClick()
{
    QListWidgetItem *item = m_r->ls_list->currentItem();
    QLineEdit *target = m_r->aid_target.data();
    if (!item || !target)
        return;
    // Several entries are collected one after another; the list stays open.
    target->setText(target->text().isEmpty() ? item->text() : target->text() + QStringLiteral("、") + item->text());
}

void PickAids::Command1_Click()
{
    const int y = comboNumber(m_r->Combo1), m = comboNumber(m_r->Combo2), d = comboNumber(m_r->Combo3);
    if (y <= 0 || m < 1 || m > 12 || d < 1 || d > 31) {
        msgbox(QStringLiteral("请正确选择日期！"), MB_OK, MB_NOICON, QString(), m_r);
        return;
    }
    fillTarget(aidrules::dueDateText(aidrules::dueDate({y, m, d})), m_r->fmyj);
}

void PickAids::Command2_Click()
{
    const QString y = m_r->Combo4->currentText(), m = m_r->Combo5->currentText(), d = m_r->Combo6->currentText();
    if (y.isEmpty() || m.isEmpty() || d.isEmpty()) {
        msgbox(QStringLiteral("请正确选择日期！"), MB_OK, MB_NOICON, QString(), m_r);
        return;
    }
    QString text = y + QLatin1Char('-') + m + QLatin1Char('-') + d + QLatin1Char(' ');
    if (!m_r->ck_dateonly->isChecked())
        text += QTime::currentTime().toString(QStringLiteral("H:mm:ss"));
    if (fillTarget(text, m_r->fmrq))
        m_r->Timer1->stop();
}

void PickAids::setLabelCaption(int i, const QString &caption)
{
    QLabel *label = m_r->labels().value(i);
    if (!label || label->text() == caption)
        return;
    label->setText(caption);
    m_r->c_label_Change(i);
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
    QListWidget *list = m_r->ls_list;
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
        } else if (type == QEvent::FocusOut) {
            list->hide();
        }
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

QListWidget *PickAids::pickList() const { return m_r->ls_list; }
QGroupBox *PickAids::dueDateFrame() const { return m_r->fmyj; }
QComboBox *PickAids::periodYear() const { return m_r->Combo1; }
QComboBox *PickAids::periodMonth() const { return m_r->Combo2; }
QComboBox *PickAids::periodDay() const { return m_r->Combo3; }
QPushButton *PickAids::dueDateButton() const { return m_r->Command1; }
QGroupBox *PickAids::dateFrame() const { return m_r->fmrq; }
QComboBox *PickAids::dateYear() const { return m_r->Combo4; }
QComboBox *PickAids::dateMonth() const { return m_r->Combo5; }
QComboBox *PickAids::dateDay() const { return m_r->Combo6; }
QCheckBox *PickAids::dateOnly() const { return m_r->ck_dateonly; }
QTimer *PickAids::clock() const { return m_r->Timer1; }
QLabel *PickAids::clockLabel() const { return m_r->lb_time; }
QPushButton *PickAids::dateButton() const { return m_r->Command2; }
