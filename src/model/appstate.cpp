/*
 * Keeps the run's single application state and builds paths and set.ini lookups on its application
 * folder; resetAppState also clears the report in front and both documents.
 */
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"

#include "platform/ini.h"

AppState &appState()
{
    // Made on first call and shared afterwards; appPath gives only the bare relative path until
    // g_app_dir is set.
    static AppState s;
    return s;
}

void resetAppState()
{
    appState() = AppState();
    reportInFront().reset();
    currentDocument().reset();
    openedDocument().reset();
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
