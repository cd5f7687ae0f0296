#include "report/reportdocs.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "widgets/stationwindows.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "model/examrecord.h"
#include "model/numbering.h"
#include "model/reportinfront.h"
#include "model/zhucolumns.h"
#include "records/patientpanel.h"
#include "records/reportside.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "report/editor.h"
#include "report/examnumber.h"
#include "report/examsave.h"
#include "report/w_rpt.h"
#include "widgets/shell.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace reportdocs {

namespace {

const QString kNotice = QStringLiteral("注意:");

// Set while the template list is refilled for the current report with the opened one in
// front: the switch lays out the current report.
bool s_switchCurrent = false;

// The program never closes a report window; its close box leaves it where it is (the MDI
// frame closes the window inside it first and stays when that close is refused).
class KeepOpen : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QMdiSubWindow *subWindowOf(w_rpt *r)
{
    return r ? qobject_cast<QMdiSubWindow *>(r->parentWidget()) : nullptr;
}

void call(const std::function<void()> &f)
{
    if (f)
        f();
}

w_rpt *currentReport()
{
    return w_rpt::byTag(QStringLiteral("rpt_cur"));
}

// A first save whose number a saved examination holds by now (a second station, a restored
// database, a counter set back by hand while this one ran) moves to the next free number;
// the saved one is never replaced. False when no number is left.
bool claimFreeNumber()
{
    ExamDocument &cur = currentDocument();
    const QString month = cur.monthDir();
    const QString unreadable = QStringLiteral("无法读取数据库中已保存的检查（kv.mdb 被占用或已损坏？），"
                                              "不能确定标识号 %1 是否已经使用，报告没有保存。请稍后再保存。")
                                   .arg(cur.id());
    const std::optional<bool> taken = examnumber::numberTaken(month, cur.id());
    if (!taken) {
        msgbox(unreadable, MB_OK, MB_EXCLAMATION, kNotice);
        return false;
    }
    if (!*taken)
        return true;
    const std::optional<QString> found = examnumber::nextFreeNumber(month, cur.id());
    if (!found) {
        msgbox(unreadable, MB_OK, MB_EXCLAMATION, kNotice);
        return false;
    }
    const QString next = *found;
    if (next.isEmpty()) {
        msgbox(QStringLiteral("没有可用的检查标识号，报告没有保存。"), MB_OK, MB_EXCLAMATION, kNotice);
        return false;
    }
    const QString from = cur.dir();
    const QString to = month + next + QLatin1Char('/');
    // Nothing is moved, made or removed through a link put in place of either folder (or of
    // image/ or avi/ in them): the files there are no examination's of this station.
    for (const QString &folder : {from, to, from + QStringLiteral("image/"), from + QStringLiteral("avi/"),
                                  to + QStringLiteral("image/"), to + QStringLiteral("avi/")}) {
        if (!examfolder::inStation(folder)) {
            msgbox(examfolder::outsideStationNotice(folder), MB_OK, MB_EXCLAMATION, kNotice);
            return false;
        }
    }
    // The stills and clips go with the examination. When the old folder holds the other
    // examination's saved report the files are copied, so that one keeps its stills.
    const bool shared = !savedReportNames(from).isEmpty();
    bool ok = true;
    for (const QString &sub : {QStringLiteral("image/"), QStringLiteral("avi/")}) {
        QDir().mkpath(to + sub);
        for (const QString &f : QDir(from + sub).entryList(QDir::Files)) {
            const QString source = childPath(from + sub, f), target = childPath(to + sub, f);
            if (source.isEmpty())
                continue;
            QFile::remove(target);   // a leftover of a discarded examination
            if (!(shared ? QFile::copy(source, target) : QFile::rename(source, target)))
                ok = false;
        }
    }
    msgbox(QStringLiteral("标识号为 %1 的检查已经保存过，本检查改用标识号 %2 保存。%3")
               .arg(cur.id(), next,
                    ok ? QString() : QStringLiteral("\n有图片没有能移到新的文件夹，请检查 %1。").arg(QDir::toNativeSeparators(from))),
           MB_OK, MB_EXCLAMATION, kNotice);
    cur.place(next, cur.monthDir(), to);
    if (activeReport() == currentReport() && docHooks().createThumbs)
        docHooks().createThumbs(cur.imageDir());
    call(docHooks().videoRefresh);
    return true;
}

// A save's files that did not reach the disk: which one (and a full disk, the operator's to
// free), and what became of the examination (the row in, the files not: it is finished by a
// later save or the next start).
QString writeFailure(const examsave::Outcome &out)
{
    const QString what = out.leadsTo.isEmpty()
        ? QStringLiteral("%1文件 %2 无法写入")
              .arg(out.diskFull ? QStringLiteral("%1，").arg(diskFullReason()) : QString(), out.error)
        : QStringLiteral("检查文件夹 %1 经链接指向工作站文件夹之外的 %2，不在那里写入").arg(out.error, out.leadsTo);
    return QStringLiteral("写出错！\n%1，标识号为 %2 的检查%3。")
        .arg(what, out.number, out.rowWritten ? QStringLiteral("没有保存完整") : QStringLiteral("没有保存"));
}

// The lists of stored examinations show what zhu holds after a save: one that wrote the row,
// or one that found it gone.
void refreshLists()
{
    if (appState().g_manage_open)
        call(docHooks().refreshCaseBrowser);
    call(docHooks().refreshQuickSearch);
}

// A save of exam whose row is no longer in zhu (deleted since an earlier save wrote it): what
// was written (its files, as far as the save got) and what was not (its row).
QString rowGoneNotice(const ExamDocument &exam, const examsave::Outcome &out)
{
    const QString files = out.error.isEmpty()
        ? QStringLiteral("报告文件已写入检查文件夹 %1").arg(QDir::toNativeSeparators(QDir::cleanPath(exam.dir())))
        : QStringLiteral("写出错！文件 %1 无法写入").arg(out.error);
    return examNamed(exam)
        + QStringLiteral("\n它的%1：%2，病人信息没有保存到数据库，标识号为 %3 的检查没有保存完整。病历管理和病历速查中都查不到它。")
              .arg(examsave::rowGoneText(), files, out.number);
}

// Tells the operator about a save of exam that did not reach the disk whole (one that found its
// row gone reads the lists again, to show what zhu holds) and returns whether it did.
bool reportSave(const examsave::Outcome &out, const ExamDocument &exam, QWidget *parent)
{
    if (!out.refused.isEmpty()) {
        msgbox(out.refused, MB_OK, MB_EXCLAMATION, kNotice, parent);
        return false;
    }
    // An earlier save finished first (or given up for a file it lost): said before this one's end.
    if (!out.earlier.number.isEmpty())
        msgbox(examsave::recoveryNotice(out.earlier), MB_OK, MB_EXCLAMATION, kNotice, parent);
    if (out.row.rowGone) {
        msgbox(rowGoneNotice(exam, out), MB_OK, MB_EXCLAMATION, kNotice, parent);
        refreshLists();
        return false;
    }
    if (!out.rowWritten) {
        if (out.row.error.isEmpty() && !out.error.isEmpty())
            msgbox(writeFailure(out), MB_OK, MB_NOICON, QString(), parent);
        else
            w_fieldwrite::takeOutcome(out.row);
        return false;
    }
    w_fieldwrite::takeOutcome(out.row);
    if (!out.ok) {
        msgbox(writeFailure(out), MB_OK, MB_NOICON, QString(), parent);
        return false;
    }
    return true;
}

// One save of the shown examination through the save journal: the row, the report's files
// and, at the first save, the counter and the numbering, whole or not at all.
examsave::Outcome savePlan(w_rpt *report, const records::RecordInput &record, bool firstSave)
{
    examsave::Plan plan;
    plan.record = record;
    if (report) {
        ExamDocument &doc = record.opened ? openedDocument() : currentDocument();
        examsave::Outcome failed;
        failed.number = record.examId;
        // Made only where it belongs: a month folder linked out of the station would take it,
        // and image/ or avi/ linked out would hold its stills and clips outside.
        const QString outside = examsave::isExamFolder(doc.dir(), record.examId) ? examfolder::subfolderOutside(doc.dir()) : doc.dir();
        if (!outside.isEmpty()) {
            failed.error = QDir::toNativeSeparators(QDir::cleanPath(outside));
            failed.leadsTo = examsave::leadsOutTo(outside);
            return failed;
        }
        QDir().mkpath(doc.dir());
        if (!report->saveFiles(&plan.files, nullptr)) {
            failed.error = QDir::toNativeSeparators(savedLayoutPath(doc.dir(), doc.templ()));
            return failed;
        }
        doc.noteLayoutSaved(plan.files.last().first);
    }
    if (firstSave) {
        bool isNumber = false;
        const qlonglong n = record.examId.trimmed().toLongLong(&isNumber);
        if (isNumber)
            plan.settings.append(examnumber::counterWrite(QString::number(n + 1)));
        for (const QString &column : records::zhuColumns()) {
            if (const auto w = records::numberingAdvance(column))
                plan.settings.append(*w);
        }
    }
    return examsave::run(plan);
}

// The row a save of doc writes: its record fields and bodies. Its patient panel builds the
// record fields (the current one at the start of a run); a save that comes first builds it
// here.
records::RecordInput recordOf(ExamDocument &doc, const QDateTime &now)
{
    if (doc.isOpened())
        w_fieldopen::instance();
    else
        w_fieldwrite::instance();
    return doc.recordInput(now);
}

// The save of doc. A date field the row cannot take as typed shows the date the row keeps
// before the report's files are made, so that the page saved and the row agree, and is named
// with the values not saved; a save that writes no row gives the fields back as typed.
examsave::Outcome saveExam(w_rpt *report, ExamDocument &doc, bool firstSave)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QVector<records::KeptDate> kept = records::undatedFields(recordOf(doc, now));
    // Not null: a null value is shown nowhere.
    for (const records::KeptDate &k : kept)
        doc.setRecordValue(k.column, k.kept.isNull() ? QStringLiteral("") : k.kept);
    examsave::Outcome out = savePlan(report, recordOf(doc, now), firstSave);
    for (qsizetype i = kept.size() - 1; i >= 0; --i) {
        if (out.rowWritten)
            out.row.refused.prepend(kept[i].notice());
        else
            doc.setRecordValue(kept[i].column, kept[i].typed);
    }
    return out;
}

