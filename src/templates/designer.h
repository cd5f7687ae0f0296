#pragma once
// 报告设计: the hand-off to the outside report designer. The designer is the program named in
// set.ini [报告设计] program (with [报告设计] arguments, split like a command line but never
// run through a shell), else rpt_dsgn.exe or rpt_dsgn in the application folder. The station
// writes [bgsj] over=no into graphics.ini, starts it and reads that key once a second: "yes"
// reloads the templates into the current report, "changmdb" also reopens the database and
// rebuilds the current patient panel from the new columns, the typed values parked in
// blinftemp.ini [cur] and put back.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include <QTimer>
class QWidget;

class ReportDesigner : public QObject {
    Q_OBJECT
public:
    static ReportDesigner *instance();

    // The poll's timer (the main window's timer_bg); one of its own until it is given one.
    void useTimer(QTimer *timer);
    QTimer *timer() const { return m_timer; }
    // Closes the case browser before the designer starts (connected in frame/wiring).
    std::function<void()> closeCaseBrowser;

    // The menu command.
    void menu_rtpdsgn_Click(QWidget *parent = nullptr);
    // One tick of the poll.
    void timer_bg_Timer();
    bool waiting() const;

    static QString handoffFile();   // <app>/graphics.ini
    static QString parkingFile();   // <app>/blinftemp.ini
    // The program and arguments from the settings; an empty program when none is set or found.
    static QString designerProgram(QStringList *arguments = nullptr);

signals:
    // The designer finished; dbChanged when it changed the database.
    void finished(bool dbChanged);

private:
    ReportDesigner();
    void stop();
    void designFinished(bool dbChanged);

    QPointer<QTimer> m_timer;
    qint64 m_pid = 0;
};
