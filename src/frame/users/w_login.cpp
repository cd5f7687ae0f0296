/*
 * Builds the frameless login dialog: title labels, a user list, a masked password box, a hint with
 * the initial password, two buttons and a close cross. Form_Load then fills the list. check_login
 * reads the chosen user's stored back-off, refuses while a wait runs or when the user's password
 * entry is damaged, and counts and saves each wrong try. On a right password it clears the
 * back-off and, while the user still has the initial password, demands a new one before
 * users::applyLogin and accept. Pressing and dragging the left button moves the window, since it
 * has no title bar.
 */
#include "frame/users/w_login.h"

#include "model/appstate.h"
#include "widgets/clicklabel.h"
#include "frame/users/userstore.h"
#include "platform/dialogs.h"
#include "platform/util.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Makes a positioned label with the given font and text colour and a see-through background. The
// caller sets the text and calls adjustSize.
QLabel *titleLabel(QWidget *parent, int x, int y, const QString &family, double pt, bool italic,
                   qint64 colour)
{
    auto *l = new QLabel(parent);
    QFont f(family);
    f.setPointSizeF(pt);
    f.setItalic(italic);
    l->setFont(f);
    l->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, vbColor(colour));
    l->setPalette(p);
    l->move(twipsToPx(x), twipsToPx(y));
    return l;
}

} // namespace

// The widgets are built before the connects, because cmd_ok, txt_pw, cmd_exit and Label8 stay null
// until the builders run. Form_Load runs last because it fills cb_user and Label3.
w_login::w_login(PasswordBackoff::Clock clock, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
    , m_backoff(std::move(clock))
{
    setObjectName(QStringLiteral("w_login"));
    setWindowTitle(QStringLiteral("登陆"));
    setFixedSize(twipsToPx(4920), twipsToPx(3660));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(0xC0C0C0));
    setPalette(pal);
    buildTitle();
    buildFields();
    buildCloseMark();
    connect(cmd_ok, &QPushButton::clicked, this, &w_login::check_login);
    // Enter in the password box and the 确定 button both lead to the same check.
    connect(txt_pw, &QLineEdit::returnPressed, this, &w_login::check_login);
    connect(cmd_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Label8, &ClickLabel::clicked, this, &QDialog::reject);

    Form_Load();
}

// The station's title and version, each over a lighter shadow.
void w_login::buildTitle()
{
    const AppState &s = appState();
    auto *Label5 = titleLabel(this, 135, 405, QStringLiteral("楷体"), 15.75, true, 0xFF0000);
    auto *Label4 = titleLabel(this, 180, 405, QStringLiteral("楷体"), 15.75, true, 0xFF8080);
    auto *Label6 = titleLabel(this, 4005, 720, QStringLiteral("楷体"), 10.5, true, 0xC00000);
    auto *Label7 = titleLabel(this, 4050, 720, QStringLiteral("楷体"), 10.5, true, 0xFF8080);
    for (QLabel *l : {Label4, Label5}) {
        l->setText(s.g_station_title);
        l->adjustSize();
    }
    for (QLabel *l : {Label6, Label7}) {
        l->setText(s.g_version_label);
        l->adjustSize();
    }
    // The copies drawn 45 further right are lowered beneath the others, so they show only as an
    // offset shadow.
    Label4->lower();
    Label7->lower();
}

