/*
 * Records GStreamer's test pattern through the station's VideoSource, copies the hidden file
 * mid-recording, then stops and decodes the finished clip. record takes fixed steps: open the
 * source, wait for a frame, set the encoder, start, wait for growth, copy the .part, wait for more
 * frames, stop, read, play and remove. A failing step sets error and returns what was gathered so
 * far.
 */
#include "common/cliprecording.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

namespace cliprecording {

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, in which record then finds no "movi" tag.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lets the recording run, frame by frame, until done holds; false after 30 s.
template <typename Done>
bool waitFor(VideoSource &src, Done done)
{
    QDeadlineTimer deadline(30000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Each wait takes at most one second, so an expired deadline is noticed within about a
        // second of the 30 s.
        src.waitForFrame(1000);
    }
    return true;
}

} // namespace

VideoSource::Options testSource()
{
    VideoSource::Options o;
    o.device = QStringLiteral("test");
    o.size = QSize(320, 240);
    o.testPattern = QStringLiteral("ball");
    return o;
}

Recording record(const QString &folder, const QString &encoder, int cutFrames, int moreFrames)
{
    Recording r;
    VideoSource::initGStreamer();
    VideoSource src;
    if (!src.open(testSource()) || !src.waitForFrame(10000)) {
        r.error = QStringLiteral("no test source: ") + src.lastError();
        return r;
    }
    src.setEncoder(encoder);
    const QString name = (encoder.isEmpty() ? QStringLiteral("clip") : encoder) + QStringLiteral(".avi");
    const QString path = folder + QLatin1Char('/') + name;
    // For "clip.avi" the hidden file is "<folder>/.clip.avi.part".
    const QString partial = folder + QStringLiteral("/.") + name + QStringLiteral(".part");
    if (!src.startRecording(path)) {
        r.error = src.lastError();
        return r;
    }
    // Enough frames on the disk: the recorder has handed them over and the file has grown.
    if (!waitFor(src, [&] { return src.recordedFrames() >= cutFrames && QFileInfo(partial).size() > 2000; })) {
        r.error = QStringLiteral("the recording does not grow");
        return r;
    }
    r.cutAlive = bytes(partial);
    // The further frames count from the frames recorded when the copy was taken, not from
    // cutFrames.
    const int later = src.recordedFrames() + moreFrames;
    if (!waitFor(src, [&] { return src.recordedFrames() >= later; }) || !src.stopRecording()) {
        r.error = QStringLiteral("the recording does not end: ") + src.lastError();
        return r;
    }
    r.finished = bytes(path);
    r.movi = r.cutAlive.indexOf("movi");
    r.played = clipdecode::play(path);
    QFile::remove(path);
    // The tag must sit at the same offset in the cut copy and in the finished clip, and playing
    // must reach its end with at least one frame (count() is -1 when it does not end).
    if (r.movi < 0 || r.finished.indexOf("movi") != r.movi || r.played.count() <= 0)
        r.error = QStringLiteral("the recording does not play");
    return r;
}

} // namespace cliprecording
