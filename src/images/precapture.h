#pragma once
// The pre-capture holding area yucai/ under the application folder: an item "<field>=<value>"
// is the marker file yucai/<item> (it exists exactly while the marker does) and the folder
// yucai/<item>F/ with the stills captured for it ("0t.bmp", "<n>t.bmp"). Item names become
// file names, so a name that could leave yucai/ is refused, and every path is checked to lie
// inside it. No widget here.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace precapture {

QString root();                                   // <app>/yucai/
// "<field>=<value>" when both make a plain file name; "" (and *why) when refused: empty
// parts, a path separator, "..", a control character.
QString itemName(const QString &field, const QString &value, QString *why = nullptr);
bool validItem(const QString &item);
// Paths of a valid item ("" for any other name), always inside root().
QString markerPath(const QString &item);
QString itemFolder(const QString &item);           // ends with "/"
bool exists(const QString &item);                  // its marker exists

// The items (markers only), sorted by name as text.
QStringList items();
// The held stills of an item folder ("*.bmp" and "*jpg"), in capture order: by the number
// they begin with, so 2t.bmp comes before 10t.bmp.
QStringList heldStills(const QString &folder);

// Creates the item: its folder (an existing one is kept with what it holds) and its marker.
bool addItem(const QString &item);
// Deletes the item's "*.bmp" stills, its folder when that is then empty, and its marker.
void removeItem(const QString &item);
// What captures into the items a kill cut short left in their folders (the hidden temporary
// ".capture-XXXXXX", never renamed into place) is removed; nothing while yucai/ leads out of
// the station folder, nor in an item's folder that does: the refusals that say so are
// returned (none otherwise).
QStringList removeCaptureLeftovers();

struct ImportResult {
    bool ok = false;
    QStringList names;       // the new stills of the target folder, in order
    QString error;           // why nothing was imported
};
// Copies each held still of the item byte for byte to the next free import number of
// targetDir, checks each copy, and only when every one arrived whole removes the item
// (stills, folder, marker). A failure takes back the copies made and keeps the item.
ImportResult importItem(const QString &item, const QString &targetDir);

// What an examination that was never saved left in its folder: stills under image/ ("*.bmp",
// "*.jpg"), deleted stills ("*.del"), clips under avi/ ("*.avi") and recordings that could not
// be made clips ("*.avi.part", also the recorder's hidden ones).
struct Leftovers {
    QStringList stills, deleted, clips, unplayable;   // paths
    bool empty() const { return stills.isEmpty() && deleted.isEmpty() && clips.isEmpty() && unplayable.isEmpty(); }
};
Leftovers leftoversOf(const QString &examDir);
// The item the leftovers of examination examId go to: "未保存的检查=<examId>-<yyyyMMdd-HHmmss>"
// (another field than 未保存的检查 when given), with "-2", "-3"... when that item or its folder
// exists.
QString leftoverItemName(const QString &examId, const QDateTime &when, const QString &field = QStringLiteral("未保存的检查"));
// Moves the leftovers byte for byte (renamed, never rewritten) into the new item: the stills
// as "<k>t.bmp" in their order, so the area shows and imports them; deleted stills and clips
// under their own names, recordings without a leading ".". False with *why when something could not be moved; what was not
// moved stays where it was.
bool holdLeftovers(const Leftovers &left, const QString &item, QString *why);

// The value that follows an added one: a whole number other than 0 gives that number + 1,
// anything else "".
QString nextValue(const QString &value);
// Up to three trailing blanks cut.
QString cutTrailingBlanks(const QString &value);

} // namespace precapture
