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
// and the save writes. Its picture slots and lines are still held by the report window.
#include "model/examrecord.h"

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
    bool saved() const { return m_opened || savedOnce; }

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
    QString bodyName(int i) const;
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

    QString id;                              // 标识号
    QString monthDir;                        // <station>/<year>-<month>/
    QString dir;                             // the examination folder, ending with "/"
    QString imageDir;                        // its image/ folder
    QString templ;                           // the report template it is shown with
    int templateIndex = 0;                   // that template's row in the main window's list
    QString printed = QStringLiteral("否");  // 打印: "是"/"否"
    QString captured = QStringLiteral("否"); // 采图: "是"/"否"
    bool precaptureImported = false;         // a pre-capture item's stills were taken into it
    QString lastSavedLayout;                 // the layout file its last save wrote

    // The current examination only.
    bool savedOnce = false;    // its first save has been made: its number is used up
    // Its row was written in this run (the quit's daily database copy follows it). A flag:
    // counting the table after every save only to know this grew with the archive.
    bool recordWritten = false;

Q_SIGNALS:
    void modifiedChanged(bool modified);
    // A record field's value changed (a listener reads recordValue(column): a listener of an
    // earlier change may have changed it again).
    void recordValueChanged(const QString &column);
    void bodyChanged(int index);

private:
    const bool m_opened;
    bool m_modified = false;
    QVector<records::NamedText> m_record;   // (column, value) in field order
    struct Body {
        QString name;
        QByteArray rtf;
        QString text;
    };
    QVector<Body> m_bodies;
};

// A column's value as a patient panel's box shows it: Null is empty; a date at midnight
// the day alone, any other date with its time.
QString recordValueText(const QVariant &value);

// The two documents of the run.
ExamDocument &currentDocument();
ExamDocument &openedDocument();
// The document whose report is shown: the opened one while its report is in front
// (the application state's g_opened_report).
ExamDocument &shownDocument();
