/*
 * Each call opens the device by path through Fd and closes it when Fd goes out of scope, so
 * nothing stays open between calls. Picture values are mapped between 0 … 10000 and the range the
 * driver reports through queryPicture, in both directions.
 */
#include "platform/video/v4l2controls.h"

#include <QFile>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class Fd {
public:
    // A failed open leaves m_fd negative; ok() reports it and the destructor closes only a valid
    // descriptor.
    explicit Fd(const QString &device)
        : m_fd(::open(QFile::encodeName(device).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~Fd() { if (m_fd >= 0) ::close(m_fd); }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Repeats an ioctl that a signal interrupted, so EINTR is never taken for a refusal.
int xioctl(int fd, unsigned long request, void *arg)
{
    int r;
    do {
        r = ::ioctl(fd, request, arg);
    } while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

namespace v4l2 {

bool setInput(const QString &device, int index)
{
    Fd fd(device);
    int i = index;
    return fd.ok() && index >= 0 && xioctl(fd.get(), VIDIOC_S_INPUT, &i) == 0;
}

bool setStandard(const QString &device, int standard)
{
    v4l2_std_id id = 0;
    switch (standard) {
    case 0: id = V4L2_STD_NTSC; break;
    case 1: id = V4L2_STD_PAL; break;
    case 2: id = V4L2_STD_SECAM; break;
    default: return false;
    }
    Fd fd(device);
    return fd.ok() && xioctl(fd.get(), VIDIOC_S_STD, &id) == 0;
}

static bool queryPicture(int fd, Picture control, v4l2_queryctrl *q)
{
    *q = v4l2_queryctrl{};
    switch (control) {
    case Picture::Brightness: q->id = V4L2_CID_BRIGHTNESS; break;
    case Picture::Contrast: q->id = V4L2_CID_CONTRAST; break;
    case Picture::Hue: q->id = V4L2_CID_HUE; break;
    case Picture::Saturation: q->id = V4L2_CID_SATURATION; break;
    }
    // A disabled control or one with an empty range counts as missing; this also keeps span above
    // zero for the divisions below.
    return xioctl(fd, VIDIOC_QUERYCTRL, q) == 0 && !(q->flags & V4L2_CTRL_FLAG_DISABLED)
           && q->maximum > q->minimum;
}

bool setPicture(const QString &device, Picture control, int value)
{
    if (value < 0)
        return false;
    Fd fd(device);
    if (!fd.ok())
        return false;
    v4l2_queryctrl q{};
    if (!queryPicture(fd.get(), control, &q))
        return false;
    v4l2_control c{};
    c.id = q.id;
    const qint64 span = qint64(q.maximum) - q.minimum;
    // For example, a range of -128 … 127 (span 255) and value 5000 give -128 + 1275000 / 10000 =
    // -128 + 127 = -1.
    c.value = int(q.minimum + span * qMin(value, 10000) / 10000);
    return xioctl(fd.get(), VIDIOC_S_CTRL, &c) == 0;
}

bool signalPresent(const QString &device)
{
    Fd fd(device);
    if (!fd.ok())
        return false;
    int index = 0;
    // A driver that cannot name its input or describe it is taken as having a signal.
    if (xioctl(fd.get(), VIDIOC_G_INPUT, &index) != 0)
        return true;
    v4l2_input in{};
    in.index = quint32(index);
    if (xioctl(fd.get(), VIDIOC_ENUMINPUT, &in) != 0)
        return true;
    return !(in.status & V4L2_IN_ST_NO_SIGNAL);
}

int input(const QString &device)
{
    Fd fd(device);
    int index = -1;
    return fd.ok() && xioctl(fd.get(), VIDIOC_G_INPUT, &index) == 0 ? index : -1;
}

int standard(const QString &device)
{
    Fd fd(device);
    v4l2_std_id id = 0;
    if (!fd.ok() || xioctl(fd.get(), VIDIOC_G_STD, &id) != 0)
        return -1;
    // The mask may hold several standards; the first match in this order wins.
    if (id & V4L2_STD_NTSC)
        return 0;
    if (id & V4L2_STD_PAL)
        return 1;
    if (id & V4L2_STD_SECAM)
        return 2;
    return -1;
}

int picture(const QString &device, Picture control)
{
    Fd fd(device);
    v4l2_queryctrl q{};
    if (!fd.ok() || !queryPicture(fd.get(), control, &q))
        return -1;
    v4l2_control c{};
    c.id = q.id;
    if (xioctl(fd.get(), VIDIOC_G_CTRL, &c) != 0)
        return -1;
    const qint64 span = qint64(q.maximum) - q.minimum;
    // Rounds to nearest: the -1 of the example above gives (127 × 10000 + 127) / 255 = 4980.
    return int(((qint64(c.value) - q.minimum) * 10000 + span / 2) / span);
}

bool acceptsSize(const QString &device, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    Fd fd(device);
    if (!fd.ok())
        return false;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The current format is read first so that the trial keeps its pixel format and other fields
    // and changes only the size.
    if (xioctl(fd.get(), VIDIOC_G_FMT, &f) != 0)
        return false;
    f.fmt.pix.width = quint32(width);
    f.fmt.pix.height = quint32(height);
    if (xioctl(fd.get(), VIDIOC_TRY_FMT, &f) != 0)
        return false;
    // TRY_FMT adjusts the request to what the driver would take without applying it; a changed
    // width or height means the size is not taken.
    return int(f.fmt.pix.width) == width && int(f.fmt.pix.height) == height;
}

} // namespace v4l2
