/*
 * Passes a still to the external image and cell-analysis tools through graphics.ini in the
 * application folder, reads back whether the image tool is finished, and starts a tool detached. A
 * graphics hand-over sets over to "no", so graphicsToolFinished stays false until something writes
 * "yes" there.
 */
#include "images/imagetools.h"

#include "model/appstate.h"
#include "platform/ini.h"

#include <QFileInfo>
#include <QProcess>

QString graphicsIniPath()
{
    return appPath(QStringLiteral("graphics.ini"));
}

// For example "D:/img" becomes "D:/img/", so path_sel is that folder followed directly by the file
// name.
static QString withSlash(const QString &dir)
{
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

void writeGraphicsHandOver(const QString &imageDir, const QString &fileName)
{
    const QString ini = graphicsIniPath();
    const QString dir = withSlash(imageDir);
    // Each write reports its own failure and the hand-over goes on.
    ini_write(QStringLiteral("graphics"), QStringLiteral("over"), QStringLiteral("no"), ini);
    ini_write(QStringLiteral("graphics"), QStringLiteral("path"), dir, ini);
    ini_write(QStringLiteral("graphics"), QStringLiteral("path_sel"), dir + fileName, ini);
}

void writeXbfxHandOver(const QString &imageDir, const QString &fileName)
{
    const QString ini = graphicsIniPath();
    const QString dir = withSlash(imageDir);
    ini_write(QStringLiteral("xbfx"), QStringLiteral("path"), dir, ini);
    ini_write(QStringLiteral("xbfx"), QStringLiteral("path_sel"), dir + fileName, ini);
}

bool graphicsToolFinished()
{
    return ini_read(QStringLiteral("graphics"), QStringLiteral("over"), graphicsIniPath())
           == QLatin1String("yes");
}

QString imageToolProgram(const QString &exeName)
{
    QStringList names{exeName};
    // "graphics.exe" is tried first and then "graphics", so a build without the .exe suffix is
    // still found.
    if (exeName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        names << exeName.chopped(4);
    for (const QString &n : names) {
        const QFileInfo fi(appPath(n));
        // Only an existing, executable regular file counts; an empty result makes startImageTool
        // return false.
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return QString();
}

bool startImageTool(const QString &exeName)
{
    const QString program = imageToolProgram(exeName);
    if (program.isEmpty())
        return false;
    // The tool runs in the application folder and is not waited for; false only when it could not
    // be started.
    return QProcess::startDetached(program, {}, appState().g_app_dir);
}
