#pragma once
// One examination being edited: the current one (being entered) or the opened one (a stored
// examination brought back). The run has one document of each; the windows show and edit
// them, and an operation on "the examination shown" works on shownDocument(), so it reads
// every value of the same examination and never mixes the current one's number with the
// opened one's folder.
//
// The document owns the examination's number, folders, template and flags. Its record fields,
// bodies and picture slots are still held by the patient panel and the report window.
#include <QObject>
#include <QString>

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

    // Back to the values the run starts with: no examination.
    void reset();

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

private:
    const bool m_opened;
    bool m_modified = false;
};

// The two documents of the run.
ExamDocument &currentDocument();
ExamDocument &openedDocument();
// The document whose report is shown: the opened one while its report is in front
// (the application state's g_opened_report).
ExamDocument &shownDocument();
