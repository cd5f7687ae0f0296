#include "platform/video/videosource.h"

#include "platform/log.h"
#include "platform/video/avirepair.h"
#include "platform/video/gstframe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

GstElement *make(const char *factory, const char *name = nullptr)
{
    return gst_element_factory_make(factory, name);
}

bool hasFactory(const char *name)
{
    GstElementFactory *f = gst_element_factory_find(name);
    if (!f)
        return false;
    gst_object_unref(f);
    return true;
}

// The first error waiting on the bus of element, as text.
QString busError(GstElement *element)
{
    GstBus *bus = gst_element_get_bus(element);
    QString text;
    if (GstMessage *msg = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError *err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        if (err) {
            text = QString::fromUtf8(err->message);
            g_error_free(err);
        }
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    return text;
}

void stopAndDrop(GstElement *&element)
{
    if (!element)
        return;
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    element = nullptr;
}

} // namespace

struct VideoSourceCallbacks {
    static GstFlowReturn newSample(GstAppSink *sink, gpointer self)
    {
        GstSample *sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_EOS;
        static_cast<VideoSource *>(self)->onSample(sample);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
};

VideoSource::VideoSource(QObject *parent)
    : QObject(parent)
    , m_busTimer(new QTimer(this))
    , m_mailbox(std::make_unique<gstvideo::FrameMailbox>())
{
    initGStreamer();
    // Nobody else reads the pipeline's bus: without this its messages would pile up.
    m_busTimer->setInterval(1000);
    connect(m_busTimer, &QTimer::timeout, this, &VideoSource::drainBus);
}

void VideoSource::drainBus()
{
    if (!m_pipeline)
        return;
    GstBus *bus = gst_element_get_bus(static_cast<GstElement *>(m_pipeline));
    while (GstMessage *msg = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            GError *err = nullptr;
            gst_message_parse_error(msg, &err, nullptr);
            if (err) {
                m_error = QString::fromUtf8(err->message);
                qCWarning(lcVideo).noquote() << "video device error:" << m_error;
                g_error_free(err);
            }
        }
        // A device that failed or ended delivers no more frames: its last one is not current.
        if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR || GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS)
            m_latest = QImage();
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
}

VideoSource::~VideoSource()
{
    if (isRecording())
        stopRecording();
    close();
}

bool VideoSource::initGStreamer()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        GError *err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err);
        if (err)
            g_error_free(err);
    });
    return ok;
}

QString VideoSource::deviceFromSetting(const QString &stored)
{
    const QString v = stored.trimmed();
    if (!v.isEmpty() && v != QLatin1String("-1"))
        return v;
    return QFileInfo::exists(QStringLiteral("/dev/video0")) ? QStringLiteral("/dev/video0")
                                                             : QStringLiteral("test");
}

bool VideoSource::open(const Options &options)
{
    if (openPipeline(options))
        return true;
    qCWarning(lcVideo).noquote() << "video source cannot start:" << options.device << "--" << m_error;
    return false;
}

