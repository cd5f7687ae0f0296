#include "capture/capturewiring.h"

#include "capture/capturecard.h"
#include "capture/dlgconfig.h"
#include "capture/w_usbimg.h"
#include "capture/w_videoset.h"
#include "capture/w_videosdk.h"
#include "capture/capturepipeline.h"
#include "capture/w_capvideo.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "images/w_currday.h"
#include "images/w_film.h"
#include "images/w_imglist.h"
#include "report/reportdocs.h"

namespace capture {

void connectStationWindows()
{
    w_videosdk::setConfigDialogOpener([](CaptureWindow *cw) {
        if (auto *sdk = qobject_cast<w_videosdk *>(cw))
            dlgConfig::showFor(sdk->card(), sdk->window());
    });
    ImageListHooks &list = imageListHooks();
    list.specialCapture = [](QWidget *owner) { w_videoset::toggle(owner); };
    // Owned by the image list, so it stays above it.
    list.deviceImages = [](QWidget *owner) { w_usbimg::showFor(owner); };

    // The clip player's crop region and frame grab go through the still pipeline.
    FilmHooks &film = filmHooks();
    film.cropRegion = [] {
        const CaptureWindow *cw = stationWindows().g_capture_window;
        // The capture window's edit canvas where it stands at first, when there is none.
        const QRect canvas = cw ? cw->pic_videosize->geometry() : QRect(945 / 15, 405 / 15, 320, 240);
        return readFilmCutRegion(canvas, QRect());
    };
    film.storeGrab = [](const QImage &frame, const QRect &crop) { return CaptureWindow::storeClipFrame(frame, crop); };

    // The pre-capture area's 采图: the capture window's still (nothing without one).
    precaptureHooks().capture = [] {
        CaptureWindow *cw = stationWindows().g_capture_window;
        return cw && cw->cap_image();
    };

    // The recorder's list follows the examination shown; a discarded examination's clips go.
    reportdocs::DocHooks &docs = reportdocs::docHooks();
    docs.videoRefresh = [] { w_capvideo::instance()->video_refresh(); };
    docs.clearVideo = [] { w_capvideo::instance()->clear_video(); };
}

} // namespace capture
