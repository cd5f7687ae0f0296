// The report operations reach the image list through their hooks; this connects every hook
// left unset to the station's own image list. Printing sits above the report windows: the
// main window connects printReport and networkReport.
#include "images/stilldrop.h"
#include "model/imagestore.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/viewer/w_zoom.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QLabel>

namespace reportdocs {

void connectStationWindows()
{
    DocHooks &h = docHooks();
    if (!h.thumbCount)
        h.thumbCount = [] { return int(w_imglist::instance()->img_image.size()); };
    if (!h.thumbPicture)
        h.thumbPicture = [](int i) {
            const QVector<QLabel *> &thumbs = w_imglist::instance()->img_image;
            // The still itself: a thumbnail keeps only a small picture.
            return i >= 0 && i < thumbs.size() ? ThumbnailGrid::stillPicture(thumbs[i]) : QPixmap();
        };
    if (!h.thumbTag)
        h.thumbTag = [](int i) {
            const QVector<QLabel *> &thumbs = w_imglist::instance()->img_image;
            return i >= 0 && i < thumbs.size() ? stillTag(thumbs[i]) : QString();
        };
    if (!h.clearImages)
        h.clearImages = [] { w_imglist::instance()->clear_image(); };
    if (!h.createThumbs)
        h.createThumbs = [](const QString &folder) { w_imglist::instance()->CreateThumbs(folder); };
    if (!h.zoomPicture)
        h.zoomPicture = [](const QPixmap &picture, const QString &stillPath) {
            const QImage still = stillPath.isEmpty() ? QImage() : loadStill(stillPath);
            w_zoom::open(still.isNull() ? picture.toImage() : still, nullptr);
        };
    if (!imageListHooks().activeReport)
        imageListHooks().activeReport = []() -> QWidget * { return stationWindows().g_active_report.data(); };
}

} // namespace reportdocs
