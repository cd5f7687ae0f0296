/*
 * Runs the modeless user-administration dialog, of which only one exists at a time. The dialog is
 * deleted on close, and that clears its guarded pointer. Clicking a name calls load_user, which
 * records that user in m_loaded and fills the name, clears the password and ticks the rights
 * boxes. 保存修改 writes the password, rights and, for the administrator, the login switch back for
 * m_loaded. Adding creates a user with the initial password and every right except index 0.
 * Deleting removes the name from the list. Both rewrite the names file from the list's current
 * order.
 */
#include "frame/users/w_user.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "widgets/controls.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Becomes null once the dialog is deleted on close, so the next showFor builds a new one.
QPointer<w_user> w_user::s_instance;

namespace {

// A name becomes a section of print32.dll and a line of winwnd.ddl.
bool usableName(const QString &name)
{
    // A name must be GBK-encodable and free of brackets and line breaks: "a[b" or a name with a
    // newline is refused.
    return gbkCanEncode(name) && !name.contains(QLatin1Char('[')) && !name.contains(QLatin1Char(']'))
           && !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n'));
}

} // namespace

w_user *w_user::existing()
{
    return s_instance.data();
}

w_user *w_user::showFor(QWidget *owner)
{
    // The owner is used only when the dialog is created. Later calls reuse the existing dialog
    // under its first owner.
    if (!s_instance)
        s_instance = new w_user(owner);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_user::w_user(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("w_user"));
    // With 退出 calling close, each exit destroys the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用户管理"));
    setFixedSize(twipsToPx(7590), twipsToPx(6525));
    buildUserList();
    buildRights();
    buildCommands();
    // Only a mouse release loads a user; 保存修改 always saves the user that was loaded.
    connect(list1, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { load_user(item->text()); });
    connect(cmd_add, &QPushButton::clicked, this, &w_user::cmd_add_Click);
    connect(cmd_del, &QPushButton::clicked, this, &w_user::cmd_del_Click);
    connect(cmd_save, &QPushButton::clicked, this, &w_user::cmd_save_Click);
    connect(cmd_exit, &QPushButton::clicked, this, &QWidget::close);
    // The rights stand in another order than their index.
    setReadingTabOrder(this);

    Form_Load();
}

// 用户列表: the users, deletion, and the name and password of the user loaded.
void w_user::buildUserList()
{
    auto *Frame2 = new QGroupBox(QStringLiteral("用户列表"), this);
    Frame2->setGeometry(twipsToPx(120), twipsToPx(120), twipsToPx(4200), twipsToPx(5640));
    list1 = new QListWidget(Frame2);
    list1->setObjectName(QStringLiteral("list1"));
    list1->setGeometry(twipsToPx(120), twipsToPx(300), twipsToPx(3960), twipsToPx(3300));
    QFont lf(QStringLiteral("楷体"));
    lf.setPointSizeF(10.5);
    lf.setBold(true);
    list1->setFont(lf);
    setColour(list1, QPalette::Text, vbColor(0xC00000));
    setColour(list1, QPalette::Base, vbColor(0xE0E0E0));
    cmd_del = button(Frame2, "cmd_del", QStringLiteral("删除选中用户"), twipsRect(120, 3690, 3960, 420));
    auto *l1 = new QLabel(QStringLiteral("用户名："), Frame2);
    l1->move(twipsToPx(120), twipsToPx(4350));
    txt_name = new QLineEdit(Frame2);
    txt_name->setObjectName(QStringLiteral("txt_name"));
    // The name is only shown. Users are never renamed here.
    txt_name->setEnabled(false);
    txt_name->setGeometry(twipsToPx(1080), twipsToPx(4290), twipsToPx(3000), twipsToPx(345));
    auto *l2 = new QLabel(QStringLiteral("密码："), Frame2);
    setColour(l2, QPalette::WindowText, vbColor(0x0000FF));
    l2->move(twipsToPx(120), twipsToPx(4830));
    txt_pw = new QLineEdit(Frame2);
    txt_pw->setObjectName(QStringLiteral("txt_pw"));
    txt_pw->setEchoMode(QLineEdit::Password);
    // An empty box means the stored password is kept; cmd_save_Click checks for this.
    txt_pw->setPlaceholderText(QStringLiteral("不修改请留空"));
    txt_pw->setGeometry(twipsToPx(1080), twipsToPx(4770), twipsToPx(3000), twipsToPx(345));
    auto *Label3 = new QLabel(QStringLiteral("说明：请使用英文或数字作为密码"), Frame2);
    setColour(Label3, QPalette::WindowText, vbColor(0x008000));
    Label3->move(twipsToPx(120), twipsToPx(5250));
}

// 用户权限: one check box per right.
void w_user::buildRights()
{
    auto *Frame1 = new QGroupBox(QStringLiteral("用户权限"), this);
    Frame1->setGeometry(twipsToPx(4440), twipsToPx(120), twipsToPx(3000), twipsToPx(3600));
    static const char *const captions[] = {"用户管理", "删除病历", "报告设计", "系统设置",
                                           "视频设置", "图像设置", "修改报告", "模板管理"};
    // From top to bottom: 修改报告, 删除病历, 模板管理, 报告设计, 系统设置, 视频设置, 图像设置.
    static const int row[] = {-1, 1, 3, 4, 5, 6, 0, 2};
    for (int i = 0; i < users::kRightCount; ++i) {
        ck_qx[i] = new QCheckBox(QString::fromUtf8(captions[i]), Frame1);
        ck_qx[i]->setObjectName(QStringLiteral("ck_qx_%1").arg(i));
        // captions, row and rightKeys are all indexed by the same i.
        ck_qx[i]->setProperty("tag", users::rightKeys().at(i));
        ck_qx[i]->move(twipsToPx(240), twipsToPx(330 + 450 * qMax(row[i], 0)));
    }
    // No user can be given user administration here: the administrator keeps his own.
    ck_qx[0]->hide();
}

