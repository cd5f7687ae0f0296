#pragma once
// The main window and its tab bar as the windows below the frame reach them. The frame's
// W_MDI and w_pkvkey derive from these and register themselves while they exist, so a lower
// layer uses their controls and operations without including the frame. Without a main
// window (a test of one window) existing() is null and the step does nothing.
#include <QString>
#include <QVector>

class ClickLabel;
class QComboBox;
class QPushButton;
class QWidget;

class MainShell {
public:
    static MainShell *existing();

    virtual QWidget *shellWidget() const = 0;
    virtual void LoadNewDoc(const QString &tag) = 0;
    // Brings the current (opened false) or the opened report to the front: its window, its
    // layout, its tab, its patient panel and its stills.
    virtual void showReport(bool opened) = 0;
    virtual void sel_rpt(const QString &name) = 0;
    virtual void fbookshow() = 0;
    virtual bool captureVisible() const = 0;
    virtual void setCaptureVisible(bool visible) = 0;

    // Checked while the current / the opened report is in front (model/reportinfront.h).
    QPushButton *op_now = nullptr;
    QPushButton *op_open = nullptr;
    QComboBox *cb_rptlist = nullptr;     // the template list
    QPushButton *xp_qiehuan = nullptr;   // switches between video and report

protected:
    MainShell();
    virtual ~MainShell();
};

class TabShell {
public:
    static TabShell *existing();
    // The caption of the opened-report tab for a patient name.
    static QString openedCaption(const QString &name);

    virtual QWidget *shellWidget() const = 0;
    virtual void tab_sel(int index) = 0;
    virtual void showtab() = 0;
    virtual void hidetab() = 0;
    virtual void dangqianbg() = 0;
    // The opened-report tab is captioned with the patient's name (its mark kept).
    virtual void nameOpenedTab(const QString &name) = 0;

    QVector<ClickLabel *> lbtab;         // tab captions: video, current report, opened report
    ClickLabel *tclose = nullptr;        // closes the opened report; shown while one is open

protected:
    TabShell();
    virtual ~TabShell();
};