// The user name and password with their labels, the initial password's hint, 确定 and 取消.
void w_login::buildFields()
{
    auto *Label1 = new QLabel(QStringLiteral("用户名："), this);
    Label1->move(twipsToPx(900), twipsToPx(1440));
    cb_user = new QComboBox(this);
    cb_user->setObjectName(QStringLiteral("cb_user"));
    cb_user->setGeometry(twipsToPx(1890), twipsToPx(1395), twipsToPx(2175), twipsToPx(345));
    // A list that drops below the box: laid over it, a list of one name looks as if the click
    // did nothing.
    cb_user->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    auto *Label2 = new QLabel(QStringLiteral("密  码："), this);
    Label2->move(twipsToPx(900), twipsToPx(2025));
    txt_pw = new QLineEdit(this);
    txt_pw->setObjectName(QStringLiteral("txt_pw"));
    txt_pw->setEchoMode(QLineEdit::Password);
    txt_pw->setGeometry(twipsToPx(1890), twipsToPx(1935), twipsToPx(2175), twipsToPx(345));
    // The hint carries the initial password in clear text. It stays hidden until Form_Load decides
    // whether to show it.
    Label3 = new QLabel(QStringLiteral("初始密码:") + users::initialPassword(), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->move(twipsToPx(1935), twipsToPx(2385));
    Label3->hide();
    cmd_ok = new QPushButton(QStringLiteral("确定"), this);
    cmd_ok->setObjectName(QStringLiteral("cmd_ok"));
    cmd_ok->setGeometry(twipsToPx(900), twipsToPx(2790), twipsToPx(1215), twipsToPx(405));
    cmd_exit = new QPushButton(QStringLiteral("取消"), this);
    cmd_exit->setObjectName(QStringLiteral("cmd_exit"));
    cmd_exit->setGeometry(twipsToPx(2655), twipsToPx(2790), twipsToPx(1215), twipsToPx(405));
    // Enter anywhere but the password box does nothing.
    cmd_ok->setAutoDefault(false);
    cmd_exit->setAutoDefault(false);
}

// The white "x" in the corner of the frameless window.
void w_login::buildCloseMark()
{
    Label8 = new ClickLabel(QStringLiteral("x"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    QFont xf(QStringLiteral("宋体"));
    xf.setPointSize(15);
    xf.setBold(true);
    Label8->setFont(xf);
    QPalette xp = Label8->palette();
    xp.setColor(QPalette::WindowText, Qt::white);
    Label8->setPalette(xp);
    Label8->move(twipsToPx(4590), twipsToPx(45));
}

void w_login::Form_Load()
{
    // The user files must exist before the list is read from them.
    users::ensureUserFiles();
    cb_user->addItems(users::loadUserList());
    // With no users the index stays -1, so check_login treats every try as unlisted and fails it.
    if (cb_user->count() > 0)
        cb_user->setCurrentIndex(0);
    // The hint follows the administrator's password, not the selected user's.
    Label3->setVisible(users::hasInitialPassword(users::adminName()));
    txt_pw->setFocus();
}

void w_login::check_login()
{
    const QString name = cb_user->currentText();
    const bool listed = cb_user->currentIndex() >= 0;
    // The back-off is the user's, kept in the user's entry across restarts.
    if (listed)
        m_backoff.restore(users::loadBackoff(name));
    const qint64 wait = m_backoff.waitMs();
    if (wait > 0) {
        // Milliseconds are rounded up to whole seconds: 1500 gives (1500+999)/1000 = 2, and 1
        // gives 1.
        msgbox(QStringLiteral("密码错误次数过多，请 %1 秒后再试。").arg((wait + 999) / 1000), MB_OK,
               MB_EXCLAMATION, QString(), this);
        txt_pw->setFocus();
        return;
    }
    // A damaged entry is refused without counting as a failed try.
    if (listed && users::passwordEntryDamaged(name)) {
        msgbox(QStringLiteral("用户“%1”的密码记录已损坏，无法登录，请由管理员重新设置该用户的密码。").arg(name), MB_OK,
               MB_EXCLAMATION, QString(), this);
        return;
    }
    // An unlisted name always fails and counts. Its back-off is kept only in memory, because there
    // is no entry to save it to.
    if (!listed || !users::verifyPassword(name, txt_pw->text())) {
        m_backoff.failed();
        if (listed)
            users::saveBackoff(name, m_backoff.state());
        msgbox(QStringLiteral("密码不正确！"), MB_OK, MB_NOICON, QString(), this);
        txt_pw->setFocus();
        return;
    }
    // The back-off is cleared before the new-password prompt. If that prompt fails, the dialog
    // stays open with the user not logged in.
    m_backoff.succeeded();
    users::saveBackoff(name, m_backoff.state());
    if (users::hasInitialPassword(name) && !askNewPassword(name))
        return;
    users::applyLogin(name);
    txt_pw->clear();
    accept();
}

// Returns true only after the new password is stored. A cancel, an empty entry, a repeat of the
// initial password, a mismatch or a failed store each return false.
bool w_login::askNewPassword(const QString &name)
{
    // The initial password is known to everyone: it opens nothing until it is replaced.
    bool ok = false;
    const QString pw = inputbox(QStringLiteral("这是初始密码，请输入您的新登录密码："), QStringLiteral("更改登录密码"),
                                QString(), &ok, true, this);
    if (!ok || pw.isEmpty())
        return false;
    if (pw == users::initialPassword()) {
        msgbox(QStringLiteral("新密码不能与初始密码相同！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    // Typed unseen: a typo asked only once would lock the user out for good.
    const QString again = inputbox(QStringLiteral("请再次输入新登录密码："), QStringLiteral("更改登录密码"),
                                   QString(), &ok, true, this);
    if (!ok)
        return false;
    if (again != pw) {
        msgbox(QStringLiteral("两次输入的新密码不一致，密码未更改！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    // A failed store returns false without a message here.
    if (!users::setPassword(name, pw))
        return false;
    // Changing the administrator's initial password hides the hint.
    Label3->setVisible(users::hasInitialPassword(users::adminName()));
    return true;
}

// Stores the cursor's offset from the frame's corner. A press at (500,300) with the frame at
// (400,250) stores (100,50).
void w_login::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

// Keeps that offset under the cursor. With the stored (100,50), moving to (520,310) puts the frame
// at (420,260).
void w_login::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
    QDialog::mouseMoveEvent(event);
}
