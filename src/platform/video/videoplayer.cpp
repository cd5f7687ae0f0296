/*
 * Plays a file through a playbin whose video goes to a BGRA appsink and whose audio goes to a
 * fakesink. The appsink's callbacks run on GStreamer's streaming thread and only convert the
 * sample and leave it in the mailbox; a queued deliverFrame then takes the newest frame on the
 * owner's thread, stores it and signals it. A 40 ms timer polls the bus for errors and the end of
 * the stream. The pipeline is made on the first play and dropped by stop, an error, a new file or
 * a replay after the end.
 */
#include "platform/video/videoplayer.h"

#include "platform/video/gstframe.h"
#include "platform/video/videosource.h"

#include <QFileInfo>
#include <QTimer>
#include <QUrl>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

struct VideoPlayerCallbacks {
    static GstFlowReturn newSample(GstAppSink *sink, gpointer self)
    {
        GstSample *sample = gst_app_sink_pull_sample(sink);
        // A null sample means the sink is at its end or flushing; returning EOS tells upstream to
        // stop pushing.
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<VideoPlayer *>(self)->onSample(sample);
        // onSample only reads the sample during the call, so the reference pulled here is released
        // at once.
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    // The first frame of a paused clip arrives as the preroll.
    static GstFlowReturn newPreroll(GstAppSink *sink, gpointer self)
    {
        GstSample *sample = gst_app_sink_pull_preroll(sink);
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<VideoPlayer *>(self)->onSample(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

VideoPlayer::VideoPlayer(QObject *parent)
    : QObject(parent)
    , m_busTimer(new QTimer(this))
    , m_mailbox(std::make_unique<gstvideo::FrameMailbox>())
{
    VideoSource::initGStreamer();
    m_busTimer->setInterval(40);
    connect(m_busTimer, &QTimer::timeout, this, &VideoPlayer::pollBus);
}

VideoPlayer::~VideoPlayer()
{
    closePipeline();
}

void VideoPlayer::setFileName(const QString &path)
{
    // Setting the same path again leaves what plays alone.
    if (path == m_file)
        return;
    stop();
    m_file = path;
}

bool VideoPlayer::openPipeline()
{
    m_error.clear();
    if (!VideoSource::initGStreamer()) {
        m_error = QStringLiteral("GStreamer is not available");
        return false;
    }
    if (!QFileInfo(m_file).isFile()) {
        m_error = QStringLiteral("no file %1").arg(m_file);
        return false;
    }
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    GstElement *audio = gst_element_factory_make("fakesink", nullptr);
    if (!playbin || !sink || !audio) {
        // None of these is in a bin yet, so each one made is released by itself when any is
        // missing.
        for (GstElement *e : {playbin, sink, audio})
            if (e)
                gst_object_unref(e);
        m_error = QStringLiteral("GStreamer elements are missing");
        return false;
    }
    // The file travels as a URI property, never through a pipeline description.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(m_file).absoluteFilePath()).toEncoded();
    GstCaps *caps = gstvideo::bgraCaps();
    // sync keeps frames at the clip's pace; with at most two buffers queued and drop set, older
    // ones are thrown away when the receiver lags.
    g_object_set(sink, "caps", caps, "max-buffers", 2u, "drop", TRUE, "sync", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &VideoPlayerCallbacks::newSample;
    callbacks.new_preroll = &VideoPlayerCallbacks::newPreroll;
    // No destroy notify is given and the callbacks use this raw pointer, so the pipeline has to be
    // closed before the player goes, as the destructor does.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
    g_object_set(playbin, "uri", uri.constData(), "video-sink", sink, "audio-sink", audio, nullptr);
    // Left in its initial state here; play is what sets it playing.
    m_pipeline = playbin;
    m_ended = false;
    m_busTimer->start();
    return true;
}

void VideoPlayer::closePipeline()
{
    m_busTimer->stop();
    if (m_pipeline) {
        auto *p = static_cast<GstElement *>(m_pipeline);
        m_pipeline = nullptr;
        // Going to NULL stops the streaming threads, so no callback runs after the unref.
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
    }
    // A frame still pending is dropped; a deliverFrame already queued then takes nothing and
    // returns.
    m_mailbox->clear();
}

bool VideoPlayer::play()
{
    // After the end the pipeline sits at its end; closing it makes openPipeline start the file
    // from its beginning.
    if (m_pipeline && m_ended) {
        // From the start again, as a player does after the end.
        closePipeline();
        m_ended = false;
    }
    if (!m_pipeline && !openPipeline())
        return false;
    if (gst_element_set_state(static_cast<GstElement *>(m_pipeline), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_error = QStringLiteral("%1 cannot be played").arg(m_file);
        closePipeline();
        m_state = Stopped;
        return false;
    }
    m_state = Playing;
    return true;
}

void VideoPlayer::pause()
{
    // An ended clip was already set to Paused by pollBus and stays so.
    if (!m_pipeline || m_ended)
        return;
    gst_element_set_state(static_cast<GstElement *>(m_pipeline), GST_STATE_PAUSED);
    m_state = Paused;
}

void VideoPlayer::stop()
{
    // The frame on screen stays until another one comes.
    closePipeline();
    m_state = Stopped;
    m_ended = false;
}

void VideoPlayer::pollBus()
{
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(static_cast<GstElement *>(m_pipeline));
    QString error;
    bool ended = false;
    // All waiting messages are read; if several errors came, the last one's text is kept.
    while (GstMessage *msg = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            GError *err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            error = err ? QString::fromUtf8(err->message) : QStringLiteral("playback error");
            if (err)
                g_error_free(err);
        } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
            ended = true;
        }
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    // An error wins over an end seen in the same poll.
    if (!error.isEmpty()) {
        m_error = error;
        closePipeline();
        m_state = Stopped;
        Q_EMIT failed(error);
    } else if (ended && !m_ended) {
        // The pipeline is kept so the last frame stays on screen; m_ended makes finished fire once
        // per end.
        m_ended = true;
        m_state = Paused;
        Q_EMIT finished();
    }
}

void VideoPlayer::onSample(void *sample)
{
    const QImage frame = gstvideo::sampleToImage(static_cast<GstSample *>(sample));
    if (frame.isNull())
        return;
    // put is true only when no wake-up is pending, so at most one deliverFrame is queued however
    // fast frames come.
    if (m_mailbox->put(frame))
        QMetaObject::invokeMethod(this, &VideoPlayer::deliverFrame, Qt::QueuedConnection);
}

void VideoPlayer::deliverFrame()
{
    const QImage frame = m_mailbox->take();
    if (frame.isNull())
        return;
    const QSize before = m_frame.size();
    m_frame = frame;
    // A null m_frame has size 0 × 0, so the player's first frame signals its size, before
    // frameArrived.
    if (frame.size() != before)
        Q_EMIT sizeChanged(frame.size());
    Q_EMIT frameArrived(frame);
}
