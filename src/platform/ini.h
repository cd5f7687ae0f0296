#pragma once
// INI files with the behaviour of the classic profile functions, in GBK on disk:
// section and key names compared without case, blanks around keys and values dropped,
// "-1" for a missing key, section or file. Values are read whole (no 254-byte cut, which
// used to lose the ends of long saved values).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The stored text, "" for a key present with an empty value, "-1" when key, section or file is missing.
QString ini_read(const QString &section, const QString &key, const QString &file);
// Writes in place / appends the key / appends the section / creates the file (not a missing
// folder). On failure shows "写出错！" through the message seam and returns false.
bool ini_write(const QString &section, const QString &key, const QString &value, const QString &file);
// While one lives, the writes of ini_write that fail are not said one by one: the outermost
// says them once as it ends, "写出错！" and the files that could not be written. An operation
// that writes many keys and files in one go (the quit) makes one, so that a full disk is one
// message, not one per key.
class IniWriteFailures {
public:
    IniWriteFailures();
    ~IniWriteFailures();
    IniWriteFailures(const IniWriteFailures &) = delete;
    IniWriteFailures &operator=(const IniWriteFailures &) = delete;
};
// True when a write of the file can succeed as far as can be told without writing: the file
// (or, for a new file, its folder) and its folder accept writes.
bool ini_writable(const QString &file);
// An integer setting as decimal text; "-1" when missing.
QString ini_read_int(const QString &section, const QString &key, const QString &file);

// Whole-file helpers for the few callers that walk a file.
QStringList ini_keys(const QString &section, const QString &file);
// Every key of a section read at once: case-folded key name → value as ini_read gives it (the
// first of duplicates). Empty when the section or file is missing.
QHash<QString, QString> ini_section_values(const QString &section, const QString &file);
// True when the two names pick the same section (or key): blanks around them and letter case
// do not count.
bool ini_same_name(const QString &a, const QString &b);
// Removes a key (or, with an empty key, a whole section). Returns false when the file cannot be written.
bool ini_delete(const QString &section, const QString &key, const QString &file);

// What tells a settings file's content apart without reading it: the writes of this process
// through these functions, and the file's inode, size and change times (a write of another
// program). A value read under one stamp still holds while the file gives an equal stamp, so a
// caller that asks for the same settings often can read them once.
struct IniStamp {
    quint64 writes = 0;
    bool exists = false;
    quint64 device = 0, inode = 0;
    qint64 size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const IniStamp &) const = default;
};
IniStamp ini_stamp(const QString &file);