bool VideoSource::openPipeline(const Options &options)
{
    close();
    m_options = options;
    m_error.clear();
    if (!initGStreamer()) {
        m_error = QStringLiteral("GStreamer is not available");
        return false;
    }
    const bool test = isTestDevice(options.device);
    if (!test && !QFileInfo::exists(options.device)) {
        m_error = QStringLiteral("no device %1").arg(options.device);
        return false;
    }

    GstElement *pipeline = gst_pipeline_new("live");
    GstElement *src = test ? make("videotestsrc", "source") : make("v4l2src", "source");
    GstElement *convert = make("videoconvert");
    GstElement *scale = make("videoscale");
    GstElement *sizeCaps = make("capsfilter");
    GstElement *outConvert = make("videoconvert");
    GstElement *outCaps = make("capsfilter");
    GstElement *sink = make("appsink", "sink");
    if (!pipeline || !src || !convert || !scale || !sizeCaps || !outConvert || !outCaps || !sink) {
        m_error = QStringLiteral("GStreamer elements are missing");
        for (GstElement *e : {pipeline, src, convert, scale, sizeCaps, outConvert, outCaps, sink})
            if (e)
                gst_object_unref(e);
        return false;
    }
    if (test) {
        // The device path never goes through a pipeline description: only properties.
        g_object_set(src, "is-live", TRUE, nullptr);
        gst_util_set_object_arg(G_OBJECT(src), "pattern", options.testPattern.toUtf8().constData());
    } else {
        g_object_set(src, "device", options.device.toLocal8Bit().constData(), nullptr);
    }

    GstCaps *caps = gst_caps_new_empty_simple("video/x-raw");
    QSize size = options.size;
    if (test && size.isEmpty())
        size = QSize(640, 480);
    if (!size.isEmpty())
        gst_caps_set_simple(caps, "width", G_TYPE_INT, size.width(), "height", G_TYPE_INT, size.height(), nullptr);
    if (test)
        gst_caps_set_simple(caps, "framerate", GST_TYPE_FRACTION, qMax(1, options.framerate), 1, nullptr);
    g_object_set(sizeCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);

    GstCaps *out = gstvideo::bgraCaps();
    g_object_set(outCaps, "caps", out, nullptr);
    gst_caps_unref(out);
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);

    gst_bin_add_many(GST_BIN(pipeline), src, convert, scale, sizeCaps, nullptr);
    GstElement *last = sizeCaps;
    bool linked = gst_element_link_many(src, convert, scale, sizeCaps, nullptr);
    if (options.flip || options.mirror) {
        GstElement *flip = make("videoflip");
        if (flip) {
            const char *method = options.flip && options.mirror ? "rotate-180"
                                 : options.flip                 ? "vertical-flip"
                                                                : "horizontal-flip";
            gst_util_set_object_arg(G_OBJECT(flip), "method", method);
            gst_bin_add(GST_BIN(pipeline), flip);
            linked = linked && gst_element_link(last, flip);
            last = flip;
        }
    }
    // Date and time overlays, where the text-overlay plugin is installed.
    auto addOverlay = [&](const char *format, const QPoint &pos) {
        GstElement *ov = make("clockoverlay");
        if (!ov)
            return;
        g_object_set(ov, "time-format", format, "halignment", 0 /* left */, "valignment", 2 /* top */,
                     "xpad", qMax(0, pos.x()), "ypad", qMax(0, pos.y()), "shaded-background", FALSE, nullptr);
        GstElement *conv = make("videoconvert");
        gst_bin_add_many(GST_BIN(pipeline), conv, ov, nullptr);
        linked = linked && gst_element_link_many(last, conv, ov, nullptr);
        last = ov;
    };
    if (options.dateOverlay)
        addOverlay("%Y-%m-%d", options.datePos);
    if (options.timeOverlay)
        addOverlay("%H:%M:%S", options.timePos);
    gst_bin_add_many(GST_BIN(pipeline), outConvert, outCaps, sink, nullptr);
    linked = linked && gst_element_link_many(last, outConvert, outCaps, sink, nullptr);
    if (!linked) {
        m_error = QStringLiteral("the video pipeline cannot be linked");
        gst_object_unref(pipeline);
        return false;
    }

    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &VideoSourceCallbacks::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);

    m_pipeline = pipeline;
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_error = busError(pipeline);
        if (m_error.isEmpty())
            m_error = QStringLiteral("the device %1 cannot be started").arg(options.device);
        close();
        return false;
    }
    m_busTimer->start();
    return true;
}

void VideoSource::close()
{
    if (!m_pipeline)
        return;
    if (isRecording())
        stopRecording();
    m_busTimer->stop();
    GstElement *p = static_cast<GstElement *>(m_pipeline);
    stopAndDrop(p);
    m_pipeline = nullptr;
    // A grab after the stream ended must not hand out its last frame as the present one.
    m_latest = QImage();
    m_mailbox->clear();
}

bool VideoSource::waitForFrame(int timeoutMs)
{
    const qint64 before = m_latest.cacheKey();
    const bool hadFrame = !m_latest.isNull();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (!m_latest.isNull() && (!hadFrame || m_latest.cacheKey() != before))
            return true;
    }
    return false;
}

