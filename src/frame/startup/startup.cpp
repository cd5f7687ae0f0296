#include "frame/startup/startup.h"

#include "model/appstate.h"
#include "platform/dbbackup.h"
#include "platform/ini.h"

#include <QFile>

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
    if (!QFile::exists(back))
        return StagedRestore::NothingStaged;

    QString why;
    if (QFile::exists(live) && !db_backup_file(live, keep, &why)) {
        if (error)
            *error = QStringLiteral("kv.mdb → kv_2save.mdb: ") + why;
        return StagedRestore::Failed;
    }
    if (!db_backup_file(back, live, &why)) {
        if (error)
            *error = QStringLiteral("kv_back.mdb → kv.mdb: ") + why;
        return StagedRestore::Failed;
    }
    // A staged file left behind would be swapped in again at the next start, over the work
    // done in between.
    if (!QFile::remove(back) && error)
        *error = QStringLiteral("kv_back.mdb: ") + QFile(back).errorString();
    return StagedRestore::Restored;
}
