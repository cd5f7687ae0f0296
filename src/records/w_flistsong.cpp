/*
 * Runs the one doctor list window. open() replaces any open window. The caller sets lb_szys (the
 * doctor column) and lb_szks (a department column or "L"), then calls init(), which loads the
 * department's entries into cb_ks and shows the list of the chosen entry. m_department and
 * m_doctor, copied from the labels by init(), decide which file departmentChosen() reads and
 * save_doctor_list() writes. With no department, or with "全部" chosen, that file is the doctor
 * column's own list. Otherwise it is the entry's doctor list, which is then merged into the own
 * list. Saving runs when txtlist loses the focus and on close, and a shown dictionary reloads
 * after the close.
 */
#include "records/w_flistsong.h"

#include "platform/dialogs.h"
#include "records/phraselist.h"
#include "records/w_fieldzd.h"
#include "widgets/controls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// Becomes null when the window is deleted on close.
QPointer<w_flistsong> w_flistsong::s_current;

namespace {

// Always item 0 of cb_ks when there are departments; choosing it edits the doctor column's own
// list.
const QString kAll = QStringLiteral("全部");

// CRLF is turned into LF before splitting, so "a\r\nb" gives "a" and "b"; an empty text gives one
// empty line.
QStringList linesOf(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

} // namespace

// For example, own "王明华" and department "王明\r\n王明华\r\n\r\n李" give "王明华\r\n王明\r\n李": the empty line
// is dropped, and a line already held is skipped, so repeats in the department list are added only
// once.
QString mergeDoctorLists(const QString &ownList, const QString &departmentList)
{
    QString merged = ownList;
    // An empty own list holds no lines, so the first appended line gets no leading CRLF.
    QStringList have = ownList.isEmpty() ? QStringList() : linesOf(ownList);
    for (const QString &line : linesOf(departmentList)) {
        if (line.isEmpty() || have.contains(line))
            continue;
        merged += merged.isEmpty() ? line : QStringLiteral("\r\n") + line;
        have << line;
    }
    return merged;
}

w_flistsong *w_flistsong::open(QWidget *owner, Qt::WindowModality modality)
{
    // Deleted outright rather than closed, so the old window's closeEvent does not run: its
    // focused list is not saved, and the dictionary is not asked to reload.
    if (s_current)
        delete s_current.data();
    s_current = new w_flistsong(owner);
    // Modality is set before show so that it takes effect.
    s_current->setWindowModality(modality);
    s_current->show();
    return s_current;
}

w_flistsong *w_flistsong::current()
{
    return s_current;
}

w_flistsong::w_flistsong(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    // Dialog-type: the window manager keeps it in front of the window that opened it.
    setObjectName(QStringLiteral("w_flistsong"));
    setWindowTitle(QStringLiteral("项目内容设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(306, 394);
    if (owner)
        move(owner->geometry().center() - rect().center());
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(10.5);
    setFont(song);
    QFont big(QStringLiteral("宋体"));
    big.setPointSize(12);
    big.setBold(true);

    lb_szks = new QLabel(QStringLiteral("L"), this);
    lb_szks->setObjectName(QStringLiteral("lb_szks"));
    lb_szks->setFont(big);
    lb_szks->move(30, 3);
    cb_ks = new QComboBox(this);
    cb_ks->setObjectName(QStringLiteral("cb_ks"));
    cb_ks->setGeometry(33, 33, 247, 24);
    // "L" only marks "no department column": nothing of the department shows until init()
    // has found one.
    lb_szks->hide();
    cb_ks->hide();
    lb_szys = new QLabel(this);
    lb_szys->setObjectName(QStringLiteral("lb_szys"));
    lb_szys->setFont(big);
    lb_szys->setGeometry(30, 57, 250, 24);
    txtlist = new QPlainTextEdit(this);
    txtlist->setObjectName(QStringLiteral("txtlist"));
    txtlist->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtlist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtlist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabLeaves(txtlist);
    txtlist->setGeometry(30, 84, 250, 253);
    exbt_ok = new QPushButton(QStringLiteral("退出"), this);
    exbt_ok->setObjectName(QStringLiteral("exbt_ok"));
    exbt_ok->setGeometry(201, 354, 76, 22);

    // Only txtlist is watched; its focus-out saves the list being edited.
    txtlist->installEventFilter(this);
    connect(cb_ks, &QComboBox::currentIndexChanged, this, &w_flistsong::departmentChosen);
    connect(exbt_ok, &QPushButton::clicked, this, &QWidget::close);
    records::makeListFolders(true);
}

void w_flistsong::init()
{
    // The caller must set both labels before this call; they are read once, here.
    m_department = lb_szks->text();
    if (m_department != QLatin1String("L")) {
        // The department column's own phrase list holds the department entries; without that file
        // the window falls back to "L" and edits only the doctor column's list.
        if (QFileInfo::exists(records::fieldListPath(m_department))) {
            // Signals are blocked so that filling the box does not load a list for each item;
            // departmentChosen runs once at the end.
            const QSignalBlocker block(cb_ks);
            cb_ks->clear();
            cb_ks->addItem(kAll);
            cb_ks->addItems(records::readPhraseLines(records::fieldListPath(m_department)));
        } else {
            msgbox(QStringLiteral("未设置[") + m_department + QStringLiteral("]内容，") + QStringLiteral("如果想与之关联，应先对[")
                       + m_department + QStringLiteral("]进行添加。"),
                   MB_OK, MB_NOICON, QString(), this);
            m_department = QStringLiteral("L");
            lb_szks->setText(m_department);
        }
    }
    const bool departments = m_department != QLatin1String("L");
    lb_szks->setVisible(departments);
    cb_ks->setVisible(departments);
    lb_szks->adjustSize();
    m_doctor = lb_szys->text();
    if (departments) {
        const QSignalBlocker block(cb_ks);
        // Item 0, "全部", so the doctor column's own list shows first.
        cb_ks->setCurrentIndex(0);
    }
    // Called directly because the index change above sent no signal.
    departmentChosen();
}

void w_flistsong::departmentChosen()
{
    txtlist->clear();
    const QString entry = cb_ks->currentText();
    QString path;
    // An index above 0 is a department entry rather than "全部".
    if (m_department != QLatin1String("L") && cb_ks->currentIndex() > 0) {
        // An entry that cannot name a file leaves the list empty, with no message here; the
        // refusal is shown when saving.
        if (!records::listNameUsable(entry))
            return;
        path = records::doctorListPath(entry);
    } else {
        path = records::fieldListPath(m_doctor);
    }
    if (QFileInfo::exists(path))
        txtlist->setPlainText(records::readPhraseText(path).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void w_flistsong::save_doctor_list()
{
    const QString text = txtlist->toPlainText();
    const QString entry = cb_ks->currentText();
    if (m_department != QLatin1String("L") && cb_ks->currentIndex() > 0) {
        if (!records::listNameUsable(entry)) {
            msgbox(records::listNameRefusal(entry), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
            return;
        }
        // The own list is merged only after the department's list has been written.
        if (!records::writePhraseList(records::doctorListPath(entry), text))
            return;
        // The own list only grows here: it starts empty when it has no file yet.
        const QString own = records::fieldListPath(m_doctor);
        // The department list is read back from the file just written, so the merge uses the
        // stored text.
        records::writePhraseList(own, mergeDoctorLists(records::readPhraseText(own), records::readPhraseText(records::doctorListPath(entry))));
        return;
    }
    if (!records::listNameUsable(m_doctor)) {
        msgbox(records::listNameRefusal(m_doctor), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
        return;
    }
    // Here the own list is replaced by the edited text, so it can shrink.
    records::writePhraseList(records::fieldListPath(m_doctor), text);
}

bool w_flistsong::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtlist && event->type() == QEvent::FocusOut)
        save_doctor_list();
    return QWidget::eventFilter(watched, event);
}

void w_flistsong::closeEvent(QCloseEvent *event)
{
    // The close box takes the focus without a focus-out first.
    if (txtlist->hasFocus())
        save_doctor_list();
    // The filter is removed before the base close, so a focus-out during closing does not save
    // again.
    txtlist->removeEventFilter(this);
    QWidget::closeEvent(event);
    // A shown dictionary reloads its chosen column through refys(), which opens no lists.
    if (w_fieldzd *zd = w_fieldzd::loaded(); zd && zd->isVisible())
        zd->refys();
}
