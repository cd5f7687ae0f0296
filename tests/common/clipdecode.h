#pragma once
// Plays a clip with GStreamer, as the clip player does, and tells what came out: the frames
// decoded to the end, each as a hash of its pixels.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QSize>
#include <QString>
#include <QVector>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

namespace clipdecode {

struct Played {
    bool ended = false;          // the stream reached its end (false: it could not be played)
    QVector<QByteArray> frames;  // a hash of each frame's pixels, in order
    QSize size;
    int count() const { return ended ? int(frames.size()) : -1; }
};

inline Played play(const QString &path)
{
    Played out;
    GError *err = nullptr;
    GstElement *p = gst_parse_launch("filesrc name=in ! decodebin ! videoconvert ! "
                                     "video/x-raw,format=BGRA ! appsink name=out sync=false", &err);
    if (err) {
        g_error_free(err);
        return out;
    }
    GstElement *in = gst_bin_get_by_name(GST_BIN(p), "in");
    g_object_set(in, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(in);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(p), "out");
    gst_element_set_state(p, GST_STATE_PLAYING);
    while (GstSample *s = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
        if (out.frames.isEmpty()) {
            GstStructure *st = gst_caps_get_structure(gst_sample_get_caps(s), 0);
            int w = 0, h = 0;
            gst_structure_get_int(st, "width", &w);
            gst_structure_get_int(st, "height", &h);
            out.size = QSize(w, h);
        }
        GstMapInfo map;
        GstBuffer *b = gst_sample_get_buffer(s);
        if (b && gst_buffer_map(b, &map, GST_MAP_READ)) {
            out.frames << QCryptographicHash::hash(QByteArrayView(map.data, qsizetype(map.size)), QCryptographicHash::Md5);
            gst_buffer_unmap(b, &map);
        }
        gst_sample_unref(s);
    }
    out.ended = gst_app_sink_is_eos(GST_APP_SINK(sink));
    gst_object_unref(sink);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(p);
    return out;
}

} // namespace clipdecode