// Record, layout and bodies, then the counter (first save only), as one save. False when the
// save did not reach the disk whole: the operator has been told, and a caller must not go on
// to discard the examination.
bool saveCurrent(w_rpt *report)
{
    ExamDocument &cur = currentDocument();
    const bool first = !cur.savedOnce();
    if (first && !claimFreeNumber())
        return false;
    const examsave::Outcome out = saveExam(report, cur, first);
    // The row exists now: the number is used up even when a file failed.
    if (out.rowWritten && first)
        cur.setSavedOnce(true);
    if (!reportSave(out, cur, report))
        return false;
    cur.setModified(false);
    return true;
}

// Starts the next current examination on the current report window. False when it could not
// start: the examination shown, its stills and panel stay as they are.
bool startNext(w_rpt *report)
{
    if (report && !report->s_new())
        return false;
    call(docHooks().clearImages);
    w_fieldwrite::instance()->s_new();
    call(docHooks().videoRefresh);
    return true;
}

void afterSave(w_rpt *report)
{
    AppState &s = appState();
    refreshLists();
    if (s.g_network_report_on && docHooks().networkReport && report)
        docHooks().networkReport(report->page(), report->examination());
}

QString rowText(const StoredRow &row, const QString &column)
{
    for (const auto &[name, value] : row) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return recordValueText(value);
    }
    return QString();
}

