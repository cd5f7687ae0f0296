#pragma once
// What the live source and the clip player share of GStreamer: a sample of BGRA video as a
// QImage. Internal to the video layer (it includes GStreamer's headers).
#include <QImage>

#include <gst/gst.h>

namespace gstvideo {
// The picture of a BGRA sample as an opaque RGB32 image (a deep copy); null when the sample
// holds no whole picture.
QImage sampleToImage(GstSample *sample);
// The caps every appsink of the layer asks for.
GstCaps *bgraCaps();
} // namespace gstvideo
