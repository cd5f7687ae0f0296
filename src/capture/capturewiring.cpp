#include "capture/capturewiring.h"

#include "capture/capturecard.h"
#include "capture/dlgconfig.h"
#include "capture/w_usbimg.h"
#include "capture/w_videoset.h"
#include "capture/w_videosdk.h"
#include "images/w_imglist.h"

namespace capture {

void connectStationWindows()
{
    w_videosdk::setConfigDialogOpener([](CaptureWindow *cw) {
        if (auto *sdk = qobject_cast<w_videosdk *>(cw))
            dlgConfig::showFor(sdk->card(), sdk->window());
    });
    ImgListHooks &list = imgListHooks();
    list.specialCapture = [](QWidget *owner) { w_videoset::toggle(owner); };
    // Owned by the image list, so it stays above it.
    list.deviceImages = [](QWidget *owner) { w_usbimg::showFor(owner); };
}

} // namespace capture