QDate rowDate(const StoredRow &row, const QString &column)
{
    for (const auto &[name, value] : row) {
        if (name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (value.metaType().id() == QMetaType::QDateTime)
            return value.toDateTime().date();
        if (value.metaType().id() == QMetaType::QDate)
            return value.toDate();
        return jetParseDate(value.toString()).date();
    }
    return QDate();
}

} // namespace

DocHooks &docHooks()
{
    static DocHooks hooks;
    return hooks;
}

bool imageListEmpty()
{
    const DocHooks &h = docHooks();
    if (!h.thumbCount)
        return true;
    const int n = h.thumbCount();
    if (n == 0)
        return true;
    return n == 1 && (!h.thumbPicture || h.thumbPicture(0).isNull());
}

// ---- Parked bodies ------------------------------------------------------------------------------

QString parkingFolder(bool opened)
{
    return appPath(opened ? QStringLiteral("txtopentemp/") : QStringLiteral("txttemp/"));
}

QString parkedBodyPath(const QString &folder, const QString &name)
{
    // A body's name comes from the layout; it must not lead the file out of the folder.
    QString file = name;
    for (QChar &c : file) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    if (file == QLatin1String(".") || file == QLatin1String(".."))
        file = QStringLiteral("_");
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + file + QStringLiteral(".rtf");
}

