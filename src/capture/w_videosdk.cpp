#include "capture/w_videosdk.h"

#include "capture/capturecontrols.h"
#include "frame/state/appstate.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "platform/video/v4l2controls.h"
#include "platform/video/videosource.h"

#include <QLabel>

namespace {

w_videosdk::ConfigDialogOpener &opener()
{
    static w_videosdk::ConfigDialogOpener o;
    return o;
}

QString setIni(const char *section, const char *key)
{
    return ini_read(QString::fromUtf8(section), QString::fromUtf8(key), setIniPath());
}

int storedInt(const char *section, const char *key, int whenMissing)
{
    const QString v = setIni(section, key);
    return v == QLatin1String("-1") ? whenMissing : int(vbVal(v));
}

} // namespace

w_videosdk::w_videosdk(QWidget *parent)
    : CaptureWindow(QStringLiteral("sdk"), parent)
{
    setObjectName(QStringLiteral("w_videosdk"));
    lb_tishi->setText(QStringLiteral("视频采集卡或其驱动未安装成功"));
    lb_tishi->setStyleSheet(QStringLiteral("color: #00ff00; background: palette(window);"));
    lb_tishi->adjustSize();
}

w_videosdk::~w_videosdk()
{
    // The card is closed when the window goes, at the end of the run.
    if (isActiveBackend())
        m_video->close();
}

void w_videosdk::setConfigDialogOpener(ConfigDialogOpener o)
{
    opener() = std::move(o);
}

int w_videosdk::Connect(bool)
{
    VideoSource::Options o;
    o.device = VideoSource::deviceFromSetting(setIni("视频设备", "value"));
    const QString flip = setIni("视频翻转", "value");
    const QString mirror = setIni("视频镜像", "value");
    o.flip = flip.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    o.mirror = mirror.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    o.size = m_format;
    o.dateOverlay = Cam->DateOverlay;
    o.timeOverlay = Cam->TimeOverlay;
    o.datePos = QPoint(Cam->DateX, Cam->DateY);
    o.timePos = QPoint(Cam->TimeX, Cam->TimeY);
    if (!m_video->open(o))
        return -1;
    m_video->waitForFrame(3000);
    return 0;
}

bool w_videosdk::SetVideoFormat(int width, int height, int subtype)
{
    if (width <= 0 || height <= 0)
        return false;
    Cam->SubType = subtype;
    m_format = QSize(width, height);
    return true;
}

void w_videosdk::cam_ini()
{
    const QString device = VideoSource::deviceFromSetting(setIni("视频设备", "value"));
    const bool card = !VideoSource::isTestDevice(device);

    // Source, standard and format come before the stream starts: a running card
    // refuses a change of input or standard.
    Cam->VideoSource_ = storedInt("视频设置", "source", 1);
    Cam->VideoStandard = storedInt("视频设置", "Standard", 1);
    if (card) {
        v4l2::setInput(device, Cam->VideoSource_);
        v4l2::setStandard(device, Cam->VideoStandard);
    }
    const int subtype = storedInt("视频设置", "SubType", 1);
    const int width = storedInt("视频设置", "width", 768);
    const int height = storedInt("视频设置", "height", 576);
    SetVideoFormat(width, height, subtype);

    Cam->Brightness = storedInt("视频设置", "Brightness", -1);
    Cam->Contrast = storedInt("视频设置", "Contrast", -1);
    Cam->Hue = storedInt("视频设置", "Hue", -1);
    Cam->Saturation = storedInt("视频设置", "Saturation", -1);
    if (card) {
        v4l2::setPicture(device, v4l2::Picture::Brightness, Cam->Brightness);
        v4l2::setPicture(device, v4l2::Picture::Contrast, Cam->Contrast);
        v4l2::setPicture(device, v4l2::Picture::Hue, Cam->Hue);
        v4l2::setPicture(device, v4l2::Picture::Saturation, Cam->Saturation);
    }
    Cam->DateOverlay = storedInt("logo-date", "value", 0) == 1;
    Cam->DateX = storedInt("logo-date", "x", -1);
    Cam->DateY = storedInt("logo-date", "y", -1);
    Cam->TimeOverlay = storedInt("logo-time", "value", 0) == 1;
    Cam->TimeX = storedInt("logo-time", "x", -1);
    Cam->TimeY = storedInt("logo-time", "y", -1);

    if (Connect(false) < 0)
        setWindowTitle(QStringLiteral("未连接"));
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

void w_videosdk::stopcap()
{
    if (isActiveBackend())
        m_video->stopRecording();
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
