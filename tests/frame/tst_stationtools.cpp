// The station's small tools of the option menu: the about box with its system information,
// the tool box and the settings dialog.
#include "common/stationfixture.h"
#include "frame/about/frmabout.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "frame/tools/w_tools.h"
#include "platform/dialogs.h"
#include "platform/ini.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {
// A tiny program that records its working folder and its arguments in a marker file.
QString writeMarkerProgram(const QString &path, const QString &marker)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(QStringLiteral("#!/bin/sh\necho \"$PWD|$*\" > '%1'\n").arg(marker).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

QString readMarker(const QString &marker)
{
    QFile f(marker);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Every file under a folder with its content hash: shows that nothing was written.
QMap<QString, QByteArray> snapshotTree(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            out.insert(p, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5));
    }
    return out;
}
}

class TestStationTools : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QStringList savedSysInfo;

private Q_SLOTS:
    void initTestCase() { savedSysInfo = frmAbout::sysInfoPrograms(); }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        DialogSeam::reset();
    }
    void cleanup()
    {
        frmAbout::sysInfoPrograms() = savedSysInfo;
        unloadStation();
        st.reset();
    }

    // The option menu's 关于本系统 opens the box with the title and version of the station.
    void aboutFromTheMenu()
    {
        QVERIFY((new w_qidong)->Form_Load());
        W_MDI *mdi = W_MDI::existing();
        QVERIFY(mdi);
        mdi->menu_about->trigger();
        auto *about = mdi->findChild<frmAbout *>();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        QVERIFY(!appState().g_station_title.isEmpty());
        QCOMPARE(about->windowTitle(), QStringLiteral("关于 ") + appState().g_station_title);
        QCOMPARE(about->lblTitle->text(), appState().g_station_title);
        QCOMPARE(about->lblVersion->text(), appState().g_version_label);
        QVERIFY(!about->lblDisclaimer->text().isEmpty());
        QVERIFY(about->lblDescription->text().isEmpty());
        QPointer<frmAbout> guard(about);
        about->cmdOK->click();
        QTRY_VERIFY(!guard);
    }

    // 系统信息 starts the installed program; without one it shows the machine summary. Neither
    // writes a file of the station.
    void aboutSystemInformation()
    {
        const QString marker = st->path(QStringLiteral("sysinfo.marker"));
        const QString prog = writeMarkerProgram(QDir::tempPath() + QStringLiteral("/es_sysinfo_%1.sh")
                                                    .arg(QCoreApplication::applicationPid()),
                                                marker);
        QVERIFY(!prog.isEmpty());
        const auto before = snapshotTree(st->dir());

        frmAbout::sysInfoPrograms() = {st->path(QStringLiteral("none-here")), prog};
        frmAbout about;
        about.cmdSysInfo->click();
        QTRY_VERIFY(QFile::exists(marker) && !readMarker(marker).isEmpty());
        QVERIFY(DialogSeam::messages().isEmpty());
        QFile::remove(marker);
        QFile::remove(prog);

        frmAbout::sysInfoPrograms() = {st->path(QStringLiteral("none-here")), QStringLiteral("no-such-program-xyz")};
        about.cmdSysInfo->click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QString summary = DialogSeam::messages().constFirst();
        QVERIFY(summary.contains(QSysInfo::kernelVersion()));
        QVERIFY(!summary.contains(QStringLiteral("此时系统信息不可用")));
        QCOMPARE(snapshotTree(st->dir()), before);
    }

    // Buttons take caption and path from tools.ini; a named program starts in the station
    // folder without arguments, a missing one is reported and nothing starts.
    void toolBoxButtons()
    {
        const QString ini = st->path(QStringLiteral("set_info/tools.ini"));
        const QString marker = st->path(QStringLiteral("tool.marker"));
        const QString prog = writeMarkerProgram(st->path(QStringLiteral("tool3.sh")), marker);
        QVERIFY(ini_write(QStringLiteral("名称"), QStringLiteral("程序3"), QStringLiteral("刻录"), ini));
        QVERIFY(ini_write(QStringLiteral("路径"), QStringLiteral("程序3"), prog, ini));
        QVERIFY(ini_write(QStringLiteral("路径"), QStringLiteral("程序5"), QStringLiteral("tool3.sh"), ini));
        QVERIFY(ini_write(QStringLiteral("名称"), QStringLiteral("程序7"), QStringLiteral("丢失"), ini));
        QVERIFY(ini_write(QStringLiteral("路径"), QStringLiteral("程序7"), st->path(QStringLiteral("gone.sh")), ini));

        // Button 3 has its icon; the others have none and show their caption only.
        QVERIFY(QDir().mkpath(st->path(QStringLiteral("set_info/tools_ico"))));
        QImage ico(32, 32, QImage::Format_ARGB32);
        ico.fill(Qt::red);
        QVERIFY(ico.save(st->path(QStringLiteral("set_info/tools_ico/3.ico")), "ICO"));

        w_tools box;
        QVERIFY(!box.cmd_tool[3]->icon().isNull());
        QVERIFY(box.cmd_tool[0]->icon().isNull());
        QCOMPARE(box.cmd_tool[3]->text(), QStringLiteral("刻录"));
        QCOMPARE(box.cmd_tool[5]->text(), QStringLiteral("程序"));
        QCOMPARE(box.cmd_tool[0]->text(), QStringLiteral("程序"));
        QCOMPARE(box.toolPath(0), QStringLiteral("-1"));
        // Button 3 is the first column's fourth row.
        QCOMPARE(box.cmd_tool[3]->x(), box.cmd_tool[0]->x());
        QVERIFY(box.cmd_tool[3]->y() > box.cmd_tool[2]->y());

        for (int i : {0, 7}) {
            DialogSeam::reset();
            box.cmd_tool[size_t(i)]->click();
            QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("未发现相应的程序!")});
        }
        QVERIFY(!QFile::exists(marker));

        for (int i : {3, 5}) {
            DialogSeam::reset();
            QFile::remove(marker);
            box.cmd_tool[size_t(i)]->click();
            QTRY_VERIFY(!readMarker(marker).isEmpty());
            QVERIFY(DialogSeam::messages().isEmpty());
            QCOMPARE(QDir(readMarker(marker).section(QLatin1Char('|'), 0, 0)).canonicalPath(),
                     QDir(st->dir()).canonicalPath());
            QCOMPARE(readMarker(marker).section(QLatin1Char('|'), 1), QString());
        }
    }

    // 辅助工具 shows and hides the box; hidden and shown again it keeps what it read.
    void toolBoxFromTheMenu()
    {
        QVERIFY((new w_qidong)->Form_Load());
        W_MDI *mdi = W_MDI::existing();
        const QString ini = st->path(QStringLiteral("set_info/tools.ini"));
        QVERIFY(ini_write(QStringLiteral("名称"), QStringLiteral("程序1"), QStringLiteral("第一"), ini));
        mdi->menu_gset->trigger();
        auto *box = mdi->findChild<w_tools *>();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->cmd_tool[1]->text(), QStringLiteral("第一"));
        mdi->menu_gset->trigger();
        QVERIFY(!box->isVisible());
        QVERIFY(ini_write(QStringLiteral("名称"), QStringLiteral("程序1"), QStringLiteral("第二"), ini));
        mdi->menu_gset->trigger();
        QCOMPARE(mdi->findChild<w_tools *>(), box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->cmd_tool[1]->text(), QStringLiteral("第一"));
    }
};

QTEST_MAIN(TestStationTools)
#include "tst_stationtools.moc"
