#pragma once
// One examination being edited: the current one (being entered) or the opened one (a stored
// examination brought back). The run has one document of each; the windows show and edit
// them, and an operation on "the examination shown" works on shownDocument(), so it reads
// every value of the same examination and never mixes the current one's number with the
// opened one's folder.
//
// The document owns the examination's number, folders, template, flags and modified state;
// its record fields: the values of the columns of zhu its patient panel edits, which the
// panel and the report's record boxes show and the save writes; and its bodies: the rich
// text of its report page as the .rtf files hold it, which the report window shows and edits
// and the save writes; and its picture slots and lines: the stills and line pictures its page
// shows, which the report window shows and the save names in the layout.
#include "model/examrecord.h"

#include <QImage>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ExamDocument : public QObject {
    Q_OBJECT
public:
    explicit ExamDocument(bool opened, QObject *parent = nullptr);

    // The stored examination brought back, else the current one.
    bool isOpened() const { return m_opened; }
    // Saved at least once: the opened examination always is.
    bool saved() const { return m_opened || m_savedOnce; }

    // Edited since it was loaded or last saved. A flag, never file times: a clock set back or
    // a share whose clock runs ahead must not drop edits.
    bool modified() const { return m_modified; }
    // Emits modifiedChanged only when the flag changes.
    void setModified(bool modified);

    // Back to the values the run starts with: no examination, no bodies. The record columns
    // stay (they are the table's); their values are emptied.
    void reset();

    // ---- Record fields ----------------------------------------------------------------------
    // Each value is the text a patient panel shows and the save converts for its column (a
    // date as "2026/12/13"), so what the operator typed is kept as typed.
    //
    // The columns its patient panel was built from, in field order, every value empty. Tells
    // nothing: the panel that sets them builds its boxes empty.
    void setRecordColumns(const QStringList &columns);
    QStringList recordColumns() const;
    // The value of a column; a null text when the column is no record field.
    QString recordValue(const QString &column) const;
    // Sets a column's value and tells recordValueChanged. False for a column that is no
    // record field; an equal text is no change.
    bool setRecordValue(const QString &column, const QString &value);
    // Every value emptied, each change told.
    void clearRecordValues();
    // The record fields of a stored row (column, value as the database gives it), each as a
    // box shows it: Null is empty, a date at midnight the day alone. Columns that are no
    // record field (标识号, the flags) are left out.
    void loadRecordRow(const QVector<QPair<QString, QVariant>> &row);
    // (column, value) in field order.
    QVector<records::NamedText> recordFields() const;
    // The row a save of this examination writes at now: its number, flags, first-save state,
    // record fields and bodies.
    records::RecordInput recordInput(const QDateTime &now) const;

    // ---- Bodies ------------------------------------------------------------------------------
    // The rich-text bodies of its report page, numbered as the save names their files
    // (<template><i>.rtf), each named by the column it fills. A body holds the bytes its
    // .rtf file holds (null: nothing was put in it) and its plain text, paragraphs joined by
    // CR LF; the report window shows it and writes every edit back.
    //
    // The bodies of a page laid out from a layout (names in layout order), every one empty.
    // Tells nothing: the window that lays the page out fills its boxes itself.
    void setBodies(const QStringList &names);
    int bodyCount() const { return int(m_bodies.size()); }
    QByteArray bodyRtf(int i) const;
    QString bodyText(int i) const;
    // The first body named name, or -1.
    int bodyOf(const QString &name) const;
    // Body i takes rtf and its plain text; tells bodyChanged when the bytes differ.
    void setBody(int i, const QByteArray &rtf, const QString &text);
    // Each body that the saved report of templ in examDir has a file for takes that file's
    // bytes, the others stay as they are.
    void loadStoredBodies(const QString &examDir, const QString &templ);
    // (name, plain text) of every body in order: what the save gives the row.
    QVector<records::NamedText> bodyTexts() const;

    // ---- Picture slots and lines ---------------------------------------------------------------
    // What a picture slot or a line of its page shows: the file it names as the layout stores
    // it (a still of the image folder; a line picture or "qm\\<name>" signature under line/)
    // and the picture (null: nothing shown; a slot without one is empty). One entry per slot
    // or line the page lays out, in the page's order; a page without any keeps one, unshown.
    // They stay through a reset: they are the page's, laid out again by its next build.
    struct Picture {
        QString file;
        QImage picture;
    };

    // The slots of a page just laid out; tells slotsChanged.
    void setStills(const QVector<Picture> &stills);
    int slotCount() const { return int(m_stills.size()); }
    QString slotFile(int i) const;
    QImage slotPicture(int i) const;
    bool slotEmpty(int i) const { return slotPicture(i).isNull(); }
    // Slot i shows picture and names file; tells slotChanged when either differs. An index
    // out of range changes nothing.
    void setSlot(int i, const QString &file, const QImage &picture);
    // The slot row of a standard template: an empty slot more at its end, or slot i taken out
    // (the later stills move up). Both tell slotsChanged.
    void appendSlot();
    void removeSlot(int i);
    // Empties every slot naming file (a still deleted); returns how many.
    int clearSlotsShowing(const QString &file);

    // The lines of a page just laid out; tells linesChanged.
    void setLines(const QVector<Picture> &lines);
    int lineCount() const { return int(m_lines.size()); }
    QString lineTag(int i) const;
    QImage linePicture(int i) const;
    // Line i shows picture and names tag (a signature chosen); tells lineChanged when either differs.
    void setLine(int i, const QString &tag, const QImage &picture);

    // ---- Number, folders, template, flags ----------------------------------------------------
    // Each is changed only through the operations below; nothing listens for them, so they tell
    // nothing: the windows that show them are told by the operation that changed them.
    QString id() const { return m_id; }                 // 标识号
    QString monthDir() const { return m_monthDir; }     // <station>/<year>-<month>/
    QString dir() const { return m_dir; }               // the examination folder, ending with "/"
    QString imageDir() const { return m_dir.isEmpty() ? QString() : m_dir + QStringLiteral("image/"); } // its image/ folder
    // Places the examination: its number, month folder and folder (ending with "/"), and with
    // it its image folder, the folder's image/ (none while it has no folder).
    void place(const QString &id, const QString &monthDir, const QString &dir);

    QString templ() const { return m_templ; }           // the report template it is shown with
    void setTemplate(const QString &templ) { m_templ = templ; }
    int templateIndex() const { return m_templateIndex; }   // that template's row in the main window's list
    void setTemplateIndex(int index) { m_templateIndex = index; }

    QString printed() const { return m_printed; }       // 打印: "是"/"否"
    QString captured() const { return m_captured; }     // 采集: "是"/"否"
    // A printout of it was made.
    void markPrinted() { m_printed = QStringLiteral("是"); }
    // It holds stills it took (a capture, stills kept from an unsaved run).
    void markCaptured() { m_captured = QStringLiteral("是"); }
    // Both flags as its stored row gives them; "否", "否" for an examination just begun.
    void setFlags(const QString &printed, const QString &captured);
    // A pre-capture item's stills were taken into it.
    bool precaptureImported() const { return m_precaptureImported; }
    void setPrecaptureImported(bool imported) { m_precaptureImported = imported; }

    // ---- Its saves ----------------------------------------------------------------------------
    // The layout file its last save wrote.
    QString lastSavedLayout() const { return m_lastSavedLayout; }
    void noteLayoutSaved(const QString &file) { m_lastSavedLayout = file; }
    // The current examination only: its first save has been made, its number is used up.
    bool savedOnce() const { return m_savedOnce; }
    void setSavedOnce(bool saved) { m_savedOnce = saved; }
    // The current examination only: its row was written in this run (the quit's daily database
    // copy follows it). A flag: counting the table after every save only to know this grew with
    // the archive.
    bool recordWritten() const { return m_recordWritten; }
    void setRecordWritten(bool written) { m_recordWritten = written; }

