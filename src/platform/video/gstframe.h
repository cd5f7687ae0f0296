#pragma once
// What the live source and the clip player share of GStreamer: a sample of BGRA video as a
// QImage. Internal to the video layer (it includes GStreamer's headers).
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>

#include <gst/gst.h>
#include <gst/video/video.h>

namespace gstvideo {
// The picture of a BGRA sample as an opaque RGB32 image (a deep copy); null when the sample
// holds no whole picture.
QImage sampleToImage(GstSample *sample);
// The same for a buffer whose caps the caller has read into info already.
QImage bufferToImage(GstBuffer *buffer, const GstVideoInfo &info);
// The caps every appsink of the layer asks for.
GstCaps *bgraCaps();
// Hands frames from a streaming thread to the thread of their receiver, keeping only the
// newest: a busy receiver never works through a backlog of old frames.
class FrameMailbox {
public:
    // Streaming thread: true when the receiver must be woken (no wake-up is pending yet).
    bool put(const QImage &frame)
    {
        QMutexLocker lock(&m_mutex);
        m_pending = frame;
        return !m_posted.exchange(true);
    }
    // Receiver: the newest frame (null when none came since the last take).
    QImage take()
    {
        QMutexLocker lock(&m_mutex);
        QImage frame = m_pending;
        m_pending = QImage();
        m_posted = false;
        return frame;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_pending = QImage();
    }

private:
    QMutex m_mutex;
    QImage m_pending;
    std::atomic<bool> m_posted{false};
};
} // namespace gstvideo
