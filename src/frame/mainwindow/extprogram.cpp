/*
 * Finds a program under the application folder, falling back to its name without the .exe suffix,
 * and starts it detached.
 */
#include "frame/mainwindow/extprogram.h"

#include "model/appstate.h"

#include <QFileInfo>
#include <QProcess>

QString findStationProgram(const QString &appRelativePath)
{
    const QString full = appPath(appRelativePath);
    if (QFileInfo(full).isFile())
        return full;
    if (full.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        // Drops the last four characters, the suffix matched in any case.
        const QString bare = full.left(full.size() - 4);
        if (QFileInfo(bare).isFile())
            return bare;
    }
    return QString();
}

bool startStationProgram(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QProcess::startDetached(path, {}, appState().g_app_dir);
}
