#pragma once
// One examination as the operations see it: the current one (being entered) or the opened one
// (a stored examination brought back). The members stay in the application state under the
// names the station's code has always used; this view binds one examination's members
// together, so an operation that works on "the examination shown" reads every value of the
// same examination and never mixes the current one's number with the opened one's folder.
#include <QString>

struct AppState;

struct Examination {
    bool opened;            // the stored examination brought back, else the current one
    QString &id;            // 标识号
    QString &monthDir;      // <station>/<year>-<month>/
    QString &dir;           // the examination folder, ending with "/"
    QString &imageDir;      // its image/ folder
    QString &templ;         // the report template it is shown with
    QString &printed;       // 打印: "是"/"否"
    QString &captured;      // 采图: "是"/"否"
    bool &modified;         // edited since it was loaded or last saved
    bool &precaptureImported;
    const bool &currentSaved; // the current examination's first save has been made
    // Saved at least once: the opened examination always is.
    bool saved() const { return opened || currentSaved; }
};

Examination currentExamination(AppState &s);
Examination openedExamination(AppState &s);
// The examination whose report is shown (the opened one while its tab is in front).
Examination shownExamination(AppState &s);
// The same, on the one application state of the run.
Examination shownExamination();
