#pragma once
// The template store under <app>/mo/: one index file per class (mo/class/<class>.boi, GBK,
// one quoted record a line) listing the class's tree, and the two RTF parts of every entry
// (findings and description) under mo/file/<class>/.
//
// The index format has no escape. The reader takes each line as one record; the number of
// fields on the line decides whether it carries a tag, so every index this writer produces
// reads back to the same tree (also an index whose first entry has no tag). The writer refuses
// a label or a tag the format cannot hold instead of writing a file that reads back wrong.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A store operation's outcome: true when done; otherwise the text the window tells the
// operator, as a warning (a refused name or tree) or a plain notice (a failed write).
struct StoreOutcome {
    bool ok = true;
    QString message;
    bool warning = false;
    explicit operator bool() const { return ok; }
    static StoreOutcome refused(const QString &text, bool warning = true) { return {false, text, warning}; }
};

struct TemplateEntry {
    QString text;                   // label in the tree
    QString tag;                    // "<stamp>.rtf", empty for an entry without parts
    QList<TemplateEntry> children;
};
bool operator==(const TemplateEntry &a, const TemplateEntry &b);
inline bool operator!=(const TemplateEntry &a, const TemplateEntry &b) { return !(a == b); }
using TemplateTree = QList<TemplateEntry>;

// One line of an index: parent record number (0 = top level, records counted from 1).
struct TemplateRecord {
    int parent = 0;
    QString text;
    QString tag;
    bool hasTagField = true;        // three fields (false: a phrase record of two)

    bool operator==(const TemplateRecord &other) const = default;
};

// Result of reading an index. On failure the records read before the bad line are kept.
struct TemplateIndex {
    bool ok = false;
    bool opened = false;            // the file could be opened and its first line read (a failure
                                    // after that clears the tree)
    bool phraseClass = false;       // the first record's label and tag hold no "rtf"
    int badLine = 0;                // 1-based line where reading stopped (0: none / cannot open)
    QList<TemplateRecord> records;
};

class TemplateStore {
public:
    // appDir: the application folder, ending with "/".
    explicit TemplateStore(const QString &appDir);

    static QString defaultClass();                  // "系统模板"
    static QString defaultEntryText();              // "模板"

    QString root() const;                           // <app>/mo/
    QString indexPath(const QString &cls) const;    // mo/class/<cls>.boi
    QString classFolder(const QString &cls) const;  // mo/file/<cls>/
    // Paths of the two parts; empty when the tag cannot name a file inside the class folder.
    QString findingsPath(const QString &cls, const QString &tag) const;
    QString descriptionPath(const QString &cls, const QString &tag) const;

    // Makes mo/, mo/class/, mo/file/, the default class index (one entry "模板" with a stamp of
    // `now`) and its folder, each only when missing. False when something could not be made.
    bool ensure(const QDateTime &now = QDateTime::currentDateTime()) const;

    // Class names (index files less ".boi") in the order the folder lists them.
    QStringList classes() const;
    // True when the name is acceptable and its index file exists.
    bool classExists(const QString &cls) const;

    // Reads a class's index; a window tells a failed read (not ok) with readErrorText().
    TemplateIndex readIndex(const QString &cls) const;
    static QString readErrorText();   // "打开模板类库有错误！"
    // Writes the tree (pre-order, three fields a record); an empty tree is written as the one
    // entry "模板" without tag. Refuses (file untouched) a label or tag the format cannot
    // hold, and a tree deeper than kMaxDepth. The file is written aside and renamed into place.
    StoreOutcome writeClass(const QString &cls, const TemplateTree &tree) const;
    // A new class: index with the one entry "模板" tagged "<stamp>.rtf", and its folder.
    // Refuses a name that cannot be a class.
    StoreOutcome createClass(const QString &name, const QString &stamp) const;

    // Both parts of an entry as RTF, findings first; a failure says "模板文件存储遇到错误".
    StoreOutcome saveParts(const QString &cls, const QString &tag, const QByteArray &findingsRtf,
                           const QByteArray &descriptionRtf) const;

    // ---- The index format, without files -----------------------------------------------
    // Deepest nesting an index may hold (top-level entries are depth 1). No one types a tree
    // deeper; a damaged or hostile index that nests tens of thousands deep would otherwise
    // take the tree, the panel and the writer down with it.
    static constexpr int kMaxDepth = 64;
    // A line nesting deeper than kMaxDepth ends the read there, as a bad line does.
    static TemplateIndex parseIndex(const QByteArray &bytes);
    static QByteArray formatRecords(const QList<TemplateRecord> &records);
    static QList<TemplateRecord> flatten(const TemplateTree &tree);

    // Why a text cannot stand as a label or tag field (empty: it can).
    static QString fieldProblem(const QString &text);
    // Why an operator's name cannot be a class (empty: it can). The name becomes a file and
    // a folder name and a settings value.
    static QString classNameProblem(const QString &name);

private:
    QString m_app;
};

// Stamps naming the parts of new entries: "YYYYMMDDHHMMSS", followed by a counter when a
// stamp was already given in the same second. The counter is never reset during the run.
struct TemplateStamps {
    QString last_stamp;
    int stamp_counter = 0;

    static QString plain(const QDateTime &now);
    QString give(const QDateTime &now = QDateTime::currentDateTime());
};
TemplateStamps &templateStamps();