void clearParkedBodies(const QString &folder)
{
    QDir d(folder);
    if (!d.exists())
        return;
    for (const QString &f : d.entryList({QStringLiteral("*.rtf")}, QDir::Files | QDir::Hidden))
        if (const QString path = childPath(folder, f); !path.isEmpty())
            QFile::remove(path);
}

void parkBodies(w_rpt *report, const QString &folder)
{
    if (!report)
        return;
    for (RichTextBox *b : report->bodies()) {
        const QString name = b->toolTip();
        if (name.isEmpty() || b->Text().isEmpty())
            continue;
        b->SaveFile(parkedBodyPath(folder, name));
    }
}

void reloadBodies(w_rpt *report, const QString &folder)
{
    if (!report)
        return;
    for (RichTextBox *b : report->bodies()) {
        const QString name = b->toolTip();
        if (name.isEmpty())
            continue;
        const QString file = parkedBodyPath(folder, name);
        if (QFileInfo::exists(file))
            b->LoadFile(file);
    }
}

// ---- Report windows ----------------------------------------------------------------------------

void reportMade(w_rpt *report)
{
    if (!report)
        return;
    report->installEventFilter(new KeepOpen(report));
    QObject::connect(report, &w_rpt::slotDoubleClicked, report, [report](int index) {
        const ExamDocument &exam = report->examination();
        if (index < 0 || index >= exam.slotCount() || !docHooks().zoomPicture)
            return;
        const QString dir = exam.imageDir();
        const QString name = exam.slotFile(index);
        QString path;
        if (!name.isEmpty() && !dir.isEmpty())
            path = dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
        const QImage picture = exam.slotPicture(index);
        docHooks().zoomPicture(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture), path);
    });
    QObject::connect(report, &w_rpt::lineClicked, report,
                     [report](int index) { signatureLineClicked(report, index); });
    if (report->tag() == QLatin1String("rpt_open"))
        return;
    // The current report is made once, at the start of a run: bodies parked by an earlier
    // run (one that ended without quitting) belong to nobody now.
    clearParkedBodies(parkingFolder(false));
    clearParkedBodies(parkingFolder(true));
}

void signatureLineClicked(w_rpt *report, int index)
{
    if (!report || index < 0 || index >= report->lines().size() || !docHooks().signaturePicker)
        return;
    if (!report->lineTag(index).startsWith(QLatin1String("qm")))
        return;
    QLabel *line = report->lines()[index];
    AppState &s = appState();
    stationWindows().g_signature_line = line;
    s.g_signature_line_index = index;
    docHooks().signaturePicker();
}

w_rpt *loadNewDoc(const QString &tag)
{
    if (MainShell *mdi = MainShell::existing()) {
        mdi->LoadNewDoc(tag);
        return w_rpt::byTag(tag);
    }
    w_rpt *r = w_rpt::byTag(tag);
    if (!r) {
        r = w_rpt::create(tag);
        reportMade(r);
    }
    reportInFront().setOpened(tag == QLatin1String("rpt_open"));
    r->show();
    return r;
}

void selRpt(const QString &name)
{
    if (MainShell *mdi = MainShell::existing())
        mdi->sel_rpt(name);
}

// ---- New, save, print ------------------------------------------------------------------------

