/*
 * Keeps the newest frame a VideoSource emits and paints it stretched over the whole widget, or
 * black when there is none.
 */
#include "platform/video/videoview.h"

#include "platform/video/videosource.h"

#include <QPainter>

VideoView::VideoView(QWidget *parent)
    : QWidget(parent)
{
    // Each paint covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void VideoView::setSource(VideoSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // Drops the previous source's frame so it is never shown with the new source.
    m_frame = QImage();
    if (source)
        connect(source, &VideoSource::frameArrived, this, &VideoView::showFrame);
    update();
}

void VideoView::showFrame(const QImage &frame)
{
    m_frame = frame;
    // A hidden view keeps the frame without repainting.
    if (isVisible())
        update();
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_frame.isNull()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // Unsmoothed scaling keeps the per-frame draw cheap.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), m_frame);
}
