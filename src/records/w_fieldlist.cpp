/*
 * Implements the item settings dialog. open keeps at most one instance through a QPointer,
 * deleting an earlier one before building a new one. init fills the boxes for one item.
 * exbt_ok_Click checks the name and the start value and writes the phrase list. It then either
 * stores a one-line box's default in [dan] of the layout file, or writes the field settings and
 * puts the default or number into the box named by g_fieldlist_target.
 */
#include "records/w_fieldlist.h"

#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "model/numbering.h"
#include "records/phraselist.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QPointer<w_fieldlist> w_fieldlist::s_current;

w_fieldlist *w_fieldlist::open(QWidget *owner)
{
    // The QPointer turns null once the earlier dialog has closed and deleted itself, so only a
    // dialog still open is deleted here.
    if (s_current)
        delete s_current.data();
    s_current = new w_fieldlist(owner);
    s_current->show();
    return s_current;
}

w_fieldlist *w_fieldlist::current()
{
    return s_current;
}

w_fieldlist::w_fieldlist(QWidget *owner)
    : FieldSettingsForm(owner, 288, 393, false)
{
    setObjectName(QStringLiteral("w_fieldlist"));
    // Closing deletes the dialog, which also clears s_current.
    setAttribute(Qt::WA_DeleteOnClose);
    frame1 = new QLabel(this);
    frame1->setObjectName(QStringLiteral("frame1"));
    QFont bold = frame1->font();
    bold.setBold(true);
    frame1->setFont(bold);
    QPalette p = frame1->palette();
    p.setColor(QPalette::WindowText, QColor(0, 128, 0));
    frame1->setPalette(p);
    frame1->setGeometry(90, 8, width() - 98, 22);
    exbt_ok = new QPushButton(QStringLiteral("确定"), this);
    exbt_ok->setObjectName(QStringLiteral("exbt_ok"));
    // Sits 84 pixels left of the base form's cancel button, on the same row.
    exbt_ok->setGeometry(exbt_cancel->x() - 84, exbt_cancel->y(), 76, 28);
    exbt_cancel->setText(QStringLiteral("取消"));
    connect(exbt_ok, &QPushButton::clicked, this, [this] { exbt_ok_Click(); });
    connect(exbt_cancel, &QPushButton::clicked, this, &QWidget::close);
    setReadingTabOrder(this);
    records::makeListFolders();
}

void w_fieldlist::init(const QString &selcaption, const QString &selfilepath, int selctr, const QString &layoutPath)
{
    // The boxes are cleared first so nothing from an earlier item shows.
    clearBoxes();
    m_caption = selcaption;
    m_listPath = selfilepath;
    // Only selctr 1 means a record field; every other value takes the one-line box path.
    m_field = selctr == 1;
    m_layoutPath = layoutPath.isEmpty() ? appState().g_layout_path : layoutPath;
    frame1->setText(selcaption);
    // A list found only at its older place is shown; "确定" writes it to its own place.
    if (QFileInfo::exists(selfilepath))
        setListText(records::readPhraseText(selfilepath));
    else if (QFileInfo::exists(records::oldListPath(selcaption)))
        setListText(records::readPhraseText(records::oldListPath(selcaption)));

    if (m_field) {
        setBoxSettings(records::readFieldSettings(selcaption));
        return;
    }
    // A one-line box: no numbering page; its default is the box's stored text.
    op_1[1]->hide();
    op_1[0]->move(op_1[1]->pos());
    setReadingTabOrder(this);
    frame1->hide();
    setWindowTitle(QStringLiteral("文本框内容设置"));
    // The key is 1-based: g_fieldlist_index 0 reads name1 in [dan].
    const QString key = QStringLiteral("name") + QString::number(appState().g_fieldlist_index + 1);
    const QString v = ini_read(QStringLiteral("dan"), key, m_layoutPath);
    // A stored "-1" leaves the default box empty.
    if (v != QLatin1String("-1"))
        txt_moren->setText(v);
}

bool w_fieldlist::exbt_ok_Click()
{
    // The check runs at save time, not in init, so the dialog opens even for an unusable name and
    // only refuses to write.
    if (!records::listNameUsable(m_caption)) {
        msgbox(records::listNameRefusal(m_caption), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
        return false;
    }
    if (m_field && !ck_date->isChecked() && records::startValueTooLarge(txt_up->text())) {
        // Stored as "-1" it would switch the numbering off unnoticed; nothing is written.
        msgbox(QStringLiteral("起始值“%1”太大（最多 %2 位数字），请重新输入。")
                   .arg(txt_up->text())
                   .arg(QString::number(records::kMaxFieldNumber).size()),
               MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
        showTab(1);
        txt_up->setFocus();
        return false;
    }
    // The list is written before anything else. If that fails, the dialog stays open and nothing
    // else is stored.
    if (!records::writePhraseList(m_listPath, listText()))
        return false;
    AppState &s = appState();
    QLineEdit *target = stationWindows().g_fieldlist_target.data();
    const QString moren = txt_moren->text();
    if (!m_field) {
        if (!moren.isEmpty() && target)
            target->setText(moren);
        const QString key = QStringLiteral("name") + QString::number(s.g_fieldlist_index + 1);
        // The default is stored with a space appended, so an empty default is stored as a single
        // space, not as "-1".
        ini_write(QStringLiteral("dan"), key, moren + QLatin1Char(' '), m_layoutPath);
        close();
        return true;
    }
    // target is null once the box it named is gone; in that case only the files are written.
    if (!moren.isEmpty() && target)
        target->setText(moren);
    const QDate today = QDate::currentDate();
    const records::FieldSettings set = boxSettings();
    if (set.dateNumbering) {
        // The day starts only for a box that shows no number yet.
        const bool empty = !target || target->text().isEmpty();
        // A box that already shows a number keeps it, and the day start is Never.
        writeSettings(m_caption, set, empty ? records::DayStart::Always : records::DayStart::Never, today);
        if (empty && target)
            target->setText(records::firstDayNumber(today));
    } else {
        writeSettings(m_caption, set, records::DayStart::Never, today);
        // The box gets the prefix followed by the start value only when startValue yields one.
        if (const auto x = records::startValue(set.start); x && target)
            target->setText(set.prefix + *x);
    }
    close();
    return true;
}