void VideoSource::onSample(void *p)
{
    GstSample *sample = static_cast<GstSample *>(p);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps))
        return;
    // The caps are read once per frame, for the picture and the frame rate alike.
    const QImage frame = gstvideo::bufferToImage(buffer, info);
    if (frame.isNull())
        return;

    QMutexLocker lock(&m_mutex);
    m_fpsN = GST_VIDEO_INFO_FPS_N(&info);
    m_fpsD = qMax(1, GST_VIDEO_INFO_FPS_D(&info));
    if (m_recSrc) {
        const GstClockTime pts = GST_BUFFER_PTS(buffer);
        if (GST_CLOCK_TIME_IS_VALID(pts)) {
            if (m_recBase == ~quint64(0))
                m_recBase = pts;
            if (pts >= m_recBase) {
                GstBuffer *copy = gst_buffer_copy(buffer);
                GST_BUFFER_PTS(copy) = pts - m_recBase;
                GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
                if (gst_app_src_push_buffer(GST_APP_SRC(static_cast<GstElement *>(m_recSrc)), copy) == GST_FLOW_OK)
                    ++m_recFrames;
            }
        }
    }
    lock.unlock();
    if (m_mailbox->put(frame))
        QMetaObject::invokeMethod(this, &VideoSource::deliverFrame, Qt::QueuedConnection);
}

void VideoSource::deliverFrame()
{
    const QImage frame = m_mailbox->take();
    if (frame.isNull())
        return;
    m_latest = frame;
    if (frame.size() != m_nativeSize) {
        m_nativeSize = frame.size();
        Q_EMIT nativeSizeChanged(m_nativeSize);
    }
    Q_EMIT frameArrived(frame);
}

QStringList VideoSource::availableEncoders()
{
    initGStreamer();
    QStringList out;
    if (!hasFactory("avimux") || !hasFactory("appsrc"))
        return out;
    for (const char *name : {"avenc_mpeg4", "jpegenc", "x264enc"})
        if (hasFactory(name))
            out << QString::fromLatin1(name);
    return out;
}

QStringList VideoSource::recordingEncoders()
{
    // The registry does not change during a run: asked once.
    static const QStringList all = [] {
        QStringList out = availableEncoders();
        if (!hasFactory("avimux") || !hasFactory("appsrc"))
            return out;
        GstElementFactory *mux = gst_element_factory_find("avimux");
        GstCaps *accepted = nullptr;
        for (const GList *t = gst_element_factory_get_static_pad_templates(mux); t; t = t->next) {
            auto *tmpl = static_cast<GstStaticPadTemplate *>(t->data);
            if (tmpl->direction == GST_PAD_SINK && g_str_has_prefix(tmpl->name_template, "video"))
                accepted = gst_static_pad_template_get_caps(tmpl);
        }
        gst_object_unref(mux);
        if (!accepted)
            return out;
        GList *encoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER, GST_RANK_MARGINAL);
        GList *fitting = gst_element_factory_list_filter(encoders, accepted, GST_PAD_SRC, FALSE);
        QStringList more;
        for (GList *l = fitting; l; l = l->next) {
            auto *f = static_cast<GstElementFactory *>(l->data);
            // Hardware encoders depend on a device that a station may not have.
            const char *klass = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS);
            if (klass && strstr(klass, "Hardware"))
                continue;
            const QString name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
            if (!out.contains(name) && !more.contains(name))
                more << name;
        }
        gst_plugin_feature_list_free(fitting);
        gst_plugin_feature_list_free(encoders);
        gst_caps_unref(accepted);
        more.sort();
        return out + more;
    }();
    return all;
}

QString VideoSource::encoderDescription(const QString &name)
{
    initGStreamer();
    GstElementFactory *f = gst_element_factory_find(name.toLatin1().constData());
    if (!f)
        return name;
    const QString longName = QString::fromUtf8(gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME));
    gst_object_unref(f);
    return longName.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(longName, name);
}

QString VideoSource::encoder() const
{
    const QStringList installed = recordingEncoders();
    if (installed.contains(m_encoder))
        return m_encoder;
    return installed.value(0);
}

