#include "frame/startup/startup.h"

#include "model/appstate.h"
#include "platform/dbbackup.h"
#include "platform/ini.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString defaultEditionCode()
{
    return QStringLiteral("std");
}

QString readEditionCode(const QString &appDir)
{
    const QString code = ini_read(QStringLiteral("视窗设置"), QStringLiteral("name"),
                                  appDir + QStringLiteral("ole32mfc.dll"));
    return code == QLatin1String("-1") ? defaultEditionCode() : code;
}

QString stationTitleFor(const QString &editionCode)
{
    const QString code = editionCode.toLower();
    if (code == QLatin1String("vqk") || code == QLatin1String("mrte"))
        return QStringLiteral("数码电子内镜图文工作站");
    if (code == QLatin1String("qy"))
        return QStringLiteral("病理图文报告工作站");
    if (code == QLatin1String("hx"))
        return QStringLiteral("超声图文报告工作站");
    return QStringLiteral("医学影像图文工作站");
}

void grantAllRights()
{
    AppState &s = appState();
    s.g_login_off = true;
    s.g_right_user_admin = true;
    s.g_right_delete = true;
    s.g_right_report_design = true;
    s.g_right_settings = true;
    s.g_right_video_settings = true;
    s.g_right_image_settings = true;
    s.g_right_modify_report = true;
    s.g_right_templates = true;
    s.g_user_name.clear();
    s.g_user_password.clear();
}

bool loginWanted()
{
    return ini_read(QStringLiteral("b_login"), QStringLiteral("value"), setIniPath()) == QLatin1String("-1");
}

StagedRestore swapStagedRestore(const QString &appDir, QString *error)
{
    const QString back = appDir + QStringLiteral("kv_back.mdb");
    const QString live = appDir + QStringLiteral("kv.mdb");
    const QString keep = appDir + QStringLiteral("kv_2save.mdb");
    // Copies into the station folder that a kill cut short (this swap's, a restore's staging);
    // none runs now, as no other program runs on the folder.
    db_remove_backup_leftovers(appDir, QStringLiteral("kv\\.mdb|kv_2save\\.mdb|kv_back\\.mdb"));
    if (!QFile::exists(back))
        return StagedRestore::NothingStaged;

    QString why;
    if (QFile::exists(live) && !db_backup_file(live, keep, &why)) {
        if (error)
            *error = QStringLiteral("kv.mdb → kv_2save.mdb: ") + why;
        return StagedRestore::Failed;
    }
    // The staged copy is made a whole database in its own place (a file that is none fails
    // here), then renamed over kv.mdb: the staged file is gone in the same step that swaps it
    // in. A kill before leaves it staged and kv.mdb as it was, so the next start keeps the same
    // database again; none after it can swap it in twice, over kv_2save.mdb and the work since.
    if (!db_backup_file(back, back, &why)) {
        if (error)
            *error = QStringLiteral("kv_back.mdb: ") + why;
        return StagedRestore::Failed;
    }
    if (std::rename(QFile::encodeName(back).constData(), QFile::encodeName(live).constData()) != 0) {
        if (error)
            *error = QStringLiteral("kv_back.mdb → kv.mdb: ") + QString::fromLocal8Bit(std::strerror(errno));
        return StagedRestore::Failed;
    }
    return StagedRestore::Restored;
}
