// Users, passwords and the login: the user files never hold a clear password, the rights read
// back as stored, wrong passwords slow down, and the login fills the application state.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "frame/users/userstore.h"
#include "frame/users/w_login.h"
#include "widgets/clicklabel.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/password.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    qint64 now = 0;

    PasswordBackoff::Clock clock()
    {
        return [this] { return now; };
    }
    void addUser(const QString &name, const QString &password, const users::Rights &rights)
    {
        QStringList names = users::loadUserList();
        names << name;
        QVERIFY(users::saveUserList(names));
        QVERIFY(users::setPassword(name, password));
        QVERIFY(users::writeRights(name, rights));
    }
    bool login(w_login &dlg, const QString &name, const QString &password)
    {
        dlg.cb_user->setCurrentIndex(dlg.cb_user->findText(name));
        dlg.txt_pw->setText(password);
        QTest::keyClick(dlg.txt_pw, Qt::Key_Return);
        return dlg.result() == QDialog::Accepted;
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>(false);
        QVERIFY(st->isValid());
        now = 1000000;
    }
    void cleanup() { st.reset(); }

    void newStationGetsHashedAdministrator()
    {
        QVERIFY(users::ensureUserFiles());
        QCOMPARE(bytesOf(users::listPath()), toGbk(QStringLiteral("管理员\r\n")));
        const QByteArray rights = bytesOf(users::rightsPath());
        QVERIFY(!rights.contains("869"));
        QVERIFY(users::storedPassword(users::adminName()).startsWith(QLatin1String("$argon2id$")));
        for (const QString &key : users::rightKeys())
            QCOMPARE(ini_read(users::adminName(), key, users::rightsPath()), QStringLiteral("1"));
        QVERIFY(users::verifyPassword(users::adminName(), QStringLiteral("869")));
        QVERIFY(!users::verifyPassword(users::adminName(), QStringLiteral("868")));
        QVERIFY(users::hasInitialPassword(users::adminName()));
        QVERIFY(users::setPassword(users::adminName(), QStringLiteral("k7-Feld")));
        QVERIFY(!users::hasInitialPassword(users::adminName()));
        QVERIFY(!bytesOf(users::rightsPath()).contains("k7-Feld"));
    }

    void oneMissingFileResetsNothing()
    {
        // The names alone: no password is made up for anyone.
        QVERIFY(users::saveUserList({users::adminName(), QStringLiteral("张医生")}));
        QVERIFY(users::ensureUserFiles());
        QVERIFY(!QFile::exists(users::rightsPath()));
        QVERIFY(!users::verifyPassword(users::adminName(), QStringLiteral("869")));
        // The passwords alone: the administrator keeps his own.
        QVERIFY(QFile::remove(users::listPath()));
        QVERIFY(users::setPassword(users::adminName(), QStringLiteral("own-pw")));
        QVERIFY(users::ensureUserFiles());
        QVERIFY(!QFile::exists(users::listPath()));
        QCOMPARE(users::loadUserList(), QStringList{users::adminName()});
        QVERIFY(!users::verifyPassword(users::adminName(), QStringLiteral("869")));
        QVERIFY(users::verifyPassword(users::adminName(), QStringLiteral("own-pw")));
    }

    void clearPasswordOfOlderStationIsHashedAtLogin()
    {
        QVERIFY(ini_write(QStringLiteral("张医生"), QStringLiteral("height"), QStringLiteral("clear-7931"),
                          users::rightsPath()));
        QVERIFY(!users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("clear-7932")));
        QVERIFY(bytesOf(users::rightsPath()).contains("clear-7931"));
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("clear-7931")));
        QVERIFY(!bytesOf(users::rightsPath()).contains("clear-7931"));
        QVERIFY(users::verifyPassword(QStringLiteral("张医生"), QStringLiteral("clear-7931")));
        // No stored password opens nothing, also not the text a missing key reads as.
        QVERIFY(!users::verifyPassword(QStringLiteral("李医生"), QStringLiteral("-1")));
        QVERIFY(!users::verifyPassword(QStringLiteral("李医生"), QString()));
    }

    void storedRight_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("granted");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("-1") << "-1" << false;
        QTest::newRow("not a number") << "ja" << false;
        QTest::newRow("2") << "2" << true;
    }
    void storedRight()
    {
        QFETCH(QString, value);
        QFETCH(bool, granted);
        const QString name = QStringLiteral("王医生");
        for (int i = 0; i < users::kRightCount; ++i) {
            ini_delete(name, QString(), users::rightsPath());
            ini_write(name, QStringLiteral("bqx_none"), QStringLiteral("1"), users::rightsPath());
            if (!value.isNull())
                ini_write(name, users::rightKeys().at(i), value, users::rightsPath());
            const users::Rights r = users::readRights(name);
            for (int j = 0; j < users::kRightCount; ++j)
                QCOMPARE(r[j], j == i && granted);
        }
    }

    void oneRoutineForEveryPassword()
    {
        const QString a = passwordHash(QStringLiteral("geheim"));
        const QString b = passwordHash(QStringLiteral("geheim"));
        QVERIFY(a != b);   // salted
        QVERIFY(passwordMatches(a, QStringLiteral("geheim")) && passwordMatches(b, QStringLiteral("geheim")));
        QVERIFY(!passwordMatches(a, QStringLiteral("Geheim")));
        // The older SHA-256 form keeps working; a clear text is no hash and matches nothing.
        const QString old = legacySha256Hash(QStringLiteral("neu-42"), QStringLiteral("ab12"));
        QVERIFY(passwordMatches(old, QStringLiteral("neu-42")));
        QVERIFY(!passwordMatches(old, QStringLiteral("neu-43")));
        QVERIFY(!passwordMatches(QStringLiteral("geheim"), QStringLiteral("geheim")));
        // The station hashes at the interactive cost; the fixture's cheap hashes carry their own
        // cost and verify alike.
        QVERIFY(a.startsWith(QStringLiteral("$argon2id$v=19$m=8,t=1,")));
        setPasswordCostForTests(PasswordCost::Interactive);
        const QString real = passwordHash(QStringLiteral("geheim"));
        setPasswordCostForTests(PasswordCost::TestMinimum);
        QVERIFY2(real.startsWith(QStringLiteral("$argon2id$v=19$m=65536,t=2,")), qPrintable(real));
        QVERIFY(passwordMatches(real, QStringLiteral("geheim")) && !passwordMatches(real, QStringLiteral("geheim ")));
    }

    void backoffGrowsAfterThreeWrongTries()
    {
        PasswordBackoff b(clock());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(b.waitMs(), 0);
            b.failed();
        }
        const QList<qint64> waits = {1000, 2000, 4000, 8000, 16000, 30000, 30000};
        for (qint64 w : waits) {
            QCOMPARE(b.waitMs(), w);
            now += w - 1;
            QCOMPARE(b.waitMs(), 1);
            now += 1;
            QCOMPARE(b.waitMs(), 0);
            b.failed();
        }
        b.succeeded();
        QCOMPARE(b.waitMs(), 0);
    }

    // A last failure later than now (the clock set back, a kept time from the future) locks
    // nobody out until the clock gets there; a failure at this very moment waits in full.
    void backoffAfterTheClockWasSetBack_data()
    {
        QTest::addColumn<qint64>("lastFailure");   // from now
        QTest::addColumn<qint64>("wait");
        QTest::newRow("now") << qint64(0) << qint64(2000);
        QTest::newRow("a millisecond ago") << qint64(-1) << qint64(1999);
        QTest::newRow("a millisecond ahead") << qint64(1) << qint64(0);
        QTest::newRow("an hour ahead") << qint64(3600000) << qint64(0);
        QTest::newRow("a year ahead") << qint64(365) * 86400000 << qint64(0);
    }
    void backoffAfterTheClockWasSetBack()
    {
        QFETCH(qint64, lastFailure);
        QFETCH(qint64, wait);
        now = 1700000000000;
        PasswordBackoff b(clock());
        b.restore({4, now + lastFailure});
        QCOMPARE(b.waitMs(), wait);
        // Failed on a clock set back: the wait counts from then.
        if (lastFailure > 0) {
            b.failed();
            QCOMPARE(b.waitMs(), 4000);
            now += 4000;
            QCOMPARE(b.waitMs(), 0);
        }
    }

    // The login after the clock was set back an hour past the last wrong passwords: the right
    // password opens at once.
    void loginAfterTheClockWasSetBack()
    {
        users::ensureUserFiles();
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), users::Rights{});
        now = 1700000000000;
        {
            w_login dlg(clock());
            for (int i = 0; i < 3; ++i)
                QVERIFY(!login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-2")));
        }
        now -= 3600000;
        w_login again(clock());
        DialogSeam::reset();
        QVERIFY2(login(again, QStringLiteral("张医生"), QStringLiteral("zh-1")), qPrintable(DialogSeam::messages().join(QLatin1Char('|'))));
    }

    void firstLoginReplacesInitialPassword()
    {
        w_login dlg(clock());
        QCOMPARE(dlg.cb_user->count(), 1);
        QVERIFY(dlg.Label3->isVisibleTo(&dlg));
        QCOMPARE(dlg.Label3->text(), QStringLiteral("初始密码:869"));
        // Cancelling the new password leaves the login open.
        QVERIFY(!login(dlg, users::adminName(), QStringLiteral("869")));
        DialogSeam::queueText(QStringLiteral("869"));
        QVERIFY(!login(dlg, users::adminName(), QStringLiteral("869")));
        QVERIFY(DialogSeam::messages().contains(QStringLiteral("新密码不能与初始密码相同！")));
        // Asked twice: a second entry that differs changes nothing, the initial one still opens.
        DialogSeam::queueText(QStringLiteral("Lamp-2"));
        DialogSeam::queueText(QStringLiteral("Lamp-3"));
        QVERIFY(!login(dlg, users::adminName(), QStringLiteral("869")));
        QVERIFY(DialogSeam::messages().contains(QStringLiteral("两次输入的新密码不一致，密码未更改！")));
        QVERIFY(users::hasInitialPassword(users::adminName()));
        DialogSeam::queueText(QStringLiteral("Lamp-2"));
        DialogSeam::queueText(QStringLiteral("Lamp-2"));
        QVERIFY(login(dlg, users::adminName(), QStringLiteral("869")));
        QCOMPARE(appState().g_user_name, users::adminName());
        QVERIFY(!appState().g_login_off);
        QVERIFY(passwordMatches(appState().g_user_password, QStringLiteral("Lamp-2")));
        QVERIFY(!bytesOf(users::rightsPath()).contains("Lamp-2"));
        w_login again(clock());
        QVERIFY(!again.Label3->isVisibleTo(&again));
    }

    void loginGrantsExactlyTheStoredRights()
    {
        users::ensureUserFiles();
        users::Rights r{};
        r[1] = r[4] = r[6] = true;
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), r);
        w_login dlg(clock());
        QCOMPARE(dlg.cb_user->count(), 2);
        QVERIFY(login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-1")));
        const AppState &s = appState();
        const bool got[] = {s.g_right_user_admin, s.g_right_delete, s.g_right_report_design, s.g_right_settings,
                            s.g_right_video_settings, s.g_right_image_settings, s.g_right_modify_report,
                            s.g_right_templates};
        for (int i = 0; i < users::kRightCount; ++i)
            QCOMPARE(got[i], r[i]);
        QCOMPARE(s.g_user_name, QStringLiteral("张医生"));
    }

    // A user whose stored password is empty (an entry emptied by hand or by another program)
    // is not let in by an empty password typed: the login is refused and the entry stays empty,
    // no password made for it.
    void emptyStoredPasswordOpensNothing()
    {
        users::ensureUserFiles();
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), users::Rights{});
        QVERIFY(ini_write(QStringLiteral("张医生"), QStringLiteral("height"), QString(), users::rightsPath()));
        QCOMPARE(users::storedPassword(QStringLiteral("张医生")), QString());
        w_login dlg(clock());
        QVERIFY(!login(dlg, QStringLiteral("张医生"), QString()));
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("密码不正确！")});
        QVERIFY(appState().g_user_name != QStringLiteral("张医生"));
        QCOMPARE(users::storedPassword(QStringLiteral("张医生")), QString());
    }

    void wrongPasswordsSlowDown()
    {
        users::ensureUserFiles();
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), users::Rights{});
        w_login dlg(clock());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-2")));
        QCOMPARE(DialogSeam::messages().count(QStringLiteral("密码不正确！")), 3);
        // Within the wait even the right password is not looked at.
        QVERIFY(!login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-1")));
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("密码错误次数过多，请 1 秒后再试。"));
        now += 1000;
        QVERIFY(login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-1")));
    }

    // The back-off is the user's and outlives the login window: a restart (a new window)
    // does not give three more tries.
    void backoffOutlivesTheWindow()
    {
        users::ensureUserFiles();
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), users::Rights{});
        {
            w_login dlg(clock());
            for (int i = 0; i < 3; ++i)
                QVERIFY(!login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-2")));
        }
        w_login again(clock());
        QVERIFY(!login(again, QStringLiteral("张医生"), QStringLiteral("zh-1")));
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("密码错误次数过多，请 1 秒后再试。"));
        // Another user's tries are not held against this one.
        QVERIFY(users::setPassword(users::adminName(), QStringLiteral("adm-1")));
        QVERIFY(login(again, users::adminName(), QStringLiteral("adm-1")));
        now += 1000;
        w_login third(clock());
        QVERIFY(login(third, QStringLiteral("张医生"), QStringLiteral("zh-1")));
        QCOMPARE(users::loadBackoff(QStringLiteral("张医生")).failures, 0);
    }

    // A stored hash asking for a cost no hash of the station has is a damaged entry: said at
    // the login and never run (t=200 took 9 s a try, t can be 2^32 - 1).
    void damagedCostIsNotTried_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("as made") << "t=1" << "t=1" << false;
        QTest::newRow("200 passes") << "t=1" << "t=200" << true;
        QTest::newRow("2^32 - 1 passes") << "t=1" << "t=4294967295" << true;
        QTest::newRow("1 TB") << "m=8" << "m=1073741824" << true;
        QTest::newRow("two lanes") << "p=1" << "p=2" << true;
        QTest::newRow("not a number") << "t=1" << "t=+1" << true;
    }
    void damagedCostIsNotTried()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, damaged);
        users::ensureUserFiles();
        const QString stored = passwordHash(QStringLiteral("zh-1")).replace(from, to);
        QCOMPARE(passwordHashDamaged(stored), damaged);
        addUser(QStringLiteral("张医生"), QStringLiteral("zh-1"), users::Rights{});
        QVERIFY(ini_write(QStringLiteral("张医生"), QStringLiteral("height"), stored, users::rightsPath()));
        w_login dlg(clock());
        QCOMPARE(login(dlg, QStringLiteral("张医生"), QStringLiteral("zh-1")), !damaged);
        if (damaged)
            QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("密码记录已损坏")));
    }

    void cancellingEndsTheLogin_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cmd_exit";
        QTest::newRow("x") << "Label8";
        QTest::newRow("close") << "close";
    }
    void cancellingEndsTheLogin()
    {
        QFETCH(QString, how);
        w_login dlg(clock());
        dlg.show();
        if (how == QLatin1String("cmd_exit"))
            QTest::mouseClick(dlg.cmd_exit, Qt::LeftButton);
        else if (how == QLatin1String("Label8"))
            QTest::mouseClick(dlg.Label8, Qt::LeftButton);
        else
            dlg.close();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.isVisible());
        QVERIFY(appState().g_user_name.isEmpty());
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