bool VideoSource::startRecording(const QString &path)
{
    if (startRecordingTo(path))
        return true;
    qCWarning(lcVideo).noquote() << "recording cannot start:" << path << "--" << m_error;
    return false;
}

bool VideoSource::startRecordingTo(const QString &path)
{
    if (!m_pipeline || isRecording() || m_recStopping || path.isEmpty())
        return false;
    const QString enc = encoder();
    if (enc.isEmpty() || m_nativeSize.isEmpty()) {
        m_error = enc.isEmpty() ? QStringLiteral("no video encoder is installed")
                                : QStringLiteral("no frame has come from the device yet");
        return false;
    }
    const QFileInfo target(path);
    // The folder is held from here on: the file is made in it, and finished and renamed in it
    // at the stop, whatever a link put at its name or above it later leads to.
    m_recFolder = target.absolutePath();
    m_recDirFd = ::open(QFile::encodeName(m_recFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_recDirFd < 0) {
        m_error = QStringLiteral("no folder %1").arg(m_recFolder);
        return false;
    }
    // Written under a hidden name and renamed when complete, so that a clip listed in the
    // folder is always a whole file.
    m_recName = target.fileName();
    m_recPartName = QLatin1Char('.') + m_recName + QStringLiteral(".part");
    if (const QString refused = folderRefusal(); !refused.isEmpty()) {
        m_error = refused;
        releaseRecordingFiles();
        return false;
    }
    // Made new in the held folder, never through a link at its name.
    m_recFileFd = ::openat(m_recDirFd, QFile::encodeName(m_recPartName).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_recFileFd < 0) {
        m_error = QStringLiteral("%1: %2").arg(m_recPartName, QString::fromLocal8Bit(std::strerror(errno)));
        releaseRecordingFiles();
        return false;
    }

    GstElement *pipeline = gst_pipeline_new("record");
    GstElement *src = make("appsrc");
    GstElement *convert = make("videoconvert");
    GstElement *encoder = make(enc.toLatin1().constData());
    GstElement *mux = make("avimux");
    GstElement *sink = make("filesink");
    if (!pipeline || !src || !convert || !encoder || !mux || !sink) {
        for (GstElement *e : {pipeline, src, convert, encoder, mux, sink})
            if (e)
                gst_object_unref(e);
        m_error = QStringLiteral("recording elements are missing");
        ::unlinkat(m_recDirFd, QFile::encodeName(m_recPartName).constData(), 0);
        releaseRecordingFiles();
        return false;
    }
    // The clip's rate is the stream's; a device that announces none is taken as 25 frames.
    int fpsN = 25, fpsD = 1;
    {
        QMutexLocker lock(&m_mutex);
        if (m_fpsN > 0) {
            fpsN = m_fpsN;
            fpsD = m_fpsD;
        }
    }
    GstCaps *caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA",
                                        "width", G_TYPE_INT, m_nativeSize.width(),
                                        "height", G_TYPE_INT, m_nativeSize.height(),
                                        "framerate", GST_TYPE_FRACTION, fpsN, fpsD, nullptr);
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, "is-live", TRUE,
                 "max-bytes", guint64(64) << 20, nullptr);
    gst_caps_unref(caps);
    if (enc == QLatin1String("avenc_mpeg4"))
        g_object_set(encoder, "bitrate", 4000000, nullptr);
    else if (enc == QLatin1String("x264enc"))
        gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", "ultrafast");
    // Each frame goes to the file as the muxer gives it, not kept in a buffer of the process:
    // a kill loses no more than the frame under way.
    // The sink opens the very file made above (the system's name of the open file, no path).
    g_object_set(sink, "location", QStringLiteral("/proc/self/fd/%1").arg(m_recFileFd).toLatin1().constData(), nullptr);
    gst_util_set_object_arg(G_OBJECT(sink), "buffer-mode", "unbuffered");
    gst_bin_add_many(GST_BIN(pipeline), src, convert, encoder, mux, sink, nullptr);
    if (!gst_element_link_many(src, convert, encoder, mux, sink, nullptr)
        || gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        m_error = busError(pipeline);
        stopAndDrop(pipeline);
        ::unlinkat(m_recDirFd, QFile::encodeName(m_recPartName).constData(), 0);
        releaseRecordingFiles();
        return false;
    }
    m_recPipeline = pipeline;
    QMutexLocker lock(&m_mutex);
    m_recBase = ~quint64(0);
    m_recFrames = 0;
    m_recSrc = src;
    return true;
}

