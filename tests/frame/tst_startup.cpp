// The start of the station on a throw-away station folder: examination number and folders,
// the staged database restore, steps that end the start, and the options of set.ini.
#include "capture/capturewindow.h"
#include "cases/casehooks.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/startup.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/users/userstore.h"
#include "frame/users/w_login.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"

#include <QMdiArea>
#include <QDate>
#include <QDir>
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QAction>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

namespace {

// A marker table tells the databases apart after the swap.
bool markDatabase(const QString &path, const QString &marker)
{
    // Opens the file under its own connection name, so the station's default connection is left
    // alone. It returns true only if both the CREATE and the INSERT succeed, so a file that
    // already has a marker table gives false.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mark"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE TABLE marker (name TEXT)"))
                 && q.exec(QStringLiteral("INSERT INTO marker VALUES ('%1')").arg(marker));
        }
        db.close();
    }
    // Runs after the block has closed, because the handle has to be gone before Qt can drop the
    // connection.
    QSqlDatabase::removeDatabase(QStringLiteral("mark"));
    return ok;
}

// Gives back the first marker row. The result is an empty string when the file cannot be opened,
// has no marker table or has no rows, and the callers compare that against "old" or "restored".
QString markerOf(const QString &path)
{
    QString name;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("read"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT name FROM marker")) && q.next())
                name = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("read"));
    return name;
}

// The month has no zero padding, so March gives "<year>-3/". The trailing slash lets callers
// append an examination number directly, and chopped(1) removes it to name the bare folder.
QString monthFolder()
{
    const QDate d = QDate::currentDate();
    return QStringLiteral("%1-%2/").arg(d.year()).arg(d.month());
}

} // namespace

// init gives every test function, and each of its data rows, a fresh station folder. cleanup
// unloads the station before dropping that folder.
class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

    // Runs the splash's Form_Load, which carries out the whole station start. The result is true
    // only when the main window was reached. The splash pointer is not kept here.
    bool start()
    {
        auto *splash = new w_qidong;
        return splash->Form_Load();
    }
    // A null QString deletes the key, so QString() in the data tables means "key missing". An
    // empty but non-null string is written as an empty value, which the examNumber "empty value"
    // row relies on.
    void setKey(const QString &section, const QString &key, const QString &value)
    {
        if (value.isNull())
            ini_delete(section, key, st->setIni());
        else
            ini_write(section, key, value, st->setIni());
    }

public:
    // Run as a child with ES_SWAP_STAGED_RESTORE=<station folder>: that start's swap alone.
    static void initMain()
    {
        // QTEST_MAIN calls this before the application object exists. In a child started with the
        // variable set, it runs only the swap for that folder and leaves through _Exit, with exit
        // code 1 on Failed and 0 otherwise. No test function and no destructor runs in that child.
        const QByteArray folder = qgetenv("ES_SWAP_STAGED_RESTORE");
        if (!folder.isEmpty())
            std::_Exit(swapStagedRestore(QString::fromLocal8Bit(folder)) == StagedRestore::Failed ? 1 : 0);
    }