namespace {

// How the steps of 新建 ended: a new examination started; none needed, the current one is new
// already and its page is where the operator goes on; or given up (取消, a step that failed).
enum class NewEnd { Started, AlreadyNew, GivenUp };

// The steps of 新建 once the current report is in front.
NewEnd startNewExamination()
{
    ExamDocument &cur = currentDocument();
    w_rpt *report = currentReport();
    if (cur.savedOnce()) {
        if (cur.modified()) {
            const int a = askAbout(cur, QStringLiteral("报告已做过修改,是否保存?"), MB_YESNOCANCEL);
            if (a == ID_CANCEL)
                return NewEnd::GivenUp;
            if (a == ID_YES) {
                if (!saveCurrent(report))
                    return NewEnd::GivenUp;
                call(docHooks().refreshQuickSearch);
            }
        }
        if (!startNext(report))
            return NewEnd::GivenUp;
        clearParkedBodies(parkingFolder(false));
    } else {
        if (!cur.modified() && imageListEmpty()) {
            msgbox(QStringLiteral("您好，当前报告就是一个新报告，不需要重复新建！"), MB_OK, MB_NOICON);
            return NewEnd::AlreadyNew;
        }
        const int a = askAbout(cur, QStringLiteral("报告尚未保存,是否保存?"), MB_YESNOCANCEL);
        if (a == ID_CANCEL)
            return NewEnd::GivenUp;
        if (a == ID_YES) {
            // A failed save keeps the examination: the next step would empty its folder.
            if (!saveCurrent(report))
                return NewEnd::GivenUp;
            if (startNext(report))
                clearParkedBodies(parkingFolder(false));
            call(docHooks().refreshQuickSearch);
        } else if (!discardCurrentExam()) {
            return NewEnd::GivenUp;
        }
    }
    return NewEnd::Started;
}

} // namespace

void newBg()
{
    // A new examination is always the current one: while a stored examination is shown, the
    // current report comes to the front first, so the stored one is never cleared. A 新建
    // given up shows again the page that was in front; one that went on stays on the current
    // page. Either way the live video a question took away comes back.
    const ShownPage before;
    if (reportInFront().opened())
        showReportOf(false);
    const ShownPage current;
    const NewEnd end = startNewExamination();
    if (end == NewEnd::GivenUp)
        before.restore();
    else
        current.restore();
    const bool started = end == NewEnd::Started;
    if (started) {
        call(docHooks().videoRefresh);
        if (appState().g_manage_open)
            call(docHooks().refreshCaseBrowser);
    }
    // What the operator types next goes into the new page's first box; after a notice or a
    // question that went no further, the page shown again has it back where it was (restore).
    MainShell *mdi = MainShell::existing();
    if (w_rpt *report = currentReport(); started && report && !(mdi && mdi->captureVisible()))
        report->editor()->takeKeyboard(true);
}

bool saveBg()
{
    AppState &s = appState();
    w_rpt *report = activeReport();
    if (reportInFront().opened()) {
        if (!s.g_right_modify_report) {
            show_no_right();
            return false;
        }
        const examsave::Outcome out = saveExam(report, openedDocument(), false);
        if (!reportSave(out, openedDocument(), report))
            return false;
        openedDocument().setModified(false);
        // The tab names the examination as it is stored now: a name the row refused (too
        // long for its column) was not stored, and the tab keeps the stored one.
        const QString name = openedDocument().recordValue(zhu::kName);
        const bool nameRefused = std::any_of(out.row.refused.cbegin(), out.row.refused.cend(), [](const QString &r) {
            return r.startsWith(zhu::kName + QStringLiteral("（"));
        });
        if (TabShell *bar = TabShell::existing(); bar && !name.isNull() && !nameRefused)
            bar->nameOpenedTab(name);
        afterSave(report);
        return true;
    }
    if (!currentDocument().modified()) {
        if (currentDocument().savedOnce())
            return false;
        if (imageListEmpty()) {
            const ShownPage shown;
            const int a = askAbout(currentDocument(), QStringLiteral("当前报告是一个新报告，尚未进行任何输入，仍然要保存吗?"), MB_YESNO);
            shown.restore();
            if (a != ID_YES)
                return false;
        }
    }
    const bool ok = saveCurrent(report);
    if (ok)
        afterSave(report);
    return ok;
}

