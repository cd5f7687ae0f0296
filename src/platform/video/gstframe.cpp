/*
 * Turns BGRA samples from an appsink into QImages that own their pixels, and gives the caps that
 * ask for that format.
 */
#include "platform/video/gstframe.h"

namespace gstvideo {

QImage sampleToImage(GstSample *sample)
{
    GstBuffer *buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
    GstCaps *caps = sample ? gst_sample_get_caps(sample) : nullptr;
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps))
        return QImage();
    return bufferToImage(buffer, info);
}

QImage bufferToImage(GstBuffer *buffer, const GstVideoInfo &info)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return QImage();
    const int w = GST_VIDEO_INFO_WIDTH(&info);
    const int h = GST_VIDEO_INFO_HEIGHT(&info);
    const int stride = GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
    QImage frame;
    // A buffer shorter than stride × height would be read past its end, so no frame is made from
    // it.
    if (map.size >= gsize(stride) * gsize(h))
        frame = QImage(map.data, w, h, stride, QImage::Format_ARGB32).copy();
    gst_buffer_unmap(buffer, &map);
    // The sources have no alpha: every pixel is opaque.
    if (!frame.isNull())
        frame.reinterpretAsFormat(QImage::Format_RGB32);
    return frame;
}

GstCaps *bgraCaps()
{
    // A new caps reference that the caller owns and must unref.
    return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
}

} // namespace gstvideo
