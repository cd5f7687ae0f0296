#pragma once
// The stills of one examination: numbered files "<n>.bmp" in its image folder, soft-deleted
// as "<n>.del". The file name is the still's identity (thumbnails, report slots and saved
// reports refer to it), so nothing here ever replaces an existing still: a computed name that
// is taken is skipped, and every write goes aside first and is renamed into place.
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class ImageStore {
public:
    // imageDir with or without a trailing "/".
    explicit ImageStore(const QString &imageDir);

    // The folder image operations work on now: the opened examination's while the opened
    // report is the active report, else the current examination's.
    static QString activeImageDir();
    static ImageStore active() { return ImageStore(activeImageDir()); }

    QString dir() const { return m_dir; }            // ends with "/"
    QString path(const QString &fileName) const { return m_dir + fileName; }
    bool exists() const;

    // "<n>.bmp" with n a decimal number without leading zeros: true and *n set.
    static bool stillNumber(const QString &fileName, int *n = nullptr);
    static QString stillName(int n) { return QString::number(n) + QStringLiteral(".bmp"); }

    // Files of any name (hidden ones not counted): the capture numbering's count.
    int captureCount() const;
    // Files named "*.bmp", "*.jpg" or "*.del": the import numbering's count.
    int importCount() const;
    // Name for a still from the capture window or a clip's frame grab. An empty list starts
    // again at 0.bmp; otherwise n is the capture count. A taken name moves on to the next number.
    QString nextCaptureName(bool listEmpty) const;
    // Name for an imported still: n is the import count, a taken name moves on.
    QString nextImportName() const;

    // What the operator is told when the folder no longer lies in the station folder (a link
    // put in place of it or of a folder above it); empty while stills may be written into it.
    // Every write below asks it right before it makes its file and again before the rename.
    QString outsideStation() const;

    // Copies source byte for byte in as the next imported still; returns its name, "" on failure
    // (*refused: outsideStation() when that was the reason, else empty).
    QString importFile(const QString &source, QString *refused = nullptr) const;
    // Stores a grabbed picture as the next captured still: encoded once as JPEG (quality 75, or
    // 50 with silentQuality50) under the ".bmp" name, written aside and renamed into place.
    // Returns the new name, "" when nothing could be written (*refused as for importFile).
    // Touches no widget and of the shared state reads only the station folder.
    QString storeCapture(const QImage &picture, bool listEmpty, bool silentQuality50 = false,
                         QString *refused = nullptr) const;

    // The stills of the folder in numeric order ("<n>.bmp" only); a missing folder lists none.
    QStringList stills() const;

    // Moves "<n>.bmp" to its deleted name; returns that name, "" when nothing was moved.
    // An older deleted copy of the same number is kept: the new one gets "<n>~<k>.del".
    QString softDelete(const QString &fileName) const;
    // Gives every deleted still its ".bmp" name again where that name is free; a deleted
    // still whose number is taken stays deleted. Returns how many came back.
    int restoreAll() const;
    // The still name a deleted name restores to ("3.del" and "3~1.del" give "3.bmp";
    // any other "x.del" gives "x.bmp").
    static QString restoredName(const QString &deletedName);

    // What a capture, import or re-encode killed half way leaves in the folder, dealt with
    // (at start): hidden temporary pictures (".capture-XXXXXX", ".import-XXXXXX") and the
    // temporary files of a write aside ("<still>.XXXXXX"), regular files only, are removed; a still that still holds bitmap
    // data (its re-encode never ran to the end) is re-encoded as JPEG (not one that is a link).
    // Returns how many files were dealt with. A folder that leads out of the station folder is
    // left as it is: 0, and *refused says so (empty otherwise).
    int finishInterrupted(QString *refused = nullptr) const;

    // Tests: called with the temporary file of a still once it is written, before it is
    // renamed into place (a folder can be swapped meanwhile); an empty function ends it.
    static void setStillWrittenHookForTesting(std::function<void(const QString &tempPath)> hook);

private:
    QString m_dir;
    QStringList plainFiles() const;
    // Moves a finished temporary file onto target only when target is free.
    static bool renameNoReplace(const QString &from, const QString &to);
    QString placeAside(const QString &tempPath, bool capture, bool listEmpty, QString *refused) const;
};

// Encodes a still as JPEG at quality into out; a picture the encoder refuses goes in as a
// bitmap (out must then be a file, rewound for it). False when nothing could be written.
class QIODevice;
bool encodeStill(const QImage &picture, QIODevice *out, int quality = 75);

// Re-encodes the picture file source as a JPEG file target (callers pass the same path twice),
// without a message; a picture that cannot be read or encoded leaves the file as it was.
bool ConvertBMPtoJPG(const QString &source, const QString &target, int quality = 50);

// Loads a picture by its content, whatever its extension says.
QImage loadStill(const QString &path);

// Writes picture to path in the format its extension names (".jpg"/".jpeg" JPEG, ".png" PNG…);
// a name without a known picture extension gets a bitmap. Written aside, then renamed.
bool exportPicture(const QImage &picture, const QString &path);

// Image library: the inbox tk_temp/ (and tk/) under the application folder.
QString imageLibraryInboxName(const QDateTime &when);      // "<YYYY-MM-DD><hhmmss>.bmp"
// Writes picture as a bitmap into the inbox; returns the file's path, "" on failure.
QString sendToImageLibrary(const QImage &picture, const QDateTime &when = QDateTime::currentDateTime());