void printBg()
{
    AppState &s = appState();
    w_rpt *report = activeReport();
    if (!docHooks().printReport || !report)
        return;
    // The examination printed is the report's own, fixed before printing: a print-time date
    // set by the printout must not move the question elsewhere.
    ExamDocument &exam = report->examination();
    const bool stored = exam.saved();
    const QString examId = exam.id();
    if (!printReportWindow(report).ok)
        return;
    exam.markPrinted();
    // A saved examination's row records the printout at once: no later save may come.
    if (stored) {
        const records::SaveOutcome out =
            records::markRecordPrinted(examId, s.g_report_time_is_print_time, stationToday());
        if (out.rowGone)
            msgbox(examNamed(exam) + QStringLiteral("\n报告已打印，打印标记没有保存到数据库：它的") + examsave::rowGoneText()
                       + QStringLiteral("。"),
                   MB_OK, MB_EXCLAMATION, kNotice);
        else if (!out.ok && !out.error.isEmpty())
            msgbox(QStringLiteral("打印标记没有保存到数据库：\n") + out.error, MB_OK, MB_EXCLAMATION, kNotice);
    }
}

PrintOutcome printReportWindow(w_rpt *report, const std::function<PrintOutcome(const ReportPage &)> &print)
{
    const auto &printer = print ? print : docHooks().printReport;
    if (!report || !printer)
        return {};
    ReportPage page = report->page();
    const QVector<int> dated = stampPrintDate(&page, QDate::currentDate());
    const PrintOutcome out = printer(page);
    // A page that was not printed does not carry the date of printing into the record.
    if (out.ok)
        for (int i : dated)
            report->fieldBoxes()[i]->setText(page.fieldValues[i].text);
    return out;
}

void closeOpen()
{
    AppState &s = appState();
    ExamDocument &cur = currentDocument();
    MainShell *mdi = MainShell::existing();
    if (mdi) {
        QComboBox *list = mdi->cb_rptlist;
        if (list->currentIndex() != cur.templateIndex() && cur.templateIndex() >= 0
            && cur.templateIndex() < list->count()) {
            s.g_template_combo_lock = true;
            list->setCurrentIndex(cur.templateIndex());
            s.g_template_combo_lock = false;
        }
    }
    const bool openedInFront = reportInFront().opened();
    reportInFront().setOpened(false);
    reportInFront().setOpenedExamOpen(false);
    openedDocument().setModified(false);
    // With the opened report in front, its change above brought the current one forward.
    if (!openedInFront || !mdi)
        loadNewDoc(QStringLiteral("rpt_cur"));
    if (mdi)
        mdi->fbookshow();
    call(docHooks().videoRefresh);
    clearParkedBodies(parkingFolder(true));
}

// ---- Template list ----------------------------------------------------------------------------

void searchRpt()
{
    MainShell *mdi = MainShell::existing();
    if (!mdi)
        return;
    AppState &s = appState();
    const QString stored = ini_read(QStringLiteral("报告格式"), QStringLiteral("geshi"), setIniPath());
    QComboBox *list = mdi->cb_rptlist;

    // Filling moves the selection by itself; only the final selection may switch.
    const bool lock = s.g_template_combo_lock;
    s.g_template_combo_lock = true;
    list->clear();
    int wanted = -1;
    const QStringList files = QDir(appPath(QStringLiteral("rpt_template")))
                                  .entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        const QString entry = f.left(f.size() - 4);
        if (wanted < 0 && entry == stored)
            wanted = list->count();
        list->addItem(entry);
    }
    list->setCurrentIndex(-1);
    s.g_template_combo_lock = lock;
    if (list->count() > 0)
        list->setCurrentIndex(wanted < 0 ? 0 : wanted);
}

void reloadTemplatesIntoCurrent()
{
    AppState &s = appState();
    if (!reportInFront().opened()) {
        searchRpt();
        return;
    }
    // The switch lays out the current report while the opened one stays in front. The image
    // list holds the opened examination's stills then, so none are filled in.
    const QString layout = s.g_layout_path;
    const bool autoAdd = s.g_auto_add_images;
    s.g_auto_add_images = false;
    s_switchCurrent = true;
    searchRpt();
    s_switchCurrent = false;
    s.g_layout_path = layout;
    s.g_auto_add_images = autoAdd;
    // The list names the template of the report in front again.
    selRpt(openedDocument().templ());
    listShowsTemplateInFront();
}

