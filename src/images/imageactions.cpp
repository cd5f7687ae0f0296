/*
 * Carries out the actions on a selected still: an export asks the save dialog for a name and hands
 * the picture to exportPicture, while each hand-over writes its keys to graphics.ini and then
 * starts the external program, telling the operator when it cannot start.
 */
#include "images/imageactions.h"

#include "images/imagetools.h"
#include "model/imagestore.h"
#include "platform/dialogs.h"

namespace ImageActions {

bool exportWithDialog(const QImage &picture, QWidget *parent)
{
    // A null picture returns false before any dialog is shown.
    if (picture.isNull())
        return false;
    const QString target = dlgSaveFile(QString(), QString(),
                                       QStringLiteral("*.bmp (*.bmp);;*.jpg (*.jpg)"), parent);
    if (target.isEmpty())
        return false;
    return exportPicture(picture, target);
}

bool handOverToImageTool(const QString &imageDir, const QString &fileName, QWidget *parent)
{
    // The keys are written before the start attempt, so they stay written even when the tool fails
    // to start.
    writeGraphicsHandOver(imageDir, fileName);
    if (startImageTool(QStringLiteral("graphics.exe")))
        return true;
    msgbox(QStringLiteral("图片处理程序 graphics.exe 无法启动！"), MB_OK, MB_EXCLAMATION, QString(), parent);
    return false;
}

bool handOverToCellTool(const QString &imageDir, const QString &fileName, QWidget *parent)
{
    writeXbfxHandOver(imageDir, fileName);
    if (startImageTool(QStringLiteral("xbfx.exe")))
        return true;
    msgbox(QStringLiteral("细胞分析程序 xbfx.exe 无法启动！"), MB_OK, MB_EXCLAMATION, QString(), parent);
    return false;
}

void sayStillNotStored(const QString &refused, QWidget *parent)
{
    // An empty refusal means no cause is known, so the general message is shown.
    if (!refused.isEmpty())
        msgbox(refused, MB_OK, MB_EXCLAMATION, QString(), parent);
    else
        msgbox(QStringLiteral("得不到图片，请检查原因！"), MB_OK, MB_INFORMATION, QString(), parent);
}

} // namespace ImageActions
