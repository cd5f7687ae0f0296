/*
 * Runs the one column dictionary window for zhu. toggle() makes or hides the single instance, and
 * the constructor fills the column box and wires up saving. chooseColumn() loads a chosen column's
 * phrase list and box settings, and save_field_settings() writes them back under that column.
 * m_loading stays true while the boxes are being filled, so the change and focus-out handlers
 * write nothing. Saving runs on every default-text change and on each focus-out that eventFilter
 * catches on the watched boxes. For a doctor column, a choice also opens the doctor list window,
 * whose close calls refys() to reload without opening it again.
 */
#include "records/w_fieldzd.h"

#include "model/appstate.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "records/phraselist.h"
#include "records/w_flistsong.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

// QPointer becomes null once the window is deleted on close, so the next toggle() makes a fresh
// dictionary.
QPointer<w_fieldzd> w_fieldzd::s_instance;

w_fieldzd *w_fieldzd::toggle(QWidget *owner)
{
    // Closing a shown dictionary also deletes it (WA_DeleteOnClose); nullptr tells the caller it
    // was hidden.
    if (s_instance && s_instance->isVisible()) {
        s_instance->close();
        return nullptr;
    }
    // owner counts only when the window is made; a later call with another owner keeps the first
    // one.
    if (!s_instance)
        s_instance = new w_fieldzd(owner);
    s_instance->show();
    s_instance->raise();
    return s_instance;
}

w_fieldzd *w_fieldzd::loaded()
{
    return s_instance;
}

w_fieldzd::w_fieldzd(QWidget *owner)
    : FieldSettingsForm(owner, 333, 451, true)
{
    setObjectName(QStringLiteral("w_fieldzd"));
    setWindowTitle(QStringLiteral("项目字典"));
    setAttribute(Qt::WA_DeleteOnClose);
    cb_ks = new QComboBox(this);
    cb_ks->setObjectName(QStringLiteral("cb_ks"));
    cb_ks->setGeometry(90, 6, width() - 98, 26);
    exbt_cancel->setText(QStringLiteral("退出"));
    connect(exbt_cancel, &QPushButton::clicked, this, &QWidget::close);
    // The column list is made after the pages below it.
    setReadingTabOrder(this);
    // Centred on the primary screen's free area; left where it is when there is no screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    records::makeListFolders();
    load_field_names();
    // activated fires only on the operator's choice, so the index changes made in code open no
    // doctor lists.
    connect(cb_ks, &QComboBox::activated, this, [this] { chooseColumn(true); });
    connect(txt_moren, &QLineEdit::textChanged, this, [this] { save_field_settings(); });
    for (QWidget *w : savingBoxes())
        w->installEventFilter(this);
    // The flag starts true, so text changes while the window is built write nothing; saving is
    // allowed from here on.
    m_loading = false;
}

void w_fieldzd::load_field_names()
{
    cb_ks->clear();
    for (const FieldInfo &f : db_table_columns(QStringLiteral("zhu"), g_db_connection())) {
        // The save date, the examination number and every date-kind column are never offered.
        if (f.name == zhu::kSaveDate || f.name == zhu::kExamId || f.kind == FieldKind::Date)
            continue;
        cb_ks->addItem(f.name);
    }
    // No column is chosen until the operator chooses one: nothing is written before.
    cb_ks->setCurrentIndex(-1);
}

void w_fieldzd::chooseColumn(bool withDoctors)
{
    const QString c = cb_ks->currentText();
    if (cb_ks->currentIndex() < 0 || c.isEmpty())
        return;
    // The current text already names the new column, so without this flag the clearing and filling
    // below would write blank or partial values over that column's stored settings.
    m_loading = true;
    clearBoxes();
    setListText(records::readPhraseText(records::fieldListPath(c)));
    setBoxSettings(records::readFieldSettings(c));
    m_loading = false;
    if (!withDoctors || !records::isDoctorColumn(c))
        return;
    // "L" tells the doctor list window that zhu has no department column; the first department
    // column found replaces it.
    QString department = QStringLiteral("L");
    for (const FieldInfo &f : db_table_columns(QStringLiteral("zhu"), g_db_connection())) {
        if (records::isDepartmentColumn(f.name)) {
            department = f.name;
            break;
        }
    }
    // Modal, but without a nested loop: the dictionary reloads when the lists close.
    w_flistsong *doctors = w_flistsong::open(this, Qt::ApplicationModal);
    doctors->lb_szys->setText(c);
    doctors->lb_szks->setText(department);
    doctors->init();
}

void w_fieldzd::refys()
{
    // false, so reloading after the doctor lists close does not open them again.
    chooseColumn(false);
}

void w_fieldzd::save_field_settings()
{
    const QString c = cb_ks->currentText();
    if (m_loading || cb_ks->currentIndex() < 0 || c.isEmpty())
        return;
    // A column name that cannot name a list file is refused with a message, and nothing is
    // written.
    if (!records::listNameUsable(c)) {
        msgbox(records::listNameRefusal(c), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
        return;
    }
    records::writePhraseList(records::fieldListPath(c), listText());
    // The day's count restarts only when date numbering is new or the stored day is past.
    writeSettings(c, boxSettings(), records::DayStart::IfNewOrStale, QDate::currentDate());
}

QVector<QWidget *> w_fieldzd::savingBoxes() const
{
    // The boxes whose focus-out saves; closeEvent uses the same list to remove the filters.
    return {txt_moren, txtlist, ck_date, txt_q, txt_up};
}

void w_fieldzd::closeEvent(QCloseEvent *event)
{
    // The close box takes the focus without a focus-out first.
    for (QWidget *w : savingBoxes()) {
        // Only one box can hold the focus, so this saves at most once.
        if (w->hasFocus())
            save_field_settings();
        w->removeEventFilter(this);
    }
    FieldSettingsForm::closeEvent(event);
}

bool w_fieldzd::eventFilter(QObject *watched, QEvent *event)
{
    // Every focus-out of a watched box saves; the event still goes on to the base filter.
    if (event->type() == QEvent::FocusOut)
        save_field_settings();
    return FieldSettingsForm::eventFilter(watched, event);
}