void listShowsTemplateInFront()
{
    MainShell *mdi = MainShell::existing();
    if (!mdi)
        return;
    AppState &s = appState();
    const int want = reportInFront().document().templateIndex();
    QComboBox *list = mdi->cb_rptlist;
    // 100: the opened report's template is not in the list, which then stays as it is.
    if (want < 0 || want >= list->count() || list->currentIndex() == want)
        return;
    const bool lock = s.g_template_combo_lock;
    s.g_template_combo_lock = true;
    list->setCurrentIndex(want);
    s.g_template_combo_lock = lock;
}

void templateSwitch()
{
    AppState &s = appState();
    MainShell *mdi = MainShell::existing();
    if (s.g_template_combo_lock || !mdi)
        return;
    const int index = mdi->cb_rptlist->currentIndex();
    if (index < 0)
        return;
    const QString entry = mdi->cb_rptlist->itemText(index);
    const bool opened = !s_switchCurrent && reportInFront().opened();
    w_rpt *report = opened ? w_rpt::byTag(QStringLiteral("rpt_open")) : currentReport();

    QDir().mkpath(parkingFolder(false));
    QDir().mkpath(parkingFolder(true));
    const QString folder = parkingFolder(opened);
    parkBodies(report, folder);

    s.g_layout_path = appPath(QStringLiteral("rpt_template/")) + entry + QStringLiteral(".ini");
    if (QFileInfo::exists(s.g_layout_path)) {
        if (opened) {
            openedDocument().setTemplate(entry);
            openedDocument().setTemplateIndex(index);
        }
        if (report)
            report->s_loadrpt();
    }

    if (!opened) {
        currentDocument().setTemplate(entry);
        currentDocument().setTemplateIndex(index);
        ini_write(QStringLiteral("报告格式"), QStringLiteral("geshi"), entry, setIniPath());

        const DocHooks &h = docHooks();
        if (report && !imageListEmpty() && s.g_auto_add_images && h.thumbCount) {
            const int thumbs = h.thumbCount();
            if (s.g_layout_path.contains(QStringLiteral("标准"))) {
                while (report->slotCount() < thumbs)
                    report->add_imgbz();
            }
            const int n = std::min(thumbs, report->slotCount());
            for (int i = 0; i < n; ++i) {
                if (!report->slotShown(i) || !report->slotEmpty(i))
                    continue;
                const QPixmap pm = h.thumbPicture ? h.thumbPicture(i) : QPixmap();
                if (pm.isNull())
                    continue;
                report->setSlot(i, h.thumbTag ? h.thumbTag(i) : QString(), pm.toImage());
            }
        }
    }

    reloadBodies(report, folder);
    if (report)
        report->hidelist();
}

// ---- Main window's close box ---------------------------------------------------------------------

bool saveCurrentExam()
{
    w_rpt *report = currentReport();
    if (!saveCurrent(report))
        return false;
    afterSave(report);
    return true;
}

bool discardCurrentExam()
{
    w_rpt *report = currentReport();
    // No new number, nothing discarded: the operator has been told why.
    if (report && !report->s_new())
        return false;
    clearParkedBodies(parkingFolder(false));
    call(docHooks().videoRefresh);
    call(docHooks().clearVideo);
    w_fieldwrite::instance()->s_new();
    call(docHooks().clearImages);
    call(docHooks().videoRefresh);
    return true;
}

// ---- Questions about one examination ------------------------------------------------------------

QString examNamed(const ExamDocument &exam)
{
    const QString name = exam.recordValue(zhu::kName).trimmed();
    return QStringLiteral("病人：%1　标识号：%2").arg(name.isEmpty() ? QStringLiteral("（未填姓名）") : name, exam.id());
}

void showReportOf(bool opened)
{
    if (MainShell *mdi = MainShell::existing())
        mdi->showReport(opened);
    else
        loadNewDoc(opened ? QStringLiteral("rpt_open") : QStringLiteral("rpt_cur"));
}

