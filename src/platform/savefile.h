#pragma once
// Stored files are written aside and renamed into place, so a crash or a full disk leaves
// either the old or the new file whole, never half of one.
#include <QByteArray>
#include <QString>
#include <functional>

class QImage;

// *error gets the reason of a failure: diskFullReason() when the disk (or the user's quota) had
// no room left for the file, else the system's words.
bool writeFileAside(const QString &path, const QByteArray &data, QString *error = nullptr);
// "磁盘已满", the reason of a write that found no room left, as the operator is told it.
QString diskFullReason();
class QIODevice;
// The same for content too large to hold at once: write puts it into the file written aside,
// piece by piece, and returns false when it could not (nothing then replaces the old file).
bool writeStreamAside(const QString &path, const std::function<bool(QIODevice &out)> &write, QString *error = nullptr);
// The same for a file that is the program's own at that name (a staged copy, a journal): a
// link standing there is removed first, so the write lands at that name and never where the
// link points; a file of ours is replaced by the rename, so the name always holds the old
// content or the new.
bool writeOwnFileAside(const QString &path, const QByteArray &data, QString *error = nullptr);
// Removes the file or link at path, never what a link points to; a folder stays (false).
bool removeEntry(const QString &path);
// A write aside (the writes above, and the temporary files of the station's own writers made
// from a "<name>.XXXXXX" template) that a kill or a power cut stops before its rename leaves
// its copy "<name>.XXXXXX" (six letters or digits) beside name. Removes from folder those of
// the names that match finalNames (a regular expression for the whole name), regular files
// only: a link or a folder of such a name is no copy of ours and stays. Only for copies that
// are never the only copy of their data, and while nothing writes them. Returns how many
// went; one that cannot be removed is logged.
int removeAsideCopies(const QString &folder, const QString &finalNames);
// The same for temporary files whose whole name matches names.
int removeTemporaryFiles(const QString &folder, const QString &names);
// The part of path below root ("a/b" for root/a/b) when path is named below root and really
// lies there: no link on its way below root leads elsewhere or nowhere (root itself may be
// reached through links). Null otherwise, also for root itself or a path not clean
// (QDir::cleanPath). What every sweep and recovery asks of the folder it works in.
QString placeBelow(const QString &path, const QString &root);
// Where path really leads: the canonical path of its longest existing part, links resolved,
// and the parts that do not exist yet after it. Empty when a link on the way leads nowhere or
// path climbs with "..", whose meaning depends on the links it passes.
QString resolvedPath(const QString &path);
// The path of the entry name inside folder, for a name read from the disk (a listing): empty
// when the name could lead out of the folder ("", ".", "..", a '/' or '\\' in it) or folder is
// empty. Built as text, never by QDir::filePath, which takes a name beginning with ':' for a
// Qt resource and gives the name alone (a file of the current folder to a QFile).
QString childPath(const QString &folder, const QString &name);
// True when a file of this name (no folder part) can be written aside and renamed into place:
// the name and the name of its aside copy fit the file system's 255 bytes. Names an operator
// types are checked with it before anything is written.
bool fitsFileName(const QString &fileName);
// format as QImageWriter names it ("jpeg", "bmp" …); quality -1 = the writer's default.
bool writeImageAside(const QImage &image, const QString &path, const char *format, int quality = -1);

// Tests stand in for a full disk or a folder that refuses writes: the filter sees the target
// of every write made here and returns true to make it fail. An empty filter ends it.
void setWriteFaultForTesting(std::function<bool(const QString &path)> fails);
// The last step failing: the new content is written aside in full, then the filter is asked
// (it may look at the target meanwhile) and true makes the rename into place fail.
void setCommitFaultForTesting(std::function<bool(const QString &path)> fails);
// The system refusing a write: the filter sees the target of every write made here and
// returns the errno (ENOSPC, EDQUOT, EIO …) the last flush of its copy aside then fails with,
// as the system's would; 0 lets it through. An empty filter ends it.
void setWriteErrnoForTesting(std::function<int(const QString &path)> err);
// True when the filter makes writes to path fail.
bool writeFaultInjected(const QString &path);
