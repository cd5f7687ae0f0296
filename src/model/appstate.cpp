#include "model/appstate.h"

#include "platform/db.h"
#include "platform/ini.h"

AppState &appState()
{
    static AppState s;
    // kv.mdb lies in the application folder; the database layer asks for it on each open.
    static const bool databaseFolderSet = [] {
        db_set_folder([] { return s.g_app_dir; });
        return true;
    }();
    Q_UNUSED(databaseFolderSet);
    return s;
}

void resetAppState()
{
    appState() = AppState();
}

QString appPath(const QString &relative)
{
    return appState().g_app_dir + relative;
}

QString setIniPath()
{
    return appPath(QStringLiteral("set_info/set.ini"));
}

QString setIni(const QString &section, const QString &key)
{
    return ini_read(section, key, setIniPath());
}