private Q_SLOTS:
    // A fixture that failed to build stops this test before its body runs.
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
    }
    void cleanup()
    {
        // The station is unloaded before the fixture is reset, so the next test starts with no
        // station loaded.
        unloadStation();
        st.reset();
    }

    void startsInVideoView()
    {
        // Rights left from an earlier login in this process do not survive a start without one.
        AppState &s = appState();
        // The rights are held as pointers so that the same list can first be cleared and then
        // checked after the start.
        bool *rights[] = {&s.g_right_user_admin, &s.g_right_delete, &s.g_right_report_design, &s.g_right_settings,
                          &s.g_right_video_settings, &s.g_right_image_settings, &s.g_right_modify_report,
                          &s.g_right_templates};
        for (bool *r : rights)
            *r = false;
        // A user name left over from earlier; the start without login has to clear it.
        s.g_user_name = QStringLiteral("张医生");
        QVERIFY(start());
        W_MDI *mdi = W_MDI::existing();
        QVERIFY(mdi && mdi->isVisible());
        QVERIFY(mdi->isMaximized());
        w_pkvkey *bar = w_pkvkey::existing();
        QVERIFY(bar && bar->isVisible());
        // Part of the main window, across its top, so no window manager can stack it under.
        QCOMPARE(bar->window(), mdi);
        // The bar's top-left corner sits at the main window's origin, and the next check makes it
        // span the full width.
        QCOMPARE(bar->mapTo(mdi, QPoint(0, 0)), QPoint(0, 0));
        QCOMPARE(bar->width(), mdi->width());
        QVERIFY(bar->Picture1->isVisible());
        // The picture lies wholly inside the bar, away from both edges.
        QVERIFY(bar->Picture1->x() > 0 && bar->Picture1->geometry().right() < bar->width());
        // The first tab's label is drawn in red, the second tab's text ends with the character
        // U+300A, and the third tab's image is hidden.
        QCOMPARE(bar->lbtab[0]->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(bar->lbtab[1]->text().endsWith(QChar(0x300A)));
        QVERIFY(bar->imtab[2]->isHidden());
        QVERIFY(mdi->op_now->isChecked());
        QVERIFY(activeReport() && activeReport()->tag() == QStringLiteral("rpt_cur"));
        // The title label is the station title with the fixed suffix " 2015版".
        QCOMPARE(bar->lb_kvname->text(), appState().g_station_title + QStringLiteral(" 2015版"));
        // A message box that names no title bears the station's.
        msgbox(QStringLiteral("提示"));
        // DialogSeam records every dialog that is asked, so the last entry is the message box just
        // shown.
        QCOMPARE(DialogSeam::asked().constLast().title, appState().g_station_title);
        QVERIFY(!appState().g_fields_loading);
        // The fixture switches login off: every right is granted, no user is named.
        QVERIFY(appState().g_login_off);
        for (bool *r : rights)
            QVERIFY(*r);
        QVERIFY(appState().g_user_name.isEmpty());
    }

    // With login on the login dialog comes first: cancelled, nothing else of the start runs;
    // a right password starts the station with that user's rights.
    void loginComesFirst_data()
    {
        // Both "-1" and a missing b_login key switch login on, so the dialog has to appear in all
        // three rows.
        QTest::addColumn<QString>("loginValue");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("-1, cancelled") << "-1" << true;
        QTest::newRow("missing, cancelled") << QString() << true;
        QTest::newRow("-1, logged in") << "-1" << false;
    }
    void loginComesFirst()
    {
        QFETCH(QString, loginValue);
        QFETCH(bool, cancel);
        setKey(QStringLiteral("b_login"), QStringLiteral("value"), loginValue);
        QVERIFY(users::ensureUserFiles());
        QVERIFY(users::setPassword(users::adminName(), QStringLiteral("adm-5")));
        // Only r[3] is set. The final checks read it back as g_right_settings, with delete and
        // user admin still off.
        users::Rights r{};
        r[3] = true;
        QVERIFY(users::writeRights(users::adminName(), r));
        bool seen = false;
        // Form_Load blocks in the login dialog's own event loop. A 10 ms timer keeps firing inside
        // that loop, so the lambda can find the dialog and either cancel it or fill in the
        // password.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dlg = qobject_cast<w_login *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            seen = true;
            // While the dialog is up, the main window must not exist yet.
            QVERIFY(!W_MDI::existing());
            if (cancel) {
                dlg->cmd_exit->click();
            } else {
                dlg->txt_pw->setText(QStringLiteral("adm-5"));
                dlg->cmd_ok->click();
            }
        });
        poll.start(10);
        std::unique_ptr<w_qidong> splash(new w_qidong);
        // After the dialog closes, Form_Load returns false if it was cancelled and true if the
        // login succeeded.
        const bool started = splash->Form_Load();
        poll.stop();
        QVERIFY(seen);
        QCOMPARE(started, !cancel);
        QCOMPARE(bool(W_MDI::existing()), !cancel);
        if (!cancel) {
            QVERIFY(!appState().g_login_off);
            QCOMPARE(appState().g_user_name, users::adminName());
            QVERIFY(appState().g_right_settings && !appState().g_right_delete && !appState().g_right_user_admin);
        }
        // The splash is handed to the event loop for deletion instead of being destroyed when the
        // unique_ptr goes out of scope.
        splash.release()->deleteLater();
    }

    void splashWithoutPicture()
    {
        // Removes the splash picture file from the station folder, so the start has to place the
        // labels by itself.
        QVERIFY(QFile::remove(st->path(QStringLiteral("s.q"))));
        QPointer<w_qidong> splash = new w_qidong;
        QVERIFY(splash->Form_Load());
        QVERIFY(splash);   // closed, deleted at the next turn of the event loop
        QCOMPARE(splash->lb_ver->text(), QStringLiteral("版本：2015版"));
        QVERIFY(!splash->lb_ver->isHidden() && !splash->lb_kvname->isHidden());
        const int middle = splash->img_qi->height() / 2;
        const QRect title = splash->lb_kvname->geometry();
        const QRect version = splash->lb_ver->geometry();
        // With no picture, the title sits about 33 px above the middle of img_qi and the version
        // about 33 px below it, allowing 2 px either way. The version is also centred
        // horizontally.
        QVERIFY(qAbs(title.center().y() - (middle - 33)) <= 2);
        QVERIFY(qAbs(version.center().y() - (middle + 33)) <= 2);
        QVERIFY(qAbs(version.center().x() - splash->img_qi->width() / 2) <= 2);
    }

    void captureBackend_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("windowClass");
        // The match is exact and case-sensitive. Only "wdm" or a missing key gives the WDM window
        // and only "sdk" gives the SDK window, while "SDK" and "usb" give no capture window.
        QTest::newRow("wdm") << "wdm" << "w_videowdm";
        QTest::newRow("missing: wdm") << QString() << "w_videowdm";
        QTest::newRow("sdk") << "sdk" << "w_videosdk";
        QTest::newRow("upper-case SDK: none") << "SDK" << QString();
        QTest::newRow("other text: none") << "usb" << QString();
    }
    void captureBackend()
    {
        QFETCH(QString, stored);
        QFETCH(QString, windowClass);
        setKey(QStringLiteral("视频接口类型"), QStringLiteral("value"), stored);
        QVERIFY(start());
        CaptureWindow *cw = stationWindows().g_capture_window;
        QCOMPARE(QString(cw ? cw->metaObject()->className() : ""), windowClass);
        // The stored text is kept as it is, even when it selects no window. Only a missing key is
        // replaced by "wdm".
        QCOMPARE(appState().g_video_interface, stored.isNull() ? QStringLiteral("wdm") : stored);
        // The video view: the live picture in front.
        QCOMPARE(W_MDI::existing()->captureVisible(), cw != nullptr);
        W_MDI::existing()->findChild<QPushButton *>(QStringLiteral("cmd_cj"))->click();   // nothing breaks without a window
    }

    void examNumber_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << QString() << "1";
        // "-1" counts the same as a missing key, and both start at examination 1. "0042" is kept
        // as text, so its leading zeros survive.
        QTest::newRow("-1") << "-1" << "1";
        QTest::newRow("leading zeros kept") << "0042" << "0042";
        // A counter that cannot be read no longer ends the start: the number after the last
        // saved examination is taken, written back and said.
        QTest::newRow("empty value") << "" << "1";
        QTest::newRow("not a number") << "abc" << "1";
    }
    void examNumber()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        setKey(QStringLiteral("标识号"), QStringLiteral("当前"), stored);
        QVERIFY(start());
        ExamDocument &cur = currentDocument();
        QCOMPARE(cur.id(), expected);
        QCOMPARE(ini_read(QStringLiteral("标识号"), QStringLiteral("当前"), st->setIni()), expected);
        // This is true exactly for the "empty value" and "not a number" rows. For those, one
        // message must be shown: the non-null value converts to 0 and is not the "0042" row.
        const bool unreadable = !stored.isNull() && stored.toInt() == 0 && stored != QLatin1String("0042");
        QCOMPARE(DialogSeam::messages().size(), unreadable ? 1 : 0);
        // The examination folder is <station>/<year-month>/<number>/, and the start creates its
        // image and avi subfolders.
        const QString examDir = st->path(monthFolder() + expected + QLatin1Char('/'));
        QCOMPARE(cur.dir(), examDir);
        QCOMPARE(cur.imageDir(), examDir + QStringLiteral("image/"));
        for (const char *sub : {"image", "avi"})
            QVERIFY2(QDir(examDir + QLatin1String(sub)).exists(), sub);
        // The station-wide folders are also created during the start.
        for (const char *folder : {"save", "save365", "report", "line/qm", "set_info/bg_info"})
            QVERIFY2(QDir(st->path(QLatin1String(folder))).exists(), folder);
    }

    void failedEarlyStepEndsStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("named");
        QTest::newRow("no database") << "database" << "kv.mdb";
        // The month folder's name is given without its trailing slash, since that is the path the
        // message has to name.
        QTest::newRow("month folder blocked") << "month" << monthFolder().chopped(1);
    }
    void failedEarlyStepEndsStart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, named);
        if (fault == QLatin1String("database"))
            QVERIFY(QFile::remove(st->dbPath()));
        else {
            // A plain file at the month folder's path stops the folder from being made.
            QFile block(st->path(monthFolder().chopped(1)));   // a file where the folder goes
            QVERIFY(block.open(QIODevice::WriteOnly));
        }
        QVERIFY(!start());
        QVERIFY(!W_MDI::existing());
        const QStringList shown = DialogSeam::messages();
        QCOMPARE(shown.size(), 1);
        // The single message has to name what failed and also the station folder, written with
        // native separators.
        QVERIFY2(shown[0].contains(named), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains(QDir::toNativeSeparators(st->dir())), qPrintable(shown[0]));
    }

    void stagedRestoreSwapsDatabase()
    {
        // The live database is marked "old" before being copied to kv_back.mdb, so the staged copy
        // starts as an exact twin.
        QVERIFY(markDatabase(st->dbPath(), QStringLiteral("old")));
        QVERIFY(QFile::copy(st->dbPath(), st->path(QStringLiteral("kv_back.mdb"))));
        {
            // The staged copy differs from the live one.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
            db.setDatabaseName(st->path(QStringLiteral("kv_back.mdb")));
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("UPDATE marker SET name = 'restored'"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("edit"));
        // Removes any earlier kv_2save.mdb, so the check after the start can only see what the
        // swap wrote.
        QFile::remove(st->path(QStringLiteral("kv_2save.mdb")));

        QVERIFY(start());
        // After the start, kv.mdb holds the staged copy and kv_2save.mdb holds the replaced one.
        // The staged file is gone and no message was shown.
        QCOMPARE(markerOf(st->dbPath()), QStringLiteral("restored"));
        QCOMPARE(markerOf(st->path(QStringLiteral("kv_2save.mdb"))), QStringLiteral("old"));
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // The swap of a staged restore killed as it begins each removal and rename of a file it
    // makes (strace's fault injection), then made by the next start: kv.mdb is the restored
    // database, kv_2save.mdb keeps the one the restore replaced (never overwritten by a second
    // swap), kv_back.mdb is gone and no copy cut short is left in the station folder.
    void stagedRestoreKilledAtEachStep()
    {
        // strace has to be present and also able to trace a trivial command. Environments that
        // forbid tracing fail this probe, and the test is skipped.
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty() || QProcess::execute(strace, {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                                           QStringLiteral("true")}) != 0)
            QSKIP("strace cannot trace here");
        int kills = 0;
        // Covers every call name through which a file removal or rename can reach the kernel, one
        // name at a time.
        for (const QString &call : {QStringLiteral("unlink"), QStringLiteral("unlinkat"), QStringLiteral("rename"),
                                    QStringLiteral("renameat"), QStringLiteral("renameat2")}) {
            // For each call name, run n kills the child at the n-th such call, starting from 1.
            for (int n = 1; n < 40; ++n) {
                const QString label = QStringLiteral("killed at %1 number %2").arg(call).arg(n);
                // Each run gets its own temporary folder holding a live "old" database and a
                // staged "restored" one.
                QTemporaryDir dir;
                const QString folder = dir.path() + QLatin1Char('/');
                const QString live = folder + QStringLiteral("kv.mdb"), back = folder + QStringLiteral("kv_back.mdb"),
                              keep = folder + QStringLiteral("kv_2save.mdb");
                QVERIFY(markDatabase(live, QStringLiteral("old")) && markDatabase(back, QStringLiteral("restored")));
                QProcess swap;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("ES_SWAP_STAGED_RESTORE"), folder);
                swap.setProcessEnvironment(env);
                // Runs this test binary again under strace, following forks and discarding the
                // trace. The environment variable makes initMain run only the swap. strace
                // delivers SIGKILL as the chosen call begins.
                swap.start(strace, {QStringLiteral("-qq"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                    QStringLiteral("-e"), QStringLiteral("inject=%1:signal=KILL:when=%2").arg(call).arg(n),
                                    QCoreApplication::applicationFilePath()});
                QVERIFY2(swap.waitForFinished(60000), qPrintable(label));
                // A kill can show up either as a crash exit or as exit code 128+9, and both are
                // counted as the child having been killed.
                const bool killed = swap.exitStatus() == QProcess::CrashExit || swap.exitCode() == 128 + 9;
                if (killed) {
                    ++kills;
                    // kv.mdb whole, one or the other; then the next start swaps.
                    const QString now = markerOf(live);
                    QVERIFY2(now == QLatin1String("old") || now == QLatin1String("restored"), qPrintable(label + now));
                    QCOMPARE(swapStagedRestore(folder) == StagedRestore::Failed, false);
                } else {
                    // A child that was not killed must have finished its swap cleanly; its stderr
                    // is added to the failure text.
                    QVERIFY2(swap.exitCode() == 0, qPrintable(label + QString::fromLocal8Bit(swap.readAllStandardError())));
                }
                // Whether or not the child was killed, the folder must end up with the restored
                // kv.mdb and the old kv_2save.mdb. No other entry, hidden ones included, may be
                // left behind.
                QVERIFY2(markerOf(live) == QLatin1String("restored"), qPrintable(label));
                QVERIFY2(markerOf(keep) == QLatin1String("old"), qPrintable(label + QStringLiteral(" kv_2save: ") + markerOf(keep)));
                const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
                QVERIFY2(left == QStringList({QStringLiteral("kv.mdb"), QStringLiteral("kv_2save.mdb")}),
                         qPrintable(label + QLatin1Char(' ') + left.join(QLatin1Char(' '))));
                // If no kill happened, the swap made fewer than n calls of this kind. A larger n
                // would not kill it either, so the loop moves on to the next call name.
                if (!killed)
                    break;   // the swap made fewer such calls than n
            }
        }
        // Across all call names, at least three runs must actually have been killed, so the checks
        // above really ran on interrupted swaps.
        QVERIFY2(kills >= 3, "the swap was never killed");
    }

    void failedRestoreKeepsDatabase()
    {
        QVERIFY(markDatabase(st->dbPath(), QStringLiteral("old")));
        QFile back(st->path(QStringLiteral("kv_back.mdb")));
        QVERIFY(back.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' form no SQLite header, so the staged restore cannot be used.
        back.write(QByteArray(4096, 'x'));   // not a database
        back.close();

        // The start still succeeds. The live database keeps its "old" marker, and exactly one
        // message names kv.mdb.
        QVERIFY(start());
        QCOMPARE(markerOf(st->dbPath()), QStringLiteral("old"));
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().at(0).contains(QStringLiteral("kv.mdb")));
    }

    // The image list's 大体标本图像 and the case browser's 统计 reach their windows.
    void registrationWindowsConnected()
    {
        QVERIFY(start());
        // Both hooks are set during the start; before it they are empty.
        QVERIFY(imageListHooks().specimenLibrary);
        QVERIFY(cases::caseHooks().showStatistics);
    }

    void nothingStagedTouchesNothing()
    {
        QVERIFY(start());
        // With no kv_back.mdb staged, the start makes no kv_2save.mdb copy.
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_2save.mdb"))));
    }

    void optionsShowAndHide_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("shown");
        QTest::newRow("netlu set") << "netlu" << "value" << "f" << "cmd_netlu" << true;
        // netlu shows its button when set; in these rows only "-1" or a missing key hides it. One
        // tw value controls both the TWAIN button and the source button.
        QTest::newRow("netlu -1") << "netlu" << "value" << "-1" << "cmd_netlu" << false;
        QTest::newRow("netlu missing") << "netlu" << "value" << QString() << "cmd_netlu" << false;
        QTest::newRow("tw set: twain") << "tw" << "value" << "t" << "cmd_cam" << true;
        QTest::newRow("tw set: source") << "tw" << "value" << "t" << "cmd_camsel" << true;
        QTest::newRow("tw missing") << "tw" << "value" << QString() << "cmd_cam" << false;
        // The edition is read from ole32mfc.dll in the station folder, treated as an ini file.
        // "vqk" and "mrte" show cmd_shuma, while "qy" or no file hides it.
        QTest::newRow("edition vqk") << "视窗设置" << "name" << "vqk" << "cmd_shuma" << true;
        QTest::newRow("edition mrte") << "视窗设置" << "name" << "mrte" << "cmd_shuma" << true;
        QTest::newRow("edition qy") << "视窗设置" << "name" << "qy" << "cmd_shuma" << false;
        QTest::newRow("no edition file") << "视窗设置" << "name" << QString() << "cmd_shuma" << false;
    }
    void optionsShowAndHide()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, control);
        QFETCH(bool, shown);
        if (section == QStringLiteral("视窗设置")) {
            // Edition rows write that file instead of set.ini, and a null value leaves it
            // uncreated.
            if (!value.isNull())
                QVERIFY(ini_write(section, key, value, st->path(QStringLiteral("ole32mfc.dll"))));
        } else {
            setKey(section, key, value);
        }
        QVERIFY(start());
        auto *w = W_MDI::existing()->findChild<QWidget *>(control);
        QVERIFY(w);
        QCOMPARE(w->isVisible(), shown);
        // The option menu's appointments follow the network registration.
        if (control == QLatin1String("cmd_netlu")) {
            // The appointments action in the option menu is shown or hidden together with
            // cmd_netlu.
            auto *yuyue = W_MDI::existing()->findChild<QAction *>(QStringLiteral("menu_yuyue"));
            QVERIFY(yuyue);
            QCOMPARE(yuyue->isVisible(), shown);
        }
    }

    void interfaceColour_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QColor>("uplook");
        QTest::addColumn<QColor>("downlook");
        QTest::addColumn<qint64>("tabBar");
        // A missing key gives the design colours: 0x00BFF3 on top, white below and 0 for the tab
        // bar.
        QTest::newRow("missing: design colours") << QString() << QColor(0x00, 0xBF, 0xF3) << QColor(Qt::white) << qint64(0);
        // The stored number is read with red in its low byte. 255 is 0x0000FF and gives red, while
        // "&HFF0000" is hex with its high byte set and gives blue. The tab bar keeps the raw
        // integer.
        QTest::newRow("red") << "255" << QColor(Qt::red) << QColor(Qt::red) << qint64(255);
        QTest::newRow("&HFF0000 blue") << "&HFF0000" << QColor(Qt::blue) << QColor(Qt::blue) << qint64(0xFF0000);
    }
    void interfaceColour()
    {
        QFETCH(QString, stored);
        QFETCH(QColor, uplook);
        QFETCH(QColor, downlook);
        QFETCH(qint64, tabBar);
        setKey(QStringLiteral("looks"), QStringLiteral("lk_color"), stored);
        QVERIFY(start());
        W_MDI *mdi = W_MDI::existing();
        QCOMPARE(mdi->pic_uplook->palette().color(QPalette::Window), uplook);
        QCOMPARE(mdi->pic_downlook->palette().color(QPalette::Window), downlook);
        QCOMPARE(w_pkvkey::existing()->backColor(), tabBar);
        // The raw stored text is kept, and a missing key becomes an empty string.
        QCOMPARE(appState().g_interface_color, stored.isNull() ? QString("") : stored);
    }

    void imageListDock_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("expectedTwips");
        QTest::addColumn<bool>("left");
        // The width is in twips, and a missing width gives 3700. Only the exact text "Front" docks
        // the list on the left, so lower-case "f" stays on the right.
        QTest::newRow("5000, right") << "5000" << QString() << 5000 << false;
        QTest::newRow("missing, left") << QString() << "Front" << 3700 << true;
        QTest::newRow("lower-case f stays right") << "4000" << "f" << 4000 << false;
    }
    void imageListDock()
    {
        QFETCH(QString, width);
        QFETCH(QString, side);
        QFETCH(int, expectedTwips);
        QFETCH(bool, left);
        setKey(QStringLiteral("面板宽度"), QStringLiteral("value"), width);
        setKey(QStringLiteral("looks"), QStringLiteral("lk_moimg"), side);
        // A still left in the examination folder by an earlier run shows again.
        const QString imageDir = st->path(monthFolder() + QStringLiteral("1/image/"));
        QVERIFY(QDir().mkpath(imageDir));
        QImage still(32, 24, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        QVERIFY(still.save(imageDir + QStringLiteral("1.bmp")));

        QVERIFY(start());
        W_MDI *mdi = W_MDI::existing();
        QDockWidget *d = mdi->dock->dockOf(QStringLiteral("W_IMGLIST"));
        QVERIFY(d && !d->isHidden());
        QCOMPARE(mdi->dockWidgetArea(d), left ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea);
        // Twips become pixels at 15 per pixel, so 5000 expects about 333 px, allowing 3 px either
        // way.
        QVERIFY2(qAbs(d->width() - expectedTwips / 15) <= 3, qPrintable(QString::number(d->width())));
        // The template panel: same side and width, hidden in the video view.
        QDockWidget *book = mdi->dock->dockOf(QStringLiteral("frmbook"));
        QVERIFY(book && book->isHidden());
        QCOMPARE(mdi->dockWidgetArea(book), mdi->dockWidgetArea(d));
        QCOMPARE(mdi->dock->widthTwips(QStringLiteral("frmBook")), expectedTwips);
        auto *list = qobject_cast<w_imglist *>(d->widget());
        QVERIFY(list);
        // The list has picked up exactly the one still that was saved before the start.
        QCOMPARE(list->grid->count(), 1);
        QCOMPARE(list->grid->fileName(0), QStringLiteral("1.bmp"));
    }

    void optionFlags_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("on");
        // syskey locks the system keys only for the exact value "t", so "True" and a missing key
        // leave them unlocked.
        QTest::newRow("syskey t") << "syskey" << "t" << "keys" << true;
        QTest::newRow("syskey upper-case T") << "syskey" << "True" << "keys" << false;
        QTest::newRow("syskey missing") << "syskey" << QString() << "keys" << false;
        // Field hints default to on when tishi is missing, and "f" switches them off. In ptime,
        // "-1" means off.
        QTest::newRow("tishi missing") << "tishi" << QString() << "hints" << true;
        QTest::newRow("tishi f") << "tishi" << "f" << "hints" << false;
        QTest::newRow("b_report set") << "b_report" << "t" << "netreport" << true;
        QTest::newRow("b_report missing") << "b_report" << QString() << "netreport" << false;
        QTest::newRow("ptime set") << "ptime" << "t" << "printtime" << true;
        QTest::newRow("ptime -1") << "ptime" << "-1" << "printtime" << false;
    }
    void optionFlags()
    {
        QFETCH(QString, section);
        QFETCH(QString, value);
        QFETCH(QString, flag);
        QFETCH(bool, on);
        setKey(section, QStringLiteral("value"), value);
        QVERIFY(start());
        const AppState &s = appState();
        // Picks the flag that this row checks.
        const bool actual = flag == QLatin1String("keys") ? system_keys_locked()
                          : flag == QLatin1String("hints") ? s.g_field_hints_on
                          : flag == QLatin1String("netreport") ? s.g_network_report_on
                                                               : s.g_report_time_is_print_time;
        // The keys are unlocked before the comparison, because a failing QCOMPARE returns at once
        // and would otherwise leave them locked for later tests.
        lock_system_keys(false);
        QCOMPARE(actual, on);
    }

    void buttonBarPlace_data()
    {
        QTest::addColumn<QString>("anniu");
        QTest::addColumn<bool>("top");
        // Only "F" or "Front" puts the button bar on top. Lower-case "f" and a missing key leave
        // it at the bottom.
        QTest::newRow("F") << "F" << true;
        QTest::newRow("Front") << "Front" << true;
        QTest::newRow("lower-case f") << "f" << false;
        QTest::newRow("missing") << QString() << false;
    }
    void buttonBarPlace()
    {
        QFETCH(QString, anniu);
        QFETCH(bool, top);
        setKey(QStringLiteral("looks"), QStringLiteral("lk_anniu"), anniu);
        QVERIFY(start());
        W_MDI *mdi = W_MDI::existing();
        QCOMPARE(mdi->buttonBarOnTop(), top);
        // When the bar is on top, it must sit above the MDI area in the main window's coordinates,
        // and below it otherwise.
        const int barY = mdi->pic_downlook->mapTo(mdi, QPoint(0, 0)).y();
        const int mdiY = mdi->mdiArea()->mapTo(mdi, QPoint(0, 0)).y();
        QCOMPARE(barY < mdiY, top);
    }
};

// QTEST_MAIN calls TestStartup::initMain before creating the application, which is what lets the
// child process divert to the swap alone.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
