#include "frame/backup/w_syssave.h"

#include "frame/backup/backups.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "model/appstate.h"
#include "platform/dbcopy.h"
#include "platform/dialogs.h"
#include "platform/util.h"
#include "report/reportdocs.h"
#include "widgets/controls.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// There are 15 twips to a pixel, and integer division truncates, so 6195 twips gives 413 px and
// 1590 gives 106.
constexpr int tw(int twips) { return twips / 15; }

// The QPointer goes null once the window deletes itself on close, so the next open() builds a new
// window.
QPointer<w_syssave> g_window;

QString saveDir()
{
    // The trailing slash lets a file name be appended directly, as listing, clearing and restoring
    // all do.
    return appPath(QStringLiteral("save/"));
}

// Every button has the same 1590 × 375 twip size on a light gray background; red makes the caption
// red instead of black.
QPushButton *exButton(QWidget *parent, const char *name, const QString &caption, int left, int top, bool red)
{
    auto *b = button(parent, name, caption, QRect(tw(left), tw(top), tw(1590), tw(375)));
    b->setFont(songti(9, true));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                         .arg(vbColor(0xE0E0E0).name(), red ? QStringLiteral("red") : QStringLiteral("black")));
    return b;
}

} // namespace

w_syssave *w_syssave::open(QWidget *owner)
{
    // A new window is built only when none is alive; while one is open, the owner passed in later
    // is ignored.
    if (!g_window)
        g_window = new w_syssave(owner);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window;
}

w_syssave *w_syssave::loaded()
{
    return g_window.data();
}

w_syssave::w_syssave(QWidget *owner) : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_syssave"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("系统备份"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(tw(6195), tw(7470));

    fm_sj = new QWidget(this);
    fm_sj->setObjectName(QStringLiteral("fm_sj"));
    // fm_sj covers the whole client area and parents every control.
    fm_sj->setGeometry(0, 0, width(), height());

    lb_clearsaves = new QLabel(QStringLiteral("系统自动备份记录："), fm_sj);
    lb_clearsaves->setObjectName(QStringLiteral("lb_clearsaves"));
    lb_clearsaves->setGeometry(tw(240), tw(180), tw(3000), tw(255));
    // Lets eventFilter see presses on the label, which give the hidden Ctrl-click clear.
    lb_clearsaves->installEventFilter(this);

    ls_save = new QListWidget(fm_sj);
    ls_save->setObjectName(QStringLiteral("ls_save"));
    ls_save->setGeometry(tw(240), tw(480), tw(5655), tw(4200));
    ls_save->setStyleSheet(QStringLiteral("QListWidget { color: %1; }").arg(vbColor(0x0000C0).name()));

    Label1 = new QLabel(QStringLiteral("郑重提示：还原并非还原某次的删除操作，而是将数据恢复到删除前的状态，若删除后又保存了病历资料，"
                                       "则还原后这些资料将丢失，请务必确定您已弄明白这些含义后再进行。"),
                        fm_sj);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->setGeometry(tw(240), tw(4800), tw(5655), tw(1560));

    exbt_back = exButton(fm_sj, "exbt_back", QStringLiteral("还原"), 240, 6600, true);
    ExBtn1 = exButton(fm_sj, "ExBtn1", QStringLiteral("清空备份记录"), 2280, 6600, true);
    ExBtn2 = exButton(fm_sj, "ExBtn2", QStringLiteral("退出"), 4320, 6600, false);
    connect(exbt_back, &QPushButton::clicked, this, &w_syssave::exbt_back_Click);
    connect(ExBtn1, &QPushButton::clicked, this, &w_syssave::ExBtn1_Click);
    connect(ExBtn2, &QPushButton::clicked, this, &w_syssave::ExBtn2_Click);

    // Called last, once every control exists, because list_backups fills ls_save.
    Form_Load();
}

void w_syssave::Form_Load()
{
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    list_backups();
}

void w_syssave::list_backups()
{
    // The list is cleared first, so a refresh after clearing shows no stale entries.
    ls_save->clear();
    ls_save->addItems(backup::listBackups(saveDir()));
}

void w_syssave::clearAll()
{
    if (msgbox(QStringLiteral("清空系统备份的所有记录，您确实要继续吗？"), MB_YESNO, MB_QUESTION, QString(), this)
        != ID_YES)
        return;
    // Reached only on Yes; any other answer leaves save/ untouched.
    backup::clearBackups(saveDir());
    list_backups();
}

void w_syssave::ExBtn1_Click()
{
    clearAll();
}

bool w_syssave::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lb_clearsaves && event->type() == QEvent::MouseButtonPress) {
        // Only Shift, Ctrl and Alt are kept, so Ctrl alone matches, while Ctrl+Shift does not, and
        // Meta is disregarded.
        const auto mods = static_cast<QMouseEvent *>(event)->modifiers()
            & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (mods == Qt::ControlModifier)
            clearAll();
    }
    // The press is not consumed, so the label still receives it.
    return QWidget::eventFilter(watched, event);
}

void w_syssave::exbt_back_Click()
{
    // Refused while another command holds the station or a question, a modal window or the lock is
    // up.
    if (StationBusy::active())
        return;
    const StationBusy busy;
    // A restore staged earlier and not yet swapped in is given up first, whatever follows.
    const QString staged = appPath(QStringLiteral("kv_back.mdb"));
    // The staged copy is removed even when the operator then cancels one of the questions below.
    if (QFile::exists(staged))
        QFile::remove(staged);

    QListWidgetItem *item = ls_save->currentItem();
    if (!item) {
        msgbox(QStringLiteral("请首先选择要还原的记录条！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    const QString entry = item->text();
    if (msgbox(QStringLiteral("还原后将会退出工作站重新进入才能生效！请先检查当前的病人报告是否保存，若未保存稍后退出时将会丢失，"
                              "您确实要继续吗？"),
               MB_YESNO, MB_CRITICAL, QString(), this)
        != ID_YES)
        return;
    if (msgbox(QStringLiteral("再次警告：还原后病例库将变成还原点时候的数据，在还原点之后新增的数据将丢失，请仔细审核您确实不再"
                              "需要这些数据了！您确实要继续吗？"),
               MB_YESNO, MB_QUESTION, QString(), this)
        != ID_YES)
        return;

    // The report in progress is asked about before the database is copied: what the operator
    // saves now is in the snapshot, and can be restored from it.
    bool discard = false;
    // False means a cancel or a failed save; nothing has been copied by then.
    if (!backup::settleBeforeLeaving(&discard))
        return;

    // No copy is staged without the snapshot of the database it replaces.
    const QString snapshot = saveDir()
        + backup::restoreSnapshotName(saveDir(), entry, backup::today()) + QStringLiteral(".mdb");
    // The snapshot is copied first: when it fails, nothing is staged and the database in use is
    // the only copy of the current state.
    if (!copy_file_shell(appPath(QStringLiteral("kv.mdb")), snapshot, this))
        return;
    // When staging fails, the snapshot already made stays in save/, kv.mdb is unchanged and the
    // run goes on.
    if (!copy_file_shell(saveDir() + entry + QStringLiteral(".mdb"), staged, this))
        return;

    msgbox(QStringLiteral("还原已经成功，点击确定后请重新进入软件即可生效！"), MB_OK, MB_NOICON, QString(), this);
    // The declined examination is dropped only now, once the run is certain to end.
    if (discard)
        reportdocs::discardCurrentExam();
    // This ends the run without the quit questions, which settleBeforeLeaving has already asked.
    backup::endProcess();
}

void w_syssave::ExBtn2_Click()
{
    close();
}
