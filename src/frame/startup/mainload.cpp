#include "frame/startup/mainload.h"

#include "capture/capturewindow.h"
#include "capture/cliprecorder.h"
#include "frame/backup/backups.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/kuaisudock.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "images/precapture.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "model/imagestore.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "records/w_fieldwrite.h"
#include "report/examnumber.h"
#include "report/examsave.h"
#include "templates/frmbook.h"
#include "widgets/stationwindows.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace startup {

namespace {

// A single folder level, as the installation expects its parents to exist already.
bool makeFolder(const QString &path)
{
    QDir d;
    return d.exists(path) || d.mkdir(path);
}

} // namespace

bool MainLoad::run()
{
    resetRun();
    chooseStationFolder();
    makeCaptureWindow();
    if (!openDatabase() || !makeMonthFolders())
        return false;
    finishInterruptedSave();
    if (!settleExamNumber() || !makeExamFolder())
        return false;

    // From here on a step that fails is skipped.
    prepareExamFolder();
    loadCurrentReport();
    m_mdi->setButtonBarOnTop(setIni("looks", "lk_anniu").startsWith(QLatin1Char('F')));   // the button bar
    dockPanels();
    m_mdi->search_rpt();                                    // the template list
    showCaptureWindow();
    showPanelsAndTabBar();
    applySettings();
    startInput();
    appState().g_fields_loading = false;
    return true;
}

bool MainLoad::fail(const QString &what)
{
    appState().g_fields_loading = false;
    msgbox(QStringLiteral("工作站无法启动：%1\n工作站文件夹：%2\n程序将退出。")
               .arg(what, QDir::toNativeSeparators(appState().g_app_dir)),
           MB_OK, MB_CRITICAL, m_mdi->windowTitle());
    sayOutside();
    return false;
}

// A recovery of the start refused a folder that a link takes out of the station folder (it
// renames, rebuilds and removes files only where they are the station's own): kept to be said
// once, with every other.
void MainLoad::refuseOutside(const QString &refused)
{
    if (!refused.isEmpty() && !m_outside.contains(refused))
        m_outside << refused;
}

void MainLoad::refuseOutside(const QStringList &refused)
{
    for (const QString &r : refused)
        refuseOutside(r);
}

