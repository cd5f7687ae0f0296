/*
 * Picks the control object for a device path: a factory set by setFactory wins over everything,
 * then the test source gets a StoredControl that only remembers values, and any other path gets a
 * V4l2Control that forwards each call to the v4l2 functions with its path. The factory lives in
 * one function-level static that open and setFactory share.
 */
#include "platform/video/devicecontrol.h"

#include "platform/video/videosource.h"

#include <array>

namespace {

VideoDeviceControl::Factory &factory()
{
    // Made on the first call, so open and setFactory reach the same object whichever runs first.
    static VideoDeviceControl::Factory f;
    return f;
}

class V4l2Control : public VideoDeviceControl {
public:
    // Keeps only the path; each call opens the device anew through the v4l2 functions.
    explicit V4l2Control(const QString &device) : m_device(device) {}
    bool setInput(int index) override { return v4l2::setInput(m_device, index); }
    int input() const override { return v4l2::input(m_device); }
    bool setStandard(int standard) override { return v4l2::setStandard(m_device, standard); }
    int standard() const override { return v4l2::standard(m_device); }
    bool setPicture(v4l2::Picture control, int value) override { return v4l2::setPicture(m_device, control, value); }
    int picture(v4l2::Picture control) const override { return v4l2::picture(m_device, control); }
    bool acceptsSize(int width, int height) const override { return v4l2::acceptsSize(m_device, width, height); }
    bool signalPresent() const override { return v4l2::signalPresent(m_device); }

private:
    QString m_device;
};

// The test source has no card: it keeps what it is told, takes every size and always has
// a signal.
class StoredControl : public VideoDeviceControl {
public:
    bool setInput(int index) override
    {
        if (index < 0)
            return false;
        m_input = index;
        return true;
    }
    int input() const override { return m_input; }
    bool setStandard(int standard) override
    {
        if (standard < 0 || standard > 2)
            return false;
        m_standard = standard;
        return true;
    }
    int standard() const override { return m_standard; }
    bool setPicture(v4l2::Picture control, int value) override
    {
        if (value < 0)
            return false;
        // Values above the range are clamped to 10000 rather than refused.
        m_picture[size_t(control)] = qMin(value, 10000);
        return true;
    }
    int picture(v4l2::Picture control) const override { return m_picture[size_t(control)]; }
    bool acceptsSize(int width, int height) const override { return width > 0 && height > 0; }
    bool signalPresent() const override { return true; }

private:
    // -1 is the getters' answer for "cannot tell" until a setter has stored a value.
    int m_input = -1, m_standard = -1;
    // One entry per v4l2::Picture value, indexed by the enum's number.
    std::array<int, 4> m_picture{-1, -1, -1, -1};
};

} // namespace

std::unique_ptr<VideoDeviceControl> VideoDeviceControl::open(const QString &device)
{
    // An empty std::function tests false, so setting an empty factory falls back to the two
    // defaults below.
    if (factory())
        return factory()(device);
    if (VideoSource::isTestDevice(device))
        return std::make_unique<StoredControl>();
    return std::make_unique<V4l2Control>(device);
}

void VideoDeviceControl::setFactory(Factory f)
{
    factory() = std::move(f);
}
