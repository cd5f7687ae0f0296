#pragma once
// Plays a video file through GStreamer (playbin) and hands its frames to the thread that owns
// the player as QImages, like the live source does. The frame last delivered is the frame on
// screen: a paused or ended clip keeps showing it, and a frame grab reads it.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QTimer;
namespace gstvideo {
class FrameMailbox;
}

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    enum State { Stopped, Playing, Paused };

    explicit VideoPlayer(QObject *parent = nullptr);
    ~VideoPlayer() override;

    // The file the next play opens; a change stops what plays.
    void setFileName(const QString &path);
    QString fileName() const { return m_file; }
    // The player's commands. play opens the file when needed (from its start after a stop
    // or the end); false with lastError when the file cannot be played.
    bool play();
    void pause();
    void stop();
    State state() const { return m_state; }
    bool atEnd() const { return m_ended; }
    QString lastError() const { return m_error; }

    QImage currentFrame() const { return m_frame; }
    QSize frameSize() const { return m_frame.size(); }

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    void sizeChanged(const QSize &size);
    void finished();                      // the clip played to its end
    void failed(const QString &message);  // playback stopped on an error

private:
    bool openPipeline();
    void closePipeline();
    void pollBus();
    void deliverFrame();
    void onSample(void *sample);          // streaming thread

    QString m_file, m_error;
    void *m_pipeline = nullptr;           // GstElement* (playbin)
    QTimer *m_busTimer = nullptr;
    State m_state = Stopped;
    bool m_ended = false;
    QImage m_frame;
    std::unique_ptr<gstvideo::FrameMailbox> m_mailbox;

    friend struct VideoPlayerCallbacks;
};
