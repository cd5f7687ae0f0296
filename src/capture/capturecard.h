#pragma once
// The capture-card control of the capture-card window: the card's input, standard, frame
// format, picture adjustments, date and time overlays and signal, set on the card's device
// (VideoDeviceControl) and on its live stream (VideoSource). The settings dialog and the
// window's start talk only to this.
#include "platform/video/devicecontrol.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>

class VideoSource;

class CaptureCard {
public:
    explicit CaptureCard(VideoSource *video);
    ~CaptureCard();

    // The device the card stands on ("/dev/videoN" or "test"); opens its control.
    void setDevice(const QString &device);
    QString device() const { return m_device; }

    // Turns the picture upside down, left to right.
    void setOrientation(bool flip, bool mirror) { m_flip = flip; m_mirror = mirror; }

    // Starts the live stream with the settings held; negative when the card cannot be opened.
    int Connect(bool flag);
    void Close();
    bool connected() const;

    // Input (0 S-Video, 1 AV1, 2 AV2) and standard (0 NTSC, 1 PAL, 2 SECAM): each setter
    // returns what the card holds afterwards.
    int source() const { return m_source; }
    int setSource(int index);
    int standard() const { return m_standard; }
    int setStandard(int standard);

    // Pixel format index (0 RGB555 … 4 YV12), width and height of the frames.
    int subType() const { return m_subType; }
    int videoWidth() const { return m_size.width(); }
    int videoHeight() const { return m_size.height(); }
    // False when the card refuses the size; it then keeps its format.
    bool SetVideoFormat(int width, int height, int subType);

    // Brightness, contrast, hue, saturation on 0 … 10000; the setter returns the card's value.
    int picture(v4l2::Picture control) const { return m_picture[int(control)]; }
    int setPicture(v4l2::Picture control, int value);

    bool showDate() const { return m_date; }
    QPoint datePos() const { return m_datePos; }
    bool showTime() const { return m_time; }
    QPoint timePos() const { return m_timePos; }
    void setDateOverlay(bool on, const QPoint &pos);
    void setTimeOverlay(bool on, const QPoint &pos);

    bool SignalPresent() const;

private:
    // Opens the stream again with the settings held; false when it cannot run.
    bool restart();

    VideoSource *m_video;
    std::unique_ptr<VideoDeviceControl> m_control;
    QString m_device;
    int m_source = 1, m_standard = 1, m_subType = 1;
    QSize m_size{768, 576};
    int m_picture[4] = {-1, -1, -1, -1};
    bool m_date = false, m_time = false;
    QPoint m_datePos{-1, -1}, m_timePos{-1, -1};
    bool m_connected = false;
    bool m_flip = false, m_mirror = false;
};
