/*
 * CaptureCard keeps every card setting in its own members and applies it in one of two ways.
 * Input, standard, frame size checks and picture adjustments go to the VideoDeviceControl that
 * setDevice opens. Size, flip, mirror and the date and time overlays reach the stream only when
 * restart closes the VideoSource and opens it again with the held settings. A change that touches
 * a live stream therefore closes it, applies the change, and restarts it with the settings now
 * held. Without setDevice there is no control: input, standard and picture keep their held values,
 * and SetVideoFormat refuses every size.
 */
#include "capture/capturecard.h"

#include "platform/video/videosource.h"

CaptureCard::CaptureCard(VideoSource *video)
    : m_video(video)
{
}

CaptureCard::~CaptureCard() = default;

void CaptureCard::setDevice(const QString &device)
{
    m_device = device;
    m_control = VideoDeviceControl::open(device);
}

bool CaptureCard::connected() const
{
    return m_connected && m_video->isOpen();
}

bool CaptureCard::restart()
{
    // The source's current options are the base, so fields the card does not hold stay as they
    // were; the stream is closed before it is opened again.
    VideoSource::Options o = m_video->options();
    o.device = m_device;
    o.size = m_size;
    o.flip = m_flip;
    o.mirror = m_mirror;
    o.dateOverlay = m_date;
    o.timeOverlay = m_time;
    o.datePos = m_datePos;
    o.timePos = m_timePos;
    m_video->close();
    return m_video->open(o);
}

int CaptureCard::Connect(bool)
{
    m_connected = restart();
    if (!m_connected)
        return -1;
    // The wait's result is ignored: a return of 0 means only that the stream opened, not that a
    // frame arrived within the 3000 ms.
    m_video->waitForFrame(3000);
    return 0;
}

void CaptureCard::Close()
{
    m_connected = false;
    m_video->close();
}

int CaptureCard::setSource(int index)
{
    // A streaming card refuses a change of input: the stream pauses around it.
    const bool live = connected();
    if (live)
        m_video->close();
    if (m_control && m_control->setInput(index)) {
        const int now = m_control->input();
        // The value the card reports back is held; a negative report means it could not say, and
        // the requested index is held instead.
        m_source = now >= 0 ? now : index;
    }
    if (live)
        restart();
    return m_source;
}

int CaptureCard::setStandard(int standard)
{
    const bool live = connected();
    if (live)
        m_video->close();
    if (m_control && m_control->setStandard(standard)) {
        const int now = m_control->standard();
        m_standard = now >= 0 ? now : standard;
    }
    if (live)
        restart();
    return m_standard;
}

bool CaptureCard::SetVideoFormat(int width, int height, int subType)
{
    if (width <= 0 || height <= 0 || subType < 0 || subType > 4 || !m_control
        || !m_control->acceptsSize(width, height))
        return false;
    const QSize before = m_size;
    const int beforeSubType = m_subType;
    m_size = QSize(width, height);
    m_subType = subType;
    // When the live stream will not run with the new format, the old size and subtype are put back
    // and the stream restarted with them. When not connected, the size is only held until the next
    // Connect.
    if (connected() && !restart()) {
        m_size = before;
        m_subType = beforeSubType;
        restart();
        return false;
    }
    return true;
}

int CaptureCard::setPicture(v4l2::Picture control, int value)
{
    // held refers into m_picture, so each branch updates the stored value directly. For example, a
    // set with value -1 that the card refuses holds the card's current reading.
    int &held = m_picture[int(control)];
    if (!m_control)
        return held;
    if (m_control->setPicture(control, value)) {
        const int now = m_control->picture(control);
        held = now >= 0 ? now : value;
    } else if (value < 0) {
        // A missing setting leaves the card's own value.
        held = m_control->picture(control);
    }
    return held;
}

void CaptureCard::setDateOverlay(bool on, const QPoint &pos)
{
    // An unchanged overlay returns early, so a repeated call does not interrupt the stream with a
    // restart.
    if (on == m_date && pos == m_datePos)
        return;
    m_date = on;
    m_datePos = pos;
    if (connected())
        restart();
}

void CaptureCard::setTimeOverlay(bool on, const QPoint &pos)
{
    if (on == m_time && pos == m_timePos)
        return;
    m_time = on;
    m_timePos = pos;
    if (connected())
        restart();
}

bool CaptureCard::SignalPresent() const
{
    return connected() && m_control && m_control->signalPresent();
}
