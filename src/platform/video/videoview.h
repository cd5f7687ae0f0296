#pragma once
// Shows the frames of a VideoSource, stretched to the widget's rectangle.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include "platform/video/videosource.h"

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);
    void setSource(VideoSource *source);
    VideoSource *source() const { return m_source; }
    QImage currentFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showFrame(const QImage &frame);
    QPointer<VideoSource> m_source;
    QImage m_frame;
};
