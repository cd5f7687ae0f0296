#pragma once
// 关于: the station title, the version label, a rights notice and a button that starts the
// machine's system-information program, or shows a summary of the machine when none is
// installed. It reads, it never writes.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *owner = nullptr);

    // Starts the first installed system-information program; when none is installed or it
    // does not start, shows the machine summary instead.
    void StartSysInfo();

    // The programs tried in order (names on PATH or full paths); tests replace the list.
    static QStringList &sysInfoPrograms();
    // The first of the programs that is installed, "" when none is.
    static QString findSysInfoProgram();
    // Operating system, kernel, processor, host and screen, one line each.
    static QString machineSummary();

    QLabel *Image1 = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
};
