#pragma once
// A recording that did not end: the AVI file the muxer writes stays without its sizes, frame
// counts and index while it records (its header is rewritten and the index added only at the
// end of the stream), and a kill cuts it anywhere. This reads such a file chunk by chunk,
// trusting no size the header gives, and writes a whole AVI of its video frames up to the last
// whole one: sizes and frame counts set, an idx1 index, and for a clip beyond one RIFF segment
// the OpenDML indexes. Files of this station's recorder: one video stream; chunks of any other
// stream are left out. No widget, no GStreamer.
#include <QString>
#include <QtGlobal>

class QIODevice;

namespace avirepair {

// The size of a RIFF segment the muxer starts a new one at; the repair keeps to it.
inline constexpr qint64 kSegmentBytes = qint64(1) << 30;

struct Outcome {
    bool ok = false;        // a clip that plays was written (or the file was whole)
    bool whole = false;     // the recording had ended: nothing to repair
    int frames = 0;         // video frames in the clip
    QString error;          // why there is no clip (plain Chinese, for the operator)
};

// What in holds: whole, or how many whole frames it has (ok is false when none can be read).
// Reads headers only.
Outcome inspect(QIODevice &in);
// Writes to out (sequentially) a whole AVI with the video frames of in up to the last whole
// one; segmentBytes: where a new RIFF segment begins (tests make it small).
Outcome rebuild(QIODevice &in, QIODevice &out, qint64 segmentBytes = kSegmentBytes);
// Makes the recording at from a clip at to: a whole one is renamed, any other is rebuilt,
// written aside and renamed into place, read back, and only then is from removed. to must be
// free. On a failure from stays as it was and to is not made.
Outcome repairFile(const QString &from, const QString &to, qint64 segmentBytes = kSegmentBytes);

} // namespace avirepair