// The login switch and 添加用户, 保存修改, 退出.
void w_user::buildCommands()
{
    ck_login = new QCheckBox(QStringLiteral("关闭用户登录功能"), this);
    ck_login->setObjectName(QStringLiteral("ck_login"));
    ck_login->move(twipsToPx(4560), twipsToPx(3900));
    cmd_add = button(this, "cmd_add", QStringLiteral("添加用户"), twipsRect(4560, 4440, 2760, 420));
    cmd_save = button(this, "cmd_save", QStringLiteral("保存修改"), twipsRect(4560, 4980, 2760, 420));
    cmd_exit = button(this, "cmd_exit", QStringLiteral("退出"), twipsRect(4560, 5520, 2760, 420));
    // Enter in a box presses none of them.
    for (QPushButton *b : {cmd_del, cmd_add, cmd_save, cmd_exit})
        b->setAutoDefault(false);
}

void w_user::Form_Load()
{
    // The files are ensured before the names file's existence is checked.
    users::ensureUserFiles();
    // Without the names file the administrator is the only user; his stored password stays.
    if (!QFile::exists(users::listPath()))
        users::saveUserList({users::adminName()});
    load_user_list();
    // Loading the first user sets m_loaded. With an empty list it stays empty and save does
    // nothing.
    if (list1->count() > 0) {
        list1->setCurrentRow(0);
        load_user(list1->item(0)->text());
    }
    ck_login->setChecked(appState().g_login_off);
}

// The list's current order is what saveUserList writes.
QStringList w_user::listedNames() const
{
    QStringList names;
    for (int i = 0; i < list1->count(); ++i)
        names << list1->item(i)->text();
    return names;
}

void w_user::load_user_list()
{
    list1->clear();
    list1->addItems(users::loadUserList());
}

// Clearing the password means a password typed for one user is never saved onto the next.
void w_user::load_user(const QString &name)
{
    m_loaded = name;
    txt_name->setText(name);
    txt_pw->clear();
    const users::Rights r = users::readRights(name);
    for (int i = 0; i < users::kRightCount; ++i)
        ck_qx[i]->setChecked(r[i]);
}

void w_user::cmd_add_Click()
{
    bool ok = false;
    const QString name = inputbox(QStringLiteral("请输入用户名："), QStringLiteral("添加用户"), QString(), &ok, false, this);
    // Names that are blank or only spaces are ignored. Other names are kept exactly as typed,
    // spaces included.
    if (!ok || name.trimmed().isEmpty())
        return;
    // Compared as the rights file picks a user's entry: "Admin" or "管理员 " would take over
    // the entry of "admin" or "管理员".
    const QString same = users::sameEntry(listedNames(), name);
    if (!same.isEmpty()) {
        // Selects the clashing user so it can be seen.
        const QList<QListWidgetItem *> items = list1->findItems(same, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!items.isEmpty())
            list1->setCurrentItem(items.first());
        msgbox(QStringLiteral("该用户已经存在！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    if (!usableName(name)) {
        msgbox(QStringLiteral("用户名不能含有 [ ] 或换行等字符！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    // Once a user is added, the login switch stays hidden for the rest of this dialog's life.
    ck_login->hide();
    users::Rights r;
    // Every right is granted except index 0. The password and rights are written before the name
    // is listed and the names file is saved.
    r.fill(true);
    r[0] = false;
    users::setPassword(name, users::initialPassword());
    users::writeRights(name, r);
    list1->addItem(name);
    users::saveUserList(listedNames());
    // The new user is selected and loaded, so 保存修改 edits that user.
    list1->setCurrentRow(list1->count() - 1);
    load_user(name);
}

void w_user::cmd_del_Click()
{
    QListWidgetItem *item = list1->currentItem();
    // An item can be current without being selected, so both are required.
    if (!item || !item->isSelected()) {
        msgbox(QStringLiteral("请选择要删除的用户！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    if (item->text() == users::adminName()) {
        msgbox(QStringLiteral("【管理员】用户不能删除！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // Deleting the item removes it from the list before the names are saved. The first remaining
    // user is then loaded, moving m_loaded off the deleted one.
    delete item;
    users::saveUserList(listedNames());
    if (list1->count() > 0) {
        list1->setCurrentRow(0);
        load_user(list1->item(0)->text());
    }
}

void w_user::cmd_save_Click()
{
    if (m_loaded.isEmpty())
        return;
    AppState &s = appState();
    const QString pw = txt_pw->text();
    // When the loaded user is the one logged in, the application state takes the newly stored
    // password.
    if (!pw.isEmpty()) {
        users::setPassword(m_loaded, pw);
        txt_pw->clear();
        if (m_loaded == s.g_user_name)
            s.g_user_password = users::storedPassword(m_loaded);
    }
    users::Rights r;
    for (int i = 0; i < users::kRightCount; ++i)
        r[i] = ck_qx[i]->isChecked();
    users::writeRights(m_loaded, r);
    // The login switch is saved only while the administrator is loaded: "t" when it is checked,
    // "-1" when not.
    if (m_loaded == users::adminName()) {
        const bool off = ck_login->isChecked();
        ini_write(QStringLiteral("b_login"), QStringLiteral("value"), off ? QStringLiteral("t") : QStringLiteral("-1"),
                  setIniPath());
        s.g_login_off = off;
    }
    // The message is shown after every save.
    msgbox(QStringLiteral("设置的权限将在退出软件重新进入后生效。"), MB_OK, MB_NOICON, QString(), this);
}
