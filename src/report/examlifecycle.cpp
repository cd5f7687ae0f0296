#include "report/examlifecycle.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "model/reportinfront.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/rtf/richtextbox.h"
#include "platform/rtf/rtfwriter.h"
#include "report/examnumber.h"
#include "report/examsave.h"
#include "widgets/shell.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void removeFiles(const QString &dir, const QStringList &filters)
{
    QDir d(dir);
    // image/ or avi/ may be a link of its own: what lies behind it is no examination's.
    if (!d.exists() || !examfolder::inStation(dir))
        return;
    for (const QString &f : d.entryList(filters, QDir::Files | QDir::Hidden | QDir::System))
        if (const QString path = childPath(dir, f); !path.isEmpty())
            QFile::remove(path);
}

// The examination folder with image/ and avi/, emptied of what a number left there and made
// where missing; what could not be made, for the operator (empty when all is there).
QString prepareFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir()) {
        removeFiles(folder + QStringLiteral("/image"), {});
        removeFiles(folder, {});
        removeFiles(folder + QStringLiteral("/avi"), {QStringLiteral("*.avi")});
    }
    return examfolder::makeExamFolders(folder);
}

// The template of a new examination: the one chosen in the main window, else the last one.
QString newTemplate(const ExamDocument &cur)
{
    if (MainShell *mdi = MainShell::existing(); mdi && mdi->cb_rptlist)
        return mdi->cb_rptlist->currentText();
    return cur.templ();
}

} // namespace

namespace examlifecycle {

bool startNew(w_rpt &report)
{
    AppState &s = appState();
    ExamDocument &cur = currentDocument();
    const QString month = monthFolder(stationToday(), s.g_app_dir);
    QDir().mkpath(month);

    // A number that was saved already is never emptied: the new examination takes the
    // next number that holds no saved examination. When none can be chosen (none left, or
    // the table cannot be read) nothing starts and nothing is emptied: the examination
    // shown stays as it is.
    const examnumber::Choice counter = examnumber::settleCounter(month);
    if (counter.number.isEmpty()) {
        msgbox(counter.notice, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), &report);
        return false;
    }
    if (!counter.notice.isEmpty())
        msgbox(counter.notice, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), &report);
    const QString folder = month + counter.number;
    // Emptied of what the number left there only where it belongs: through a link out of the
    // station folder the files removed would be someone else's.
    if (!examsave::isExamFolder(folder, counter.number)) {
        msgbox(examsave::outsideStationNotice(folder), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), &report);
        return false;
    }
    cur.setSavedOnce(false);
    // A folder that cannot be made now (a file in its place, no room) does not stop the
    // examination: it is said, and each still tries to make it again.
    if (const QString notMade = prepareFolder(folder); !notMade.isEmpty())
        msgbox(notMade, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), &report);
    cur.place(counter.number, month, folder + QLatin1Char('/'));
    s.g_layout_path = s.g_app_dir + QStringLiteral("rpt_template/") + newTemplate(cur) + QStringLiteral(".ini");

    report.s_loadrpt();
    for (RichTextBox *b : report.bodies())
        b->clear();
    report.hidelist();
    cur.setModified(false);
    return true;
}

PageSource pageSourceOf(bool opened)
{
    const AppState &s = appState();
    PageSource src;
    src.layoutPath = s.g_layout_path;
    src.opened = opened;
    src.examDir = openedDocument().dir();
    src.imageDir = openedDocument().imageDir();
    src.templ = openedDocument().templ();
    return src;
}

void pageTyped()
{
    const AppState &s = appState();
    if (!s.g_fields_loading && !reportInFront().opened())
        currentDocument().setModified(true);
}

void slotChanged()
{
    if (!reportInFront().opened())
        currentDocument().setModified(true);
}

void pictureEdited(ExamDocument &examination)
{
    examination.setModified(true);
}

} // namespace examlifecycle
