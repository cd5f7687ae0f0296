#pragma once
// The widget-free rules of the clip recorder: which folder the clips of the examination shown
// live in, the name of the next clip, and when the minute limit ends a recording.
#include <QString>
#include <QStringList>

class ExamDocument;

namespace cliprecorder {

// <examination folder>avi/ of the examination shown (the opened one while its report is shown).
QString clipFolder();
// <examination folder>avi/ of exam ("" while it has no folder).
QString clipFolder(const ExamDocument &exam);
// The clips "*.avi" of a folder, sorted by name.
QStringList clips(const QString &folder);
// Clip numbers from this on are not counted as numbered clips (names of that size are no
// numbering of ours), so the next number is always well within 64 bits.
constexpr qint64 kClipNumberLimit = 1000000000000000000LL;
// "<k>.avi" for the next recording: above both the number of clips and the highest numbered
// clip below kClipNumberLimit, and never the name of a file (or of a recording under way)
// that exists.
QString nextClipName(const QString &folder);
// A recording the station did not finish (a kill, a power cut) stays under its hidden name
// ".<k>.avi.part" in the clip folder. Each is made a clip of that folder: a finished one
// renamed, a cut one repaired up to its last whole frame (platform/video/avirepair), as
// "<k>.avi" or, when that name is taken, the next clip name. One that holds no frame stays as
// it is, named in unplayable with why.
struct Recovered {
    QStringList repaired;      // clip names made from cut recordings
    QStringList finished;      // clip names of recordings that had ended
    QStringList unplayable;    // "<file>：<why>"
    QString refused;           // the folder leads out of the station folder: what is said of it
};
Recovered recoverRecordings(const QString &folder);

// The hidden file ".<k>.avi.part" beside clip that its recording is written to until its stop.
QString recordingFile(const QString &clip);

// The recording under way is noted in the station folder (recording.jnl: the path of its
// hidden file, below the station folder) from its start to the end of its stop, so that a
// start after a kill finds it in whatever examination folder it was made. clip: the clip's
// path; "" removes the note. False when the note could not be written.
bool noteRecording(const QString &clip);
// The hidden file the note names ("" when there is no note, or it names no recording file of
// an avi/ folder inside the station folder). Without a note, the copy of one a kill left
// before its rename is read. noteRecording("") removes both.
QString notedRecording();

// The limit typed as minutes (rounded to whole minutes) in milliseconds; -1 when it is no
// number or too large to count, which counts as reached.
qint64 limitMs(const QString &minutes);
// True when a recording that has run elapsedMs (measured on an elapsed clock, not by counting
// timer ticks, which come early or late) has reached the limit typed as minutes.
bool limitReached(qint64 elapsedMs, const QString &minutes);

} // namespace cliprecorder
