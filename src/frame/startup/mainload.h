#pragma once
// The station's start in the main window (W_MDI::MDIForm_Load), one named step after the
// other in the order the station has always taken them: the station folder, the capture
// window, the database, the folders, an interrupted save finished, the examination number and
// folder, the current report, the docked panels, the tab bar, the settings, the keys and the
// foot switch.
#include <QString>
#include <QStringList>

class W_MDI;

namespace startup {

class MainLoad {
public:
    explicit MainLoad(W_MDI *mdi) : m_mdi(mdi) {}

    // False when one of the first steps (database, folders, examination number) failed; the
    // operator has then been told what failed and where, and the program must end.
    bool run();

private:
    bool fail(const QString &what);
    void resetRun();
    void chooseStationFolder();
    void makeCaptureWindow();
    bool openDatabase();
    bool makeMonthFolders();
    void finishInterruptedSave();
    bool settleExamNumber();
    bool makeExamFolder();
    void prepareExamFolder();
    void takeUpNotedRecording();
    void takeUpLeftovers();
    void loadCurrentReport();
    void dockPanels();
    void showCaptureWindow();
    void showPanelsAndTabBar();
    void applySettings();
    void startInput();

    void refuseOutside(const QString &refused);
    void refuseOutside(const QStringList &refused);
    void sayOutside();

    W_MDI *m_mdi;
    bool m_keptStills = false;   // the operator kept stills an unsaved examination left
    QStringList m_outside;       // the folders the start's recoveries left alone, links out of the station folder
};

} // namespace startup
