#pragma once
// A real recording of GStreamer's test source by the station's recorder, for the tests of what
// a kill leaves: the hidden file as it stood while the recorder wrote it (what a SIGKILL at
// that moment leaves on the disk) and the clip the same recording became when it was stopped.
#include "common/clipdecode.h"
#include "platform/video/videosource.h"

#include <QByteArray>
#include <QString>

namespace cliprecording {

struct Recording {
    QByteArray cutAlive;   // the .part copied while the recorder wrote it
    QByteArray finished;   // the clip after a normal stop
    qint64 movi = -1;      // the "movi" tag, the same in both
    clipdecode::Played played;   // the finished clip played
    QString error;         // why there is no recording
};

// The test source recorded: 320 × 240, a moving ball, so every frame differs.
VideoSource::Options testSource();
// Records into folder with encoder ("" for the recorder's choice): the cut copy once at least
// cutFrames frames are in the file, the clip moreFrames later.
Recording record(const QString &folder, const QString &encoder, int cutFrames = 40, int moreFrames = 30);

} // namespace cliprecording
