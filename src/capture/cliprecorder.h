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
// True when a recording that has run seconds ticks has passed the limit typed as minutes; a
// limit that is no number (or too large to count) counts as reached.
bool limitReached(qint64 seconds, const QString &minutes);

} // namespace cliprecorder
