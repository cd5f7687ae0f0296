/*
 * Launches an external report designer and waits for its answer through an INI file.
 * menu_rtpdsgn_Click checks the operator's right and the editing state, finds the program, writes
 * over=no to graphics.ini, starts the program and starts a one-second timer. timer_bg_Timer polls
 * the file until the designer writes "yes" or "changmdb", or its process ends. designFinished
 * reloads the templates; after a database change it also reopens the database and rebuilds the
 * field panel, putting back the values typed before the design by way of blinftemp.ini.
 */
#include "templates/designer.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/processes.h"
#include "platform/util.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace {

const QString kSection = QStringLiteral("报告设计");
const QString kHandoff = QStringLiteral("bgsj");
const QString kParked = QStringLiteral("cur");

} // namespace

// Created on the first call and kept while it exists; no parent is given.
ReportDesigner *ReportDesigner::instance()
{
    static QPointer<ReportDesigner> one;
    if (!one)
        one = new ReportDesigner();
    return one;
}

ReportDesigner::ReportDesigner()
{
    auto *own = new QTimer(this);
    own->setInterval(1000);
    useTimer(own);
}

// Disconnects the old timer so that only one timer drives the poll. A null timer means
// menu_rtpdsgn_Click starts the program but nothing polls its answer.
void ReportDesigner::useTimer(QTimer *timer)
{
    if (m_timer)
        disconnect(m_timer, nullptr, this, nullptr);
    m_timer = timer;
    if (m_timer)
        connect(m_timer, &QTimer::timeout, this, &ReportDesigner::timer_bg_Timer);
}

QString ReportDesigner::handoffFile()
{
    return appPath(QStringLiteral("graphics.ini"));
}

QString ReportDesigner::parkingFile()
{
    return appPath(QStringLiteral("blinftemp.ini"));
}

// A value of "-1" is treated as unset. A configured program path is taken relative to the
// application folder unless it is absolute; if it is not a file, the result is empty and there is
// no fallback to rpt_dsgn.
QString ReportDesigner::designerProgram(QStringList *arguments)
{
    const QString set = ini_read(kSection, QStringLiteral("program"), setIniPath());
    const QString args = ini_read(kSection, QStringLiteral("arguments"), setIniPath());
    if (arguments)
        *arguments = args == QLatin1String("-1") ? QStringList() : QProcess::splitCommand(args);
    if (set != QLatin1String("-1") && !set.trimmed().isEmpty()) {
        const QString path = QDir::isAbsolutePath(set) ? set : appPath(set);
        return QFileInfo(path).isFile() ? path : QString();
    }
    for (const QString &name : {QStringLiteral("rpt_dsgn.exe"), QStringLiteral("rpt_dsgn")}) {
        if (QFileInfo(appPath(name)).isFile())
            return appPath(name);
    }
    return QString();
}

bool ReportDesigner::waiting() const
{
    return m_timer && m_timer->isActive();
}

void ReportDesigner::menu_rtpdsgn_Click(QWidget *parent)
{
    const AppState &s = appState();
    if (!s.g_right_report_design) {
        show_no_right();
        return;
    }
    if (reportInFront().opened()) {
        msgbox(QStringLiteral("您正在修改病历，如要进行报告设计，请首先结束修改。"), MB_OK, MB_NOICON, QString(), parent);
        return;
    }
    // One designer at a time: a second would answer through the same file.
    if (waiting() && programRunning(m_pid)) {
        msgbox(QStringLiteral("报告设计程序正在运行，请先结束它。"), MB_OK, MB_EXCLAMATION, QString(), parent);
        return;
    }
    QStringList arguments;
    const QString program = designerProgram(&arguments);
    if (program.isEmpty()) {
        msgbox(QStringLiteral("没有找到报告设计程序（在 set.ini 的 [报告设计] program 中设置），无法进行报告设计。"), MB_OK,
               MB_EXCLAMATION, QString(), parent);
        return;
    }
    if (closeCaseBrowser)
        closeCaseBrowser();
    // Values parked by an earlier design must not be mistaken for this one's.
    if (QFileInfo::exists(parkingFile()))
        QFile::remove(parkingFile());
    // Writing "no" before the start keeps a "yes" left from an earlier run from ending this wait
    // at once; if the write fails, nothing is started.
    if (!ini_write(kHandoff, QStringLiteral("over"), QStringLiteral("no"), handoffFile()))
        return;
    QString error;
    if (!startWatchedProgram(program, arguments, s.g_app_dir, &m_pid, &error)) {
        msgbox(QStringLiteral("报告设计程序 %1 无法启动：%2").arg(QDir::toNativeSeparators(program), error), MB_OK,
               MB_EXCLAMATION, QString(), parent);
        return;
    }
    if (m_timer)
        m_timer->start();
}

void ReportDesigner::stop()
{
    if (m_timer)
        m_timer->stop();
}

// Any other value keeps the poll going while the process runs.
void ReportDesigner::timer_bg_Timer()
{
    const QString over = ini_read(kHandoff, QStringLiteral("over"), handoffFile());
    if (over == QLatin1String("yes")) {
        designFinished(false);
    } else if (over == QLatin1String("changmdb")) {
        designFinished(true);
    } else if (!programRunning(m_pid)) {
        // The designer ended without a word: nothing will answer any more.
        stop();
    }
}

void ReportDesigner::designFinished(bool dbChanged)
{
    // Stopping first keeps a later tick from calling this again.
    stop();
    AppState &s = appState();
    w_fieldwrite *panel = w_fieldwrite::loaded();
    QVector<records::NamedText> parked;
    // Values are parked only when the database changed and the field panel is loaded, since only
    // then is the panel rebuilt.
    if (dbChanged && panel) {
        // The values as typed, whole; the file keeps them for whoever looks after a change.
        parked = currentDocument().recordFields();
        for (const records::NamedText &f : parked)
            ini_write(kParked, f.name, f.text, parkingFile());
    }
    reportdocs::reloadTemplatesIntoCurrent();
    if (dbChanged) {
        QString error;
        g_db_recordset.reset();   // nothing may hold the old connection
        if (!db_open(&error)) {
            msgbox(QStringLiteral("数据库无法重新打开（%1），病人信息栏没有按新的字段重建。").arg(error), MB_OK, MB_EXCLAMATION,
                   QStringLiteral("注意:"));
        } else if (db_query_columns(QStringLiteral("zhu")) && panel) {
            // The loading flag is held on while the fields are rebuilt and refilled, then set back
            // to its earlier value.
            const bool loading = s.g_fields_loading;
            s.g_fields_loading = true;
            panel->s_showfields();
            for (const records::NamedText &f : parked) {
                // Fields that no longer exist after the change are skipped.
                const int i = panel->fieldIndex(f.name);
                if (i >= 0)
                    panel->setFieldText(i, f.text);
            }
            s.g_fields_loading = loading;
        }
    }
    // The document is marked modified even when the database did not change, because its templates
    // were reloaded.
    currentDocument().setModified(true);
    emit finished(dbChanged);
}