int askAbout(const ExamDocument &exam, const QString &question, int buttons)
{
    if (reportInFront().opened() != exam.isOpened())
        showReportOf(exam.isOpened());
    if (MainShell *mdi = MainShell::existing(); mdi && mdi->captureVisible())
        mdi->setCaptureVisible(false);
    return msgbox(examNamed(exam) + QStringLiteral("\n") + question, buttons, MB_QUESTION, kNotice);
}

ShownPage::ShownPage()
    : m_opened(reportInFront().opened())
{
    const MainShell *mdi = MainShell::existing();
    m_video = mdi && mdi->captureVisible();
    if (w_rpt *report = activeReport(); report && !m_video) {
        // The main window's focus, also while another window (a pane's dialog) is active.
        QWidget *box = report->window()->focusWidget();
        if (report->isAncestorOf(box))
            m_box = box;
    }
}

void ShownPage::restore() const
{
    // A stored examination closed meanwhile is not brought back.
    if (reportInFront().opened() != m_opened && (!m_opened || reportInFront().openedExamOpen()))
        showReportOf(m_opened);
    MainShell *mdi = MainShell::existing();
    if (m_video && mdi && !mdi->captureVisible())
        mdi->setCaptureVisible(true);
    keyboardToPageInFront(m_box);
}

// ---- Opening a stored examination ---------------------------------------------------------------

QString storedRowText(const StoredRow &row, const QString &column)
{
    return rowText(row, column);
}

QDate storedRowDate(const StoredRow &row, const QString &column)
{
    return rowDate(row, column);
}

bool openStoredExam(const StoredRow &row, const QString &templ)
{
    AppState &s = appState();
    MainShell *mdi = MainShell::existing();
    clearParkedBodies(parkingFolder(true));

    const QDate date = rowDate(row, QStringLiteral("报告日期"));
    bool ok = false;
    const qlonglong number = rowText(row, QStringLiteral("标识号")).trimmed().toLongLong(&ok);
    if (!date.isValid() || !ok)
        return false;
    const QString id = QString::number(number);
    openedDocument().place(id, monthFolder(date, s.g_app_dir), ExamFolder(date, id, s.g_app_dir));
    QString name = templ;
    if (name.isEmpty()) {
        const QStringList saved = savedReportNames(openedDocument().dir());
        name = saved.isEmpty() ? currentDocument().templ() : saved.first();
    }
    openedDocument().setTemplate(name);
    reportInFront().setOpened(true);
    reportInFront().setOpenedExamOpen(true);

    if (TabShell *bar = TabShell::existing()) {
        bar->nameOpenedTab(rowText(row, zhu::kName));
        bar->showtab();
    }
    selRpt(openedDocument().templ());
    w_rpt *report = loadNewDoc(QStringLiteral("rpt_open"));
    w_fieldopen *panel = w_fieldopen::instance();
    panel->s_new();
    const QString layout = savedLayoutPath(openedDocument().dir(), openedDocument().templ());
    if (QFileInfo::exists(layout)) {
        s.g_layout_path = layout;
        report->s_loadrpt();
        report->hidelist();
    }
    // The opened report in front again, now with its template known: everything that
    // shows the report in front follows it.
    if (mdi)
        mdi->showReport(true);
    openedDocument().loadRecordRow(row);
    openedDocument().setFlags(rowText(row, QStringLiteral("打印")), rowText(row, QStringLiteral("采集")));
    if (QMdiSubWindow *sub = subWindowOf(report)) {
        // Qt's focus passed on while the window is maximized is not a box the operator used.
        const ReportEditor::StationMove move;
        sub->showMaximized();
    }
    if (mdi) {
        mdi->setCaptureVisible(false);
        if (docHooks().createThumbs)
            docHooks().createThumbs(openedDocument().imageDir());
        mdi->fbookshow();
    }
    // Last the keyboard goes into the opened page, away from the pane or browser that opened.
    if (!(mdi && mdi->captureVisible()))
        report->editor()->takeKeyboard(false);
    return true;
}

} // namespace reportdocs
