/*
 * StillStrip turns a ThumbnailGrid into a strip that only shows stills: no selection frame and no
 * drag, with a "编辑" menu built once whose actions are shown according to the Actions flags. A
 * right press on a thumbnail that has a picture records img_selindex, and each action then finds
 * its still again through selectedFile. A hand-over to the image tool starts a one-second poll,
 * and when the tool is finished the poll rebuilds the strip from folder(). A deletion soft-deletes
 * through ImageStore, empties the thumbnail, rebuilds a loaded image list of the same folder and
 * emits stillDeleted.
 */
#include "images/stillstrip.h"

#include "model/appstate.h"
#include "images/imageactions.h"
#include "model/imagestore.h"
#include "images/imagetools.h"
#include "images/stilldrop.h"
#include "images/viewer/w_zoom.h"
#include "images/w_imglist.h"
#include "platform/dialogs.h"
#include "platform/util.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {
// The object name lets the action be found by name, like a designer-built control.
QAction *item(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}
} // namespace

StillStrip::StillStrip(Actions offered, QWidget *parent)
    : ThumbnailGrid(parent)
{
    setSelectionMarked(false);
    setDragEnabled(false);
    // The thumbnail grid's own tip speaks of dragging into the report, which this strip does not.
    setToolTip(QString());
    picSlide->setToolTip(QString());

    menu_edit = new QMenu(QStringLiteral("编辑"), this);
    menu_edit->setObjectName(QStringLiteral("menu_edit"));
    menu_zoom = item(menu_edit, "menu_zoom", QStringLiteral("图像放大"));
    menu_xbfx = item(menu_edit, "menu_xbfx", QStringLiteral("细胞分析"));
    menu_dispose = item(menu_edit, "menu_dispose", QStringLiteral("图像处理"));
    menu_del = item(menu_edit, "menu_del", QStringLiteral("图像删除"));
    menu_imageout = item(menu_edit, "menu_imageout", QStringLiteral("图像导出"));
    // Every action is connected whether or not it is offered; hiding it only keeps it out of the
    // menu.
    menu_zoom->setVisible(offered & Zoom);
    // The cell tool needs both the CellTool flag and the edition code "qy".
    menu_xbfx->setVisible((offered & CellTool) && appState().g_edition_code == QLatin1String("qy"));
    menu_dispose->setVisible(offered & ImageTool);
    menu_del->setVisible(offered & Delete);
    menu_imageout->setVisible(offered & Export);
    connect(menu_zoom, &QAction::triggered, this, &StillStrip::zoomSelected);
    connect(menu_xbfx, &QAction::triggered, this, &StillStrip::cellToolSelected);
    connect(menu_dispose, &QAction::triggered, this, &StillStrip::imageToolSelected);
    connect(menu_del, &QAction::triggered, this, &StillStrip::deleteSelected);
    connect(menu_imageout, &QAction::triggered, this, &StillStrip::exportSelected);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The interval is set here, but the timer only starts in imageToolSelected.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &StillStrip::Timer1_Timer);

    // thumbPressed comes from the grid's event filter for every button, so the button is tested in
    // onThumbPressed.
    connect(this, &ThumbnailGrid::thumbPressed, this, &StillStrip::onThumbPressed);
}

void StillStrip::onThumbPressed(int index, Qt::MouseButton button, const QPoint &globalPos)
{
    // Only a right click on a thumbnail that shows a still opens the menu.
    if (button != Qt::RightButton || index < 0 || index >= img_image.size() || img_image[index]->pixmap().isNull())
        return;
    // The index outlives the popup: the menu actions read it when they are triggered.
    img_selindex = index;
    menu_edit->popup(globalPos);
}

QString StillStrip::selectedFile() const
{
    // A thumbnail emptied by deleteSelected keeps its tag but has no picture, so a second deletion
    // of it finds no file and does nothing.
    if (img_selindex < 0 || img_selindex >= img_image.size() || img_image[img_selindex]->pixmap().isNull())
        return QString();
    return stillTag(img_image[img_selindex]);
}

QImage StillStrip::selectedStill() const
{
    const QString name = selectedFile();
    // The still itself, read from its file: a thumbnail holds only a small picture.
    return name.isEmpty() ? QImage() : ThumbnailGrid::stillPicture(img_image[img_selindex]).toImage();
}

void StillStrip::zoomSelected()
{
    const QImage still = selectedStill();
    if (!still.isNull())
        w_zoom::open(still, window());
}

void StillStrip::exportSelected()
{
    const QImage still = selectedStill();
    if (!still.isNull())
        ImageActions::exportWithDialog(still, window());
}

void StillStrip::imageToolSelected()
{
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    // A second hand-over while the poll runs keeps the one poll.
    Timer1->start();
    // Because the timer runs before the hand-over, a tool that ends at once is still caught at the
    // first tick.
    if (!ImageActions::handOverToImageTool(folder(), name, window()))
        Timer1->stop();
}

void StillStrip::Timer1_Timer()
{
    if (!graphicsToolFinished())
        return;
    Timer1->stop();
    // The rebuild reads every still of the folder again, so an edited still shows its new picture.
    // The rebuild also clears the grid's selection.
    CreateThumbs(folder());
}

void StillStrip::cellToolSelected()
{
    const QString name = selectedFile();
    if (!name.isEmpty())
        ImageActions::handOverToCellTool(folder(), name, window());
}

void StillStrip::deleteSelected()
{
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    // Only strips of stored examinations check the modify right and ask first; other strips delete
    // without a question.
    if (m_stored) {
        if (!appState().g_right_modify_report) {
            show_no_right();
            return;
        }
        if (msgbox(QStringLiteral("该操作将删除这幅已存病历的图像，您确实要继续吗？"), MB_YESNO, MB_QUESTION,
                   QStringLiteral("注意:"), window())
            != ID_YES)
            return;
    }
    const QString dir = folder();
    const ImageStore store(dir);
    // An empty result from softDelete means nothing was renamed. Whether the file still exists
    // then tells a failed delete from a still that was already gone.
    if (store.softDelete(name).isEmpty()) {
        if (QFileInfo::exists(store.path(name))) {
            // The still stays where it was and keeps its thumbnail.
            msgbox(QStringLiteral("图像删除失败！"), MB_OK, MB_EXCLAMATION, QString(), window());
            return;
        }
        // Gone already (deleted through another list): its thumbnail goes too.
        img_image[img_selindex]->clear();
        return;
    }
    // The strip is not rebuilt, so the other thumbnails keep their indices. The image list is
    // compared by cleanPath, so "a/b/" and "a/b" match.
    img_image[img_selindex]->clear();
    // The image list showing the same folder must not keep offering the deleted still.
    if (w_imglist *list = w_imglist::loaded();
        list && QDir::cleanPath(list->grid->folder()) == QDir::cleanPath(dir))
        list->CreateThumbs(dir);
    // Only a deletion done here emits the signal; the path for a still that was already gone
    // returns without it.
    Q_EMIT stillDeleted(dir, name);
}