void MainLoad::sayOutside()
{
    if (m_outside.isEmpty())
        return;
    msgbox(QStringLiteral("启动时以下文件夹没有处理，它们不在工作站文件夹之内：\n\n") + m_outside.join(QStringLiteral("。\n\n"))
               + QStringLiteral("。"),
           MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
    m_outside.clear();
}

// Step "reset": nothing saved in this run yet; fields are being loaded.
void MainLoad::resetRun()
{
    AppState &s = appState();
    currentDocument().setRecordWritten(false);
    s.g_fields_loading = true;
    s.g_network_report_on = false;
}

// Step "station folder": the program's folder unless the caller already pointed the station elsewhere.
void MainLoad::chooseStationFolder()
{
    AppState &s = appState();
    if (s.g_app_dir.isEmpty())
        s.g_app_dir = QCoreApplication::applicationDirPath();
    if (!s.g_app_dir.endsWith(QLatin1Char('/')))
        s.g_app_dir += QLatin1Char('/');
}

// Step "capture back-end": "sdk" and "wdm" choose a capture window, any other text none.
void MainLoad::makeCaptureWindow()
{
    QString iface = setIni("视频接口类型", "value");
    if (iface == QLatin1String("-1"))
        iface = QStringLiteral("wdm");
    appState().g_video_interface = iface;
    stationWindows().g_capture_window = createCaptureWindow(iface);
}

// Step "database".
bool MainLoad::openDatabase()
{
    AppState &s = appState();
    s.g_data_root = s.g_app_dir;
    QString dbError;
    if (!db_open(&dbError))
        return fail(QStringLiteral("数据库 kv.mdb 无法打开（%1）").arg(dbError));
    if (const QString save = db_save_folder_refused(); !save.isEmpty())
        refuseOutside(examfolder::outsideStationNotice(save, QStringLiteral("启动时没有清除其中中断的数据库副本，它们原样留在那里")));
    return true;
}

// Step "folders": copies, settings and this month's examinations.
bool MainLoad::makeMonthFolders()
{
    const QDate today = stationToday();
    const QString month = QStringLiteral("%1-%2").arg(today.year()).arg(today.month());
    for (const QString &rel : {QStringLiteral("save"), QStringLiteral("set_info/bg_info"), month}) {
        if (!makeFolder(appPath(rel)))
            return fail(QStringLiteral("文件夹 %1 无法创建").arg(QDir::toNativeSeparators(appPath(rel))));
    }
    ExamDocument &cur = currentDocument();
    cur.place(cur.id(), appPath(month + QLatin1Char('/')), cur.dir());
    return true;
}

// A save that a kill or a power cut interrupted is finished before anything reads the
// counter it may still have to advance.
void MainLoad::finishInterruptedSave()
{
    const examsave::Recovery recovered = examsave::finishInterrupted();
    refuseOutside(recovered.refused);
    if (!recovered.blocked.isEmpty())
        msgbox(QStringLiteral("保存记录文件 %1 是一个文件夹，无法写入：它移走或改名之前，检查都无法保存。").arg(recovered.blocked),
               MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
    if (recovered.number.isEmpty())
        return;
    msgbox(examsave::recoveryNotice(recovered), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
}

// Step "examination number": the stored text is kept as it stands, so "0042" stays "0042". A number that a saved
// examination holds is never taken again, and a counter that cannot be read or written
// is said now, before the first save would need it.
bool MainLoad::settleExamNumber()
{
    ExamDocument &cur = currentDocument();
    const examnumber::Choice counter = examnumber::settleCounter(cur.monthDir());
    if (counter.number.isEmpty())
        return fail(counter.notice);
    cur.place(counter.number, cur.monthDir(), cur.dir());
    const QString said = QStringList({counter.notice, counter.writeProblem}).join(QLatin1Char('\n')).trimmed();
    if (!said.isEmpty())
        msgbox(said, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
    return true;
}

// Step "examination folder".
bool MainLoad::makeExamFolder()
{
    ExamDocument &cur = currentDocument();
    const QString examDir = cur.monthDir() + cur.id();
    // Its stills, clips and report would be written (the folder itself made), and leftovers
    // cleared, wherever a link takes it; outside the station folder none of that is ours to do.
    if (!examsave::isExamFolder(examDir, cur.id()))
        return fail(examsave::outsideStationNotice(examDir));
    if (!makeFolder(examDir))
        return fail(QStringLiteral("文件夹 %1 无法创建").arg(QDir::toNativeSeparators(examDir)));
    cur.place(cur.id(), cur.monthDir(), examDir + QLatin1Char('/'));
    return true;
}

// The folders a run writes into, and the stills an earlier run left in the examination's.
void MainLoad::prepareExamFolder()
{
    ExamDocument &cur = currentDocument();
    makeFolder(appPath(QStringLiteral("report")));          // the network-report folder
    makeFolder(appPath(QStringLiteral("line/qm")));
    makeFolder(appPath(QStringLiteral("save365")));
    // A daily copy that a kill cut short at the last quit; no copy runs now (one program per
    // station folder).
    QString refused;
    backup::removeDailyCopyLeftovers(appState().g_app_dir, &refused);
    refuseOutside(refused);
    // Files a save staged here that no journal names are nobody's (a journal names every
    // folder a save stages in, and the start has swept those).
    examsave::removeUncoveredStagedFiles(cur.dir());
    if (QDir(cur.imageDir()).exists()) {                 // stills left by an earlier run
        // A capture or re-encode that a kill cut short is finished or its leftovers removed
        // before the list counts the folder.
        ImageStore(cur.imageDir()).finishInterrupted(&refused);
        refuseOutside(refused);
    } else {
        makeFolder(cur.imageDir());
    }
    refuseOutside(precapture::removeCaptureLeftovers());
    takeUpNotedRecording();
    takeUpLeftovers();
    w_imglist::instance()->CreateThumbs(cur.imageDir());   // also empty: the stills' folder
    makeFolder(cur.dir() + QStringLiteral("avi"));
    sayOutside();

    cur.setSavedOnce(false);
    cur.setModified(false);
}

// The number settled at start holds no saved examination, so stills and clips in its folder
// are an examination's that was never saved (a kill, a power cut). They become the examination
// on screen only when the operator says so; otherwise they go to the holding area, whole,
// where the station shows them and can import them into the right patient's report. A clip
// whose recording the kill cut short is made playable first, up to its last whole frame.
void MainLoad::takeUpLeftovers()
{
    ExamDocument &cur = currentDocument();
    const cliprecorder::Recovered recovered = cliprecorder::recoverRecordings(cliprecorder::clipFolder(cur));
    refuseOutside(recovered.refused);
    const precapture::Leftovers left = precapture::leftoversOf(cur.dir());
    if (left.empty())
        return;
    const QString item = precapture::leftoverItemName(cur.id(), stationNow());
    if (!left.stills.isEmpty() || !left.clips.isEmpty() || !left.unplayable.isEmpty()) {
        QStringList found;
        if (!left.stills.isEmpty())
            found << QStringLiteral("%1 幅图像").arg(left.stills.size());
        if (!left.clips.isEmpty())
            found << QStringLiteral("%1 段录像").arg(left.clips.size());
        if (!left.unplayable.isEmpty())
            found << QStringLiteral("%1 段未能修复的录像").arg(left.unplayable.size());
        const QString what = found.size() == 1 ? found.first()
                                               : found.mid(0, found.size() - 1).join(QStringLiteral("、")) + QStringLiteral("和 ") + found.last();
        QString notes;
        if (!recovered.repaired.isEmpty())
            notes += QStringLiteral("\n其中 %1 段录像在录制时中断，已修复到中断前的最后一个完整画面。").arg(recovered.repaired.size());
        if (!recovered.unplayable.isEmpty())
            notes += QStringLiteral("\n未能修复的录像原样保留：\n") + recovered.unplayable.join(QLatin1Char('\n'));
        const QString question = QStringLiteral("上次未保存的检查留下了 %1，是否用于当前检查？%3\n\n"
                                                "选“否”：它们移到暂存图像区的条目“%2”中，不会删除。")
                                     .arg(what, item, notes);
        if (msgbox(question, MB_YESNO, MB_QUESTION, QStringLiteral("注意:")) == ID_YES) {
            m_keptStills = !left.stills.isEmpty();
            return;
        }
    }
    QString why;
    if (!precapture::holdLeftovers(left, item, &why))
        msgbox(why + QStringLiteral("\n这些文件仍在当前检查的文件夹 %1 中。").arg(QDir::toNativeSeparators(cur.dir())),
               MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
}

// A recording the kill cut short in the folder of another examination than the one on screen
// now (one saved while it recorded, or one opened from the list): the note the recorder keeps
// names it. Made playable in that folder, it stays there or moves to the holding area, as the
// operator says. A note naming anything else is dropped, and what it names left alone.
void MainLoad::takeUpNotedRecording()
{
    const QString part = cliprecorder::notedRecording();
    const QString avi = QFileInfo(part).absolutePath() + QLatin1Char('/');
    const QString examDir = QFileInfo(QFileInfo(part).absolutePath()).absolutePath() + QLatin1Char('/');
    const QString examId = QFileInfo(QFileInfo(part).absolutePath()).dir().dirName();
    // One a link takes out of the station folder is refused by the recovery, and said.
    const bool elsewhere = !part.isEmpty() && QFileInfo(part).isFile()
                           && (examsave::isExamFolder(examDir, QString()) || !examfolder::inStation(avi))
                           && resolvedPath(examDir) != resolvedPath(currentDocument().dir());
    const cliprecorder::Recovered r = elsewhere ? cliprecorder::recoverRecordings(avi) : cliprecorder::Recovered();
    refuseOutside(r.refused);
    if (elsewhere && r.refused.isEmpty()) {
        QString what;
        precapture::Leftovers left;
        if (!r.repaired.isEmpty()) {
            what = QStringLiteral("在录制时中断，已修复到中断前的最后一个完整画面：%1").arg(r.repaired.first());
            left.clips << childPath(avi, r.repaired.first());
        } else if (!r.finished.isEmpty()) {
            what = QStringLiteral("在停止时中断，已完整保存：%1").arg(r.finished.first());
            left.clips << childPath(avi, r.finished.first());
        } else {
            what = QStringLiteral("未能修复，原样保留：%1").arg(r.unplayable.value(0));
            left.unplayable << part;
        }
        const QString item = precapture::leftoverItemName(examId, stationNow(), QStringLiteral("中断的录像"));
        const QString question = QStringLiteral("上次录制到检查 %1 的录像%2\n是否保留在该检查中？\n\n"
                                                "选“否”：它移到暂存图像区的条目“%3”中，不会删除。")
                                     .arg(examId, what, item);
        QString why;
        if (msgbox(question, MB_YESNO, MB_QUESTION, QStringLiteral("注意:")) != ID_YES
            && !precapture::holdLeftovers(left, item, &why))
            msgbox(why + QStringLiteral("\n它仍在检查 %1 的文件夹中。").arg(examId), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
    }
    cliprecorder::noteRecording(QString());
}

// The current patient panel is loaded with the station, hidden: the report's record fields
// write into it from the first keystroke, and loading it later would reset the examination's
// captured and printed flags.
void MainLoad::loadCurrentReport()
{
    w_fieldwrite::instance();
    m_mdi->LoadNewDoc(QStringLiteral("rpt_cur"));   // the current report window
    // Stills kept from the unsaved examination are captures of this one, as if taken now.
    if (m_keptStills)
        currentDocument().markCaptured();
}

// Step "docked panels".
void MainLoad::dockPanels()
{
    DockHost *dock = m_mdi->dock;
    const bool panelsLeft = setIni("looks", "lk_moimg").startsWith(QLatin1Char('F'));
    bool widthOk = false;
    int panelWidth = setIni("面板宽度", "value").trimmed().toInt(&widthOk);
    if (!widthOk || panelWidth <= 0)
        panelWidth = 3700;
    dock->add(QStringLiteral("w_imglist"), w_imglist::instance(), panelsLeft, panelWidth);
    dock->add(QStringLiteral("frmbook"), frmBook::instance(), panelsLeft, panelWidth);
    dock->setWidthTwips(QStringLiteral("frmBook"), panelWidth);
    dockQuickSearch(dock, 3700);
    dock->arrange();
}

void MainLoad::showCaptureWindow()
{
    CaptureWindow *cw = stationWindows().g_capture_window;
    if (!cw)
        return;
    // Children fill the area and show no caption bar of their own (nothing to restore,
    // move or close there); the tab bar names the view.
    QMdiArea *area = m_mdi->mdiArea();
    QMdiSubWindow *sub = area->addSubWindow(cw, Qt::FramelessWindowHint);
    sub->setObjectName(QStringLiteral("sub_capture"));
    cw->form_load();
    sub->showMaximized();
    area->setActiveSubWindow(sub);
}

// Step "panels shown", the title, the colours and step "tab bar".
void MainLoad::showPanelsAndTabBar()
{
    m_mdi->dock->hidePanel(QStringLiteral("frmBook"));
    if (setIni("kuaisubl", "value") != QLatin1String("yes"))
        m_mdi->dock->hidePanel(QStringLiteral("w_kuaisu"));
    m_mdi->show_title();
    m_mdi->load_interface_color();
    w_pkvkey::instance()->show();
    const AppState &s = appState();
    m_mdi->cmd_shuma->setVisible(s.g_edition_code == QLatin1String("vqk")      // the remote-control button
                                 || s.g_edition_code == QLatin1String("mrte"));
}

// Step "settings applied": system keys, colours, hints, scanner, network report.
void MainLoad::applySettings()
{
    AppState &s = appState();
    if (setIni("syskey", "value").startsWith(QLatin1Char('t')))
        lock_system_keys(true);
    w_pkvkey::instance()->setBackColor(vbColorNumber(s.g_interface_color));
    s.g_field_hints_on = setIni("tishi", "value") == QLatin1String("-1");

    const bool twain = setIni("tw", "value") != QLatin1String("-1");
    m_mdi->cmd_cam->setVisible(twain);
    m_mdi->cmd_camsel->setVisible(twain);
    s.g_network_report_on = setIni("b_report", "value") != QLatin1String("-1");
    m_mdi->setNetRegistration(setIni("netlu", "value") != QLatin1String("-1"));
    s.g_report_time_is_print_time = setIni("ptime", "value") != QLatin1String("-1");
    s.g_manage_open = false;
}

// The foot switch's port and the global hot keys.
void MainLoad::startInput()
{
    StationInput::instance()->comset();
    StationInput::instance()->installKeyboardHook();
}

} // namespace startup