Q_SIGNALS:
    void modifiedChanged(bool modified);
    // A record field's value changed (a listener reads recordValue(column): a listener of an
    // earlier change may have changed it again).
    void recordValueChanged(const QString &column);
    void bodyChanged(int index);
    void slotChanged(int index);
    // The slots were laid out again, one added or one taken out: every index may differ.
    void slotsChanged();
    void lineChanged(int index);
    void linesChanged();

private:
    const bool m_opened;
    bool m_modified = false;
    QString m_id;
    QString m_monthDir;
    QString m_dir;
    QString m_templ;
    int m_templateIndex = 0;
    QString m_printed = QStringLiteral("否");
    QString m_captured = QStringLiteral("否");
    bool m_precaptureImported = false;
    QString m_lastSavedLayout;
    bool m_savedOnce = false;
    bool m_recordWritten = false;
    QVector<records::NamedText> m_record;   // (column, value) in field order
    struct Body {
        QString name;
        QByteArray rtf;
        QString text;
    };
    QVector<Body> m_bodies;
    QVector<Picture> m_stills;
    QVector<Picture> m_lines;
};

// A column's value as a patient panel's box shows it: Null is empty; a date at midnight
// the day alone, any other date with its time.
QString recordValueText(const QVariant &value);

// The two documents of the run.
ExamDocument &currentDocument();
ExamDocument &openedDocument();
// The document whose report is in front (model/reportinfront.h).
ExamDocument &shownDocument();
