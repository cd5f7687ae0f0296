#pragma once
// Live video from a V4L2 device (or GStreamer's test source) as QImages, with recording of
// the same frames into an AVI file. The pipeline runs in GStreamer's own threads; frames
// reach the thread that owns this object only through queued calls, and only the newest
// one: a busy GUI thread never works through a backlog of old frames.
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;
namespace gstvideo {
class FrameMailbox;
}

class VideoSource : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString device;            // "/dev/videoN" or "test"
        QSize size;                // wanted frame size; empty: the device's own
        int framerate = 25;        // frames per second asked of the test source
        QString testPattern = QStringLiteral("smpte");  // videotestsrc pattern by nick
        bool flip = false, mirror = false;              // turn upside down, left to right
        bool dateOverlay = false, timeOverlay = false;  // drawn only when the overlay element exists
        QPoint datePos, timePos;
    };

    explicit VideoSource(QObject *parent = nullptr);
    ~VideoSource() override;

    // Starts GStreamer once per process; false when it cannot run.
    static bool initGStreamer();
    // The device a stored setting names: "-1" or empty gives /dev/video0 when it exists,
    // else "test".
    static QString deviceFromSetting(const QString &stored);
    static bool isTestDevice(const QString &device) { return device == QLatin1String("test"); }

    // Builds and starts the pipeline; false (with lastError) when the device cannot be opened.
    bool open(const Options &options);
    void close();
    bool isOpen() const { return m_pipeline != nullptr; }
    QString lastError() const { return m_error; }
    QString device() const { return m_options.device; }
    // The options of the last open (also after a close).
    Options options() const { return m_options; }

    // Size of the frames delivered so far (0 × 0 before the first frame or without a device).
    QSize nativeSize() const { return m_nativeSize; }
    // The newest frame that reached this thread; null before the first, and once the stream
    // was closed or ended with an error.
    QImage latestFrame() const { return m_latest; }
    // Lets events other than user input run until a frame newer than the present one
    // arrived; false on timeout.
    bool waitForFrame(int timeoutMs);

    // Encoders for recordings that are installed, in order of preference.
    static QStringList availableEncoders();
    // Every encoder a recording can use: the preferred ones above, then each further video
    // encoder of GStreamer's registry whose output an AVI file takes (by element name).
    static QStringList recordingEncoders();
    // The registry's long name of an encoder with its element name, for a choice list.
    static QString encoderDescription(const QString &name);
    void setEncoder(const QString &name) { m_encoder = name; }
    QString encoder() const;
    // Records the live frames into path (an AVI file). The file appears under its name only
    // when the recording is stopped and complete.
    bool startRecording(const QString &path);
    // Ends the recording and waits until the file is complete; false when it could not be.
    // Events other than user input run meanwhile, so the window does not freeze.
    bool stopRecording();
    bool isRecording() const { return m_recPipeline != nullptr; }
    // Asked of the recording's folder right before the recording makes its file and again
    // right before the clip is put in place at the stop: a text when the folder may not take
    // it (it says why), empty when it may. Besides, the folder is held open from the start
    // (never through a link at its name) and the clip is finished and renamed in it alone, only
    // while the folder at the recording's path is still that one.
    void setFolderCheck(std::function<QString(const QString &folder)> check) { m_folderCheck = std::move(check); }
    // Tests stand in for a muxer whose end never comes: the stop waits at most ms for it.
    static void setStopWaitForTesting(int ms);
    // Frames handed to the recording so far (those of the last one once it stopped).
    int recordedFrames() const;

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    void nativeSizeChanged(const QSize &size);

private:
    bool openPipeline(const Options &options);
    bool startRecordingTo(const QString &path);
    // Called from the streaming thread.
    void onSample(void *sample);
    void deliverFrame();
    // Empties the bus of the running pipeline; errors become lastError.
    void drainBus();
    QTimer *m_busTimer = nullptr;

    Options m_options;
    QString m_error;
    void *m_pipeline = nullptr;        // GstElement*
    QSize m_nativeSize;
    QImage m_latest;

    // Hand-over from the streaming thread.
    mutable QMutex m_mutex;
    int m_fpsN = 0, m_fpsD = 1;        // frame rate the stream announces
    std::unique_ptr<gstvideo::FrameMailbox> m_mailbox;

    // Recording: the streaming thread pushes frames into m_recSrc under m_mutex.
    QString m_encoder;
    void *m_recPipeline = nullptr;     // GstElement*
    void *m_recSrc = nullptr;          // GstElement* (appsrc), guarded by m_mutex
    quint64 m_recBase = ~quint64(0);   // first timestamp of the recording
    int m_recFrames = 0;               // frames pushed into the recording, guarded by m_mutex
    bool m_recStopping = false;        // a stopRecording waits for the end of the stream
    QString m_recFolder, m_recPartName, m_recName;   // the folder as named, the two names in it
    int m_recDirFd = -1;               // the folder, held open while it records
    int m_recFileFd = -1;              // the hidden file the muxer writes
    std::function<QString(const QString &)> m_folderCheck;
    // Why the held folder may not take the recording now ("" when it may).
    QString folderRefusal() const;
    void releaseRecordingFiles();

    friend struct VideoSourceCallbacks;
};
