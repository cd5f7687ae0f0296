// Each right, granted or not, changes what the operator can do through the window that tests
// it; the lock screen and the password change answer only to the logged-in user's password.
#include "capture/capturewindow.h"
#include "common/reportboxes.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "widgets/clicklabel.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/users/userstore.h"
#include "frame/users/w_lock.h"
#include "frame/users/w_user.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "report/reportdocs.h"
#include "templates/frmbook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

const QString kNoRight =
    QStringLiteral("很抱歉，您没有权限执行本操作，如需要执行本操作，请使用[管理员]登录，到“用户设置”里开放相应权限即可！");
const QString kNoAdmin = QStringLiteral("此为[管理员]专有权限，请使用管理员身份登录！");

bool &rightOf(int i)
{
    AppState &s = appState();
    bool *r[] = {&s.g_right_user_admin, &s.g_right_delete, &s.g_right_report_design, &s.g_right_settings,
                 &s.g_right_video_settings, &s.g_right_image_settings, &s.g_right_modify_report,
                 &s.g_right_templates};
    return *r[i];
}

bool askedFor(const QString &text)
{
    for (const DialogSeam::Asked &a : DialogSeam::asked())
        if (a.text.contains(text))
            return true;
    return false;
}

QString lastMessage()
{
    const QStringList m = DialogSeam::messages();
    return m.isEmpty() ? QString() : m.last();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;

    // A run logged in as user name with password pw.
    void logIn(const QString &name, const QString &pw)
    {
        QVERIFY(users::ensureUserFiles());
        if (name != users::adminName()) {
            QVERIFY(users::saveUserList({users::adminName(), name}));
            users::Rights r;
            r.fill(true);
            QVERIFY(users::writeRights(name, r));
        }
        QVERIFY(users::setPassword(name, pw));
        users::applyLogin(name);
    }

private Q_SLOTS:
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        DialogSeam::reset();
    }
    void cleanup()
    {
        delete w_lock::existing();
        delete w_user::existing();
        unloadStation();
        st.reset();
    }

    void eachRightGuardsItsWindow_data()
    {
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("whenGranted");   // what the operator then gets asked, if anything
        const char *const names[] = {"用户设置", "删除病历", "报告设计", "系统设置", "视频设置", "图像设置", "修改报告", "模板管理"};
        // 报告设计 granted goes on to look for the designer program, which a test station lacks.
        const QString granted[] = {QString(), QStringLiteral("警告：本功能仅用于"), QStringLiteral("没有找到报告设计程序"), QString(),
                                   QStringLiteral("请输入密码"), QString(), QString(), QString()};
        for (int i = 0; i < users::kRightCount; ++i) {
            QTest::addRow("%s granted", names[i]) << i << true << granted[i];
            QTest::addRow("%s denied", names[i]) << i << false << QString();
        }
    }
    void eachRightGuardsItsWindow()
    {
        QFETCH(int, right);
        QFETCH(bool, granted);
        QFETCH(QString, whenGranted);
        // The right comes from the user's stored section through the login, as at a start.
        QVERIFY(users::ensureUserFiles());
        QVERIFY(users::saveUserList({users::adminName(), QStringLiteral("李医生")}));
        users::Rights stored;
        stored.fill(true);
        stored[right] = granted;
        QVERIFY(users::writeRights(QStringLiteral("李医生"), stored));
        users::applyLogin(QStringLiteral("李医生"));
        for (int i = 0; i < users::kRightCount; ++i)
            QCOMPARE(rightOf(i), i != right || granted);
        DialogSeam::queueAnswer(ID_NO);

        auto *list = qobject_cast<w_imglist *>(mdi->dock->panel(QStringLiteral("w_imglist")));
        auto *book = qobject_cast<frmBook *>(mdi->dock->panel(QStringLiteral("frmBook")));
        switch (right) {
        case 0: mdi->menu_user->trigger(); break;
        case 1: mdi->m_syssave->trigger(); break;
        case 2: mdi->menu_rtpdsgn->trigger(); break;
        case 3: mdi->menu_looks->trigger(); break;
        case 4:
            QVERIFY(stationWindows().g_capture_window);
            stationWindows().g_capture_window->cmd_vset_Click();
            break;
        case 5:
            QVERIFY(list);
            list->exbt_changyang->click();
            break;
        case 6:
            reportInFront().setOpened(true);
            reportdocs::saveBg();
            reportInFront().setOpened(false);
            break;
        case 7:
            QVERIFY(book);
            book->exbt_mbgl->click();
            break;
        }
        const QStringList shown = DialogSeam::messages();
        QCOMPARE(shown.contains(right == 0 ? kNoAdmin : kNoRight), !granted);
        if (right == 0)
            QCOMPARE(bool(w_user::existing()), granted);
        if (!whenGranted.isEmpty())
            QCOMPARE(askedFor(whenGranted), granted);
    }

    void userAdministration()
    {
        logIn(users::adminName(), QStringLiteral("adm-1"));
        w_user *w = w_user::showFor(mdi);
        QCOMPARE(w->list1->count(), 1);
        QCOMPARE(w->txt_pw->echoMode(), QLineEdit::Password);
        QVERIFY(w->txt_pw->text().isEmpty());
        QVERIFY(w->ck_qx[0]->isChecked() && w->ck_qx[0]->isHidden());

        // 添加用户: the initial password (hashed), every right but user administration.
        DialogSeam::queueText(QStringLiteral("张医生"));
        w->cmd_add->click();
        QCOMPARE(w->list1->count(), 2);
        QVERIFY(w->ck_login->isHidden());
        QCOMPARE(w->loadedUser(), QStringLiteral("张医生"));
        QVERIFY(users::hasInitialPassword(QStringLiteral("张医生")));
        const users::Rights r = users::readRights(QStringLiteral("张医生"));
        for (int i = 0; i < users::kRightCount; ++i)
            QCOMPARE(r[i], i != 0);
        DialogSeam::queueText(QStringLiteral("张医生"));
        w->cmd_add->click();
        QCOMPARE(lastMessage(), QStringLiteral("该用户已经存在！"));
        DialogSeam::queueText(QStringLiteral("王[1]"));
        w->cmd_add->click();
        QCOMPARE(w->list1->count(), 2);
        // A name the rights file takes for an existing user's entry (edge blanks, letter
        // case) would overwrite that user's password and rights.
        const QByteArray rightsBefore = bytesOf(users::rightsPath());
        for (const QString &name : {users::adminName() + QLatin1Char(' '), QStringLiteral(" 张医生")}) {
            DialogSeam::queueText(name);
            w->cmd_add->click();
            QCOMPARE(lastMessage(), QStringLiteral("该用户已经存在！"));
        }
        QCOMPARE(users::sameEntry({QStringLiteral("admin")}, QStringLiteral("Admin ")), QStringLiteral("admin"));
        QCOMPARE(w->list1->count(), 2);
        QCOMPARE(bytesOf(users::rightsPath()), rightsBefore);

        // 保存修改 saves the loaded user, whatever the keyboard selected meanwhile; an empty
        // password box keeps the password.
        w->list1->setCurrentRow(0);
        w->ck_qx[1]->setChecked(false);
        w->cmd_save->click();
        QVERIFY(!users::readRights(QStringLiteral("张医生"))[1]);
        QVERIFY(users::readRights(users::adminName())[1]);
        QVERIFY(users::hasInitialPassword(QStringLiteral("张医生")));
        w->txt_pw->setText(QStringLiteral("neu-9"));
        w->cmd_save->click();
        QVERIFY(w->txt_pw->text().isEmpty());
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("neu-9")));
        QVERIFY(!bytesOf(users::rightsPath()).contains("neu-9"));
        QCOMPARE(lastMessage(), QStringLiteral("设置的权限将在退出软件重新进入后生效。"));
        // Saving another user leaves the login switch alone.
        QCOMPARE(ini_read(QStringLiteral("b_login"), QStringLiteral("value"), st->setIni()), QStringLiteral("t"));

        // 删除选中用户: never the administrator; a deleted user keeps its section.
        w->list1->setCurrentRow(0);
        w->cmd_del->click();
        QCOMPARE(lastMessage(), QStringLiteral("【管理员】用户不能删除！"));
        w->list1->setCurrentRow(1);
        w->cmd_del->click();
        QCOMPARE(users::loadUserList(), QStringList{users::adminName()});
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("neu-9")));

        // The administrator's save writes the login switch.
        QCOMPARE(w->loadedUser(), users::adminName());
        w->close();
        w = w_user::showFor(mdi);
        w->ck_login->setChecked(false);
        w->cmd_save->click();
        QCOMPARE(ini_read(QStringLiteral("b_login"), QStringLiteral("value"), st->setIni()), QStringLiteral("-1"));
        QVERIFY(!appState().g_login_off);
    }

    void changingOwnPassword()
    {
        logIn(QStringLiteral("张医生"), QStringLiteral("alt-1"));
        QCOMPARE(appState().g_user_name, QStringLiteral("张医生"));
        DialogSeam::queueText(QStringLiteral("falsch"));
        mdi->menu_pw->trigger();
        QCOMPARE(lastMessage(), QStringLiteral("密码不正确！"));
        DialogSeam::queueText(QStringLiteral("alt-1"));
        DialogSeam::queueText(QStringLiteral("neu-2"));
        DialogSeam::queueText(QStringLiteral("neu-3"));
        mdi->menu_pw->trigger();
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("alt-1")));
        DialogSeam::queueText(QStringLiteral("alt-1"));
        DialogSeam::queueText(QStringLiteral("neu-2"));
        DialogSeam::queueText(QStringLiteral("neu-2"));
        mdi->menu_pw->trigger();
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("neu-2")));
        QVERIFY(passwordMatches(appState().g_user_password, QStringLiteral("neu-2")));
        QVERIFY(!bytesOf(users::rightsPath()).contains("neu-2"));

        // With login off there is no own password to change.
        appState().g_login_off = true;
        DialogSeam::reset();
        mdi->menu_pw->trigger();
        QVERIFY(lastMessage().startsWith(QStringLiteral("用户登录功能已关闭")));
    }

    void lockOpensOnlyWithThePassword()
    {
        w_pkvkey *bar = w_pkvkey::existing();
        QVERIFY(bar);
        // Login off: no lock.
        Q_EMIT bar->bt_lock->clicked();
        QVERIFY(!w_lock::existing());

        logIn(QStringLiteral("张医生"), QStringLiteral("lock-1"));
        qint64 now = 5000000;
        w_lock *lock = w_lock::lockScreen([&now] { return now; });
        QVERIFY(lock->isVisible() && lock->isFullScreen());
        QVERIFY(lock->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(appState().g_screen_locked);

        // Keys that give no character do not ask; Enter and Esc do.
        DialogSeam::reset();
        QTest::keyClick(lock, Qt::Key_Shift);
        QTest::keyClick(lock, Qt::Key_Left);
        QTest::keyClick(lock, Qt::Key_F5);
        QVERIFY(DialogSeam::asked().isEmpty());
        QTest::keyClick(lock, Qt::Key_Escape);
        QCOMPARE(DialogSeam::asked().size(), 1);
        QCOMPARE(DialogSeam::asked().last().text, QStringLiteral("请输入您的登陆密码："));

        // Empty, wrong, close: still locked.
        lock->close();
        QVERIFY(lock->isVisible());
        for (const QString &wrong : {QStringLiteral("lock-2"), QStringLiteral("LOCK-1"), QStringLiteral("869")}) {
            DialogSeam::queueText(wrong);
            QVERIFY(!lock->ask_unlock());
        }
        QCOMPARE(DialogSeam::messages().count(QStringLiteral("密码错误！")), 3);
        QTest::mouseClick(lock, Qt::LeftButton);
        QVERIFY(w_lock::existing() && appState().g_screen_locked);
        // After three wrong tries the right one waits too.
        DialogSeam::queueText(QStringLiteral("lock-1"));
        QVERIFY(!lock->ask_unlock());
        now += 1000;
        DialogSeam::queueText(QStringLiteral("lock-1"));
        QVERIFY(lock->ask_unlock());
        QTRY_VERIFY(!w_lock::existing());
        QVERIFY(!appState().g_screen_locked);
    }

    // 保存修改 with a new password gives it to the user loaded in 用户管理; the lock opens with
    // the logged-in user's password, so it follows only a change of that user's own.
    void savedPasswordAndTheLock_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("another user's") << false;
        QTest::newRow("own") << true;
    }
    void savedPasswordAndTheLock()
    {
        QFETCH(bool, own);
        const QString admin = users::adminName(), other = QStringLiteral("张医生");
        logIn(admin, QStringLiteral("adm-1"));
        QVERIFY(users::saveUserList({admin, other}));
        QVERIFY(users::setPassword(other, QStringLiteral("zhang-1")));
        const QString target = own ? admin : other, untouched = own ? other : admin;
        const QString untouchedHash = users::storedPassword(untouched);

        w_user *w = w_user::showFor(mdi);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QListWidgetItem *item = w->list1->findItems(target, Qt::MatchExactly).value(0);
        QVERIFY(item);
        QTest::mouseClick(w->list1->viewport(), Qt::LeftButton, {}, w->list1->visualItemRect(item).center());
        QCOMPARE(w->loadedUser(), target);
        w->txt_pw->setText(QStringLiteral("neu-2"));
        w->cmd_save->click();
        w->close();
        QVERIFY(users::verifyPassword(target, QStringLiteral("neu-2")));
        QCOMPARE(users::storedPassword(untouched), untouchedHash);

        qint64 now = 5000000;
        w_lock *lock = w_lock::lockScreen([&now] { return now; });
        DialogSeam::queueText(own ? QStringLiteral("adm-1") : QStringLiteral("neu-2"));
        QVERIFY(!lock->ask_unlock());
        QVERIFY(w_lock::existing() && appState().g_screen_locked);
        DialogSeam::queueText(own ? QStringLiteral("neu-2") : QStringLiteral("adm-1"));
        QVERIFY(lock->ask_unlock());
        QTRY_VERIFY(!w_lock::existing());
    }

    // After a password that does not open it the lock holds the keyboard again: a key typed
    // into the station's window behind it asks for the password and reaches no report box.
    void lockKeepsTheKeyboard_data()
    {
        QTest::addColumn<QStringList>("answers");   // one try each; none: one try given up
        QTest::newRow("wrong") << QStringList{"falsch"};
        QTest::newRow("given up") << QStringList{};
        QTest::newRow("empty") << QStringList{""};
        QTest::newRow("right one while waiting") << QStringList{"a", "b", "c", "lock-1"};
    }
    void lockKeepsTheKeyboard()
    {
        QFETCH(QStringList, answers);
        logIn(QStringLiteral("张医生"), QStringLiteral("lock-1"));
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        QVERIFY(cur && !cur->editor()->tabStops().isEmpty());
        QWidget *box = cur->editor()->tabStops().first();
        box->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), box);
        const QString before = textOf(box);

        qint64 now = 5000000;
        w_lock *lock = w_lock::lockScreen([&now] { return now; });
        QTRY_COMPARE(QApplication::activeWindow(), lock);
        for (const QString &a : answers)
            DialogSeam::queueText(a);
        for (int i = 0; i < qMax(1, answers.size()); ++i)
            QVERIFY(!lock->ask_unlock());
        QVERIFY(w_lock::existing());
        // No box of the station keeps the focus under the lock (the lock, a window without
        // boxes, may or may not count as focused itself).
        QCOMPARE(QApplication::activeWindow(), lock);
        QVERIFY(!QApplication::focusWidget() || QApplication::focusWidget() == lock);

        DialogSeam::reset();
        // The second key comes after the lock's own question was given up.
        QTest::keyClick(mdi->windowHandle(), Qt::Key_X);
        QTest::keyClick(mdi->windowHandle(), Qt::Key_Y);
        QCOMPARE(DialogSeam::asked().size(), 2);
        for (const DialogSeam::Asked &a : DialogSeam::asked())
            QCOMPARE(a.text, QStringLiteral("请输入您的登陆密码："));
        QCOMPARE(textOf(box), before);
    }

    void starField()
    {
        logIn(QStringLiteral("张医生"), QStringLiteral("lock-1"));
        w_lock *lock = w_lock::lockScreen();
        const auto &p = lock->particles();
        const double cx = lock->width() / 2.0;
        for (int i = 1; i <= w_lock::kParticles; ++i) {
            QCOMPARE(p[i].x, cx);
            QVERIFY(p[i].dx != 0 && qAbs(p[i].dx) <= 28);
            QVERIFY(p[i].dy != 0 && qAbs(p[i].dy) <= 18);
        }
        lock->Timer1_Timer();
        for (int i = 1; i <= w_lock::kParticles; ++i)
            QVERIFY(p[i].x != cx);
        // Particles that leave the window start again from the centre.
        for (int t = 0; t < 200; ++t)
            lock->Timer1_Timer();
        for (int i = 1; i <= w_lock::kParticles; ++i)
            QVERIFY(p[i].x >= 0 && p[i].x <= lock->width() && p[i].y >= 0 && p[i].y <= lock->height());
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