int VideoSource::recordedFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_recFrames;
}

namespace {
int s_stopWaitMs = 10000;
} // namespace

void VideoSource::setStopWaitForTesting(int ms)
{
    s_stopWaitMs = ms;
}

bool VideoSource::stopRecording()
{
    if (!m_recPipeline)
        return false;
    GstElement *src = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        src = static_cast<GstElement *>(m_recSrc);
        m_recSrc = nullptr;
    }
    GstElement *pipeline = static_cast<GstElement *>(m_recPipeline);
    m_recPipeline = nullptr;
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    // The muxer writes the index at the end of the stream: wait for it, while the window
    // goes on painting and the live picture on running (user input waits, so that nothing
    // can be asked of the recording meanwhile).
    m_recStopping = true;
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *msg = nullptr;
    QDeadlineTimer deadline(s_stopWaitMs);
    while (!msg && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        msg = gst_bus_timed_pop_filtered(bus, 10 * GST_MSECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    }
    m_recStopping = false;
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    stopAndDrop(pipeline);
    // On the disk before its name: a power cut after the rename must not leave a clip of holes.
    ::fsync(m_recFileFd);
    // Asked again as at the start: a folder moved away or swapped for a link meanwhile takes no
    // clip; the recording stays under its hidden name where it was written, and that is said.
    const QString held = QStringLiteral("/proc/self/fd/%1/").arg(m_recDirFd);
    // Where the recording stays when no clip is made of it, as the operator is told.
    const auto keptAt = [&] {
        const QString where = QFileInfo(held + m_recPartName).canonicalFilePath();
        return QStringLiteral("录制的文件留在 %1").arg(QDir::toNativeSeparators(where.isEmpty() ? m_recPartName : where));
    };
    bool placed = false;
    if (const QString refused = folderRefusal(); !refused.isEmpty()) {
        m_error = QStringLiteral("%1。%2").arg(refused, keptAt());
    } else if (!ok) {
        // The muxer did not finish the file: what it wrote is made a clip up to its last
        // whole frame; a recording without one stays as it is, for the next start to offer.
        // Both names are taken in the held folder.
        const avirepair::Outcome repaired = avirepair::repairFile(held + m_recPartName, held + m_recName);
        if (!repaired.ok)
            m_error = QStringLiteral("录像没有正常结束，也无法修复（%1）。%2").arg(repaired.error, keptAt());
        else
            qCWarning(lcVideo).noquote() << "recording ended without its end; repaired:" << m_recFolder << m_recName << repaired.frames;
        placed = repaired.ok;
    } else if (::renameat(m_recDirFd, QFile::encodeName(m_recPartName).constData(), m_recDirFd,
                          QFile::encodeName(m_recName).constData()) != 0) {
        // A clip that cannot be put in place stays under its hidden name, whole, for the next
        // start to offer. (rename replaces a file or link at the name, never follows it.)
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        m_error = QStringLiteral("录像无法改名为 %1（%2）。%3").arg(m_recName, why, keptAt());
    } else {
        placed = true;
    }
    if (!placed)
        qCWarning(lcVideo).noquote() << "recording not placed:" << m_recFolder << m_recName << "--" << m_error;
    releaseRecordingFiles();
    return placed;
}

QString VideoSource::folderRefusal() const
{
    // The folder at the recording's path must still be the one held: not moved away, nor
    // replaced by another folder or a link.
    struct stat held {}, named {};
    if (::fstat(m_recDirFd, &held) != 0 || ::stat(QFile::encodeName(m_recFolder).constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return QStringLiteral("录像文件夹 %1 在录制时被移走或替换").arg(QDir::toNativeSeparators(m_recFolder));
    return m_folderCheck ? m_folderCheck(m_recFolder) : QString();
}

void VideoSource::releaseRecordingFiles()
{
    for (int *fd : {&m_recFileFd, &m_recDirFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}
