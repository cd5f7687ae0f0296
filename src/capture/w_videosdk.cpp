#include "capture/w_videosdk.h"

#include "capture/capturecard.h"
#include "capture/capturecontrols.h"
#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "platform/video/videosource.h"

#include <QLabel>

#include <climits>

namespace {

w_videosdk::ConfigDialogOpener &opener()
{
    static w_videosdk::ConfigDialogOpener o;
    return o;
}

// A value beyond limit (a size or place beyond any screen, a number beyond an int) is
// damaged and read as missing.
int storedInt(const char *section, const char *key, int whenMissing, double limit = INT_MAX)
{
    const QString v = setIni(section, key);
    if (v == QLatin1String("-1"))
        return whenMissing;
    return int(boundedNumber(vbVal(v), limit, setIniPath()).value_or(whenMissing));
}

int storedPixels(const char *section, const char *key, int whenMissing)
{
    return storedInt(section, key, whenMissing, bounds::kScreenPixels);
}

} // namespace

w_videosdk::w_videosdk(QWidget *parent)
    : CaptureWindow(QStringLiteral("sdk"), parent)
{
    setObjectName(QStringLiteral("w_videosdk"));
    lb_tishi->setText(QStringLiteral("视频采集卡或其驱动未安装成功"));
    lb_tishi->setStyleSheet(QStringLiteral("color: #00ff00; background: palette(window);"));
    lb_tishi->adjustSize();
    m_card = std::make_unique<CaptureCard>(m_video);
}

w_videosdk::~w_videosdk()
{
    // The card is closed when the window goes, at the end of the run.
    if (isActiveBackend())
        m_card->Close();
}

void w_videosdk::setConfigDialogOpener(ConfigDialogOpener o)
{
    opener() = std::move(o);
}

int w_videosdk::Connect(bool flag)
{
    return m_card->Connect(flag);
}

bool w_videosdk::SetVideoFormat(int width, int height, int subtype)
{
    return m_card->SetVideoFormat(width, height, subtype);
}

void w_videosdk::cam_ini()
{
    CaptureCard &card = *m_card;
    card.setDevice(VideoSource::deviceFromSetting(setIni("视频设备", "value")));
    card.setOrientation(setIni("视频翻转", "value").compare(QLatin1String("True"), Qt::CaseInsensitive) == 0,
                        setIni("视频镜像", "value").compare(QLatin1String("True"), Qt::CaseInsensitive) == 0);

    // Source, standard and format come before the stream starts: a running card
    // refuses a change of input or standard.
    card.setSource(storedInt("视频设置", "source", 1));
    card.setStandard(storedInt("视频设置", "Standard", 1));
    const int subtype = storedInt("视频设置", "SubType", 1);
    const int width = storedPixels("视频设置", "width", 768);
    const int height = storedPixels("视频设置", "height", 576);
    const bool formatTaken = SetVideoFormat(width, height, subtype);

    card.setPicture(v4l2::Picture::Brightness, storedInt("视频设置", "Brightness", -1));
    card.setPicture(v4l2::Picture::Contrast, storedInt("视频设置", "Contrast", -1));
    card.setPicture(v4l2::Picture::Hue, storedInt("视频设置", "Hue", -1));
    card.setPicture(v4l2::Picture::Saturation, storedInt("视频设置", "Saturation", -1));
    card.setDateOverlay(storedInt("logo-date", "value", 0) == 1,
                        QPoint(storedPixels("logo-date", "x", -1), storedPixels("logo-date", "y", -1)));
    card.setTimeOverlay(storedInt("logo-time", "value", 0) == 1,
                        QPoint(storedPixels("logo-time", "x", -1), storedPixels("logo-time", "y", -1)));

    if (Connect(false) < 0) {
        setWindowTitle(QStringLiteral("未连接"));
        return;
    }
    // A stored format the card does not take is said, not silently replaced.
    if (!formatTaken)
        msgbox(QStringLiteral("视频格式设置失败：采集卡不接受 %1×%2，现使用 %3×%4。")
                   .arg(width).arg(height).arg(card.videoWidth()).arg(card.videoHeight()),
               MB_OK, MB_EXCLAMATION, QString(), this);
}

void w_videosdk::cap_get()
{
    if (!isActiveBackend())
        return;
    // The newest frame of the stream; no clipboard is involved.
    pic_temp1->setPicture(m_video->latestFrame());
}

void w_videosdk::luzhi(const QString &luzhiname)
{
    if (isActiveBackend())
        m_video->startRecording(luzhiname);
}

bool w_videosdk::stopcap()
{
    return !isActiveBackend() || !m_video->isRecording() || m_video->stopRecording();
}

void w_videosdk::showMissingNotice()
{
    if (windowTitle() != QStringLiteral("未连接"))
        return;
    lb_tishi->move(lb_tishi->x(), height() / 2);
    lb_tishi->show();
    lb_tishi->raise();
    Cam->hide();
}

void w_videosdk::openSettingsDialog()
{
    if (opener())
        opener()(this);
}
