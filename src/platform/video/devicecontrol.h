#pragma once
// The settings of a capture card that live outside the video stream (input, television
// standard, picture adjustments, accepted frame size, signal), behind one small interface:
// V4L2 on a real device, a store of the values for the test source, and whatever a test
// puts in its place through setDeviceControlFactory.
#include "platform/video/v4l2controls.h"

#include <QString>
#include <functional>
#include <memory>

class VideoDeviceControl {
public:
    virtual ~VideoDeviceControl() = default;
    // Each setter answers false when the device refuses; the getters give what the device
    // holds now (-1 when it cannot tell).
    virtual bool setInput(int index) = 0;
    virtual int input() const = 0;
    virtual bool setStandard(int standard) = 0;       // 0 NTSC, 1 PAL, 2 SECAM
    virtual int standard() const = 0;
    // Picture adjustments on 0 … 10000, spread over the device's own range.
    virtual bool setPicture(v4l2::Picture control, int value) = 0;
    virtual int picture(v4l2::Picture control) const = 0;
    virtual bool acceptsSize(int width, int height) const = 0;
    virtual bool signalPresent() const = 0;

    // The control of a device path ("/dev/videoN" or "test").
    static std::unique_ptr<VideoDeviceControl> open(const QString &device);
    using Factory = std::function<std::unique_ptr<VideoDeviceControl>(const QString &device)>;
    // Replaces how open() makes controls (an empty factory restores the default).
    static void setFactory(Factory factory);
};
