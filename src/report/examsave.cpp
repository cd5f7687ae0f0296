#include "report/examsave.h"

#include "model/appstate.h"
#include "model/casequery.h"
#include "platform/dbidentity.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/savefile.h"
#include "report/examnumber.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace examsave {

namespace {

int g_stopAfter = 0;
int g_writes = 0;

// Counts one write of the save; false when a test stops the save here.
bool proceed()
{
    ++g_writes;
    return g_stopAfter <= 0 || g_writes < g_stopAfter;
}

enum class Placed { Done, Failed, Lost };

// Replaces target by the staged file in one step (the target is never missing in between).
// Only a file a save staged goes into place: a link at the staged name is no save's (a save
// never writes through one), it is removed and the target keeps what it holds; what the save
// staged there is lost (no later start can put it in place).
Placed replaceWith(const QString &staged, const QString &target)
{
    if (QFileInfo(staged).isSymLink()) {
        removeEntry(staged);
        return Placed::Lost;
    }
    if (writeFaultInjected(target))
        return Placed::Failed;
    return std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0
        ? Placed::Done
        : Placed::Failed;
}

QJsonArray namedTexts(const QVector<records::NamedText> &list)
{
    QJsonArray a;
    for (const records::NamedText &t : list)
        a.append(QJsonArray{t.name, t.text});
    return a;
}

QVector<records::NamedText> namedTexts(const QJsonArray &a)
{
    QVector<records::NamedText> out;
    for (const QJsonValue &v : a) {
        const QJsonArray pair = v.toArray();
        out.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return out;
}

QByteArray journalOf(const Plan &plan)
{
    const records::RecordInput &r = plan.record;
    QJsonObject record{
        {QStringLiteral("examId"), r.examId},
        {QStringLiteral("fields"), namedTexts(r.fields)},
        {QStringLiteral("bodies"), namedTexts(r.bodies)},
        {QStringLiteral("printed"), r.printed},
        {QStringLiteral("captured"), r.captured},
        {QStringLiteral("reportTimeIsPrintTime"), r.reportTimeIsPrintTime},
        {QStringLiteral("now"), r.now.toString(Qt::ISODateWithMs)},
        {QStringLiteral("opened"), r.opened},
        {QStringLiteral("rowStored"), r.rowStored},
    };
    QJsonArray files;
    for (const auto &f : plan.files)
        files.append(f.first);
    QJsonArray settings;
    for (const records::IniWrite &w : plan.settings)
        settings.append(QJsonArray{w.file, w.section, w.key, w.value});
    return QJsonDocument(QJsonObject{{QStringLiteral("record"), record},
                                     {QStringLiteral("files"), files},
                                     {QStringLiteral("settings"), settings}})
        .toJson();
}

// Step 0: only the files about to be staged, so that a kill before the whole journal leaves
// nothing the next start cannot find.
QByteArray stagingJournalOf(const Plan &plan)
{
    QJsonArray files;
    for (const auto &f : plan.files)
        files.append(f.first);
    return QJsonDocument(QJsonObject{{QStringLiteral("staging"), true}, {QStringLiteral("files"), files}}).toJson();
}

struct Journal {
    bool staging = false;
    records::RecordInput record;
    QStringList files;
    QVector<records::IniWrite> settings;
};

// Whether target is a file a save writes: a layout or a body directly in the folder of its
// examination (isExamFolder). Only such files are ever named by a save, so a journal naming
// another file (damaged, or not written by a save) is no save: finishing it would replace that
// file, or another examination's.
bool isExamFile(const QString &target, const QString &number)
{
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString name = target.mid(slash + 1);
    if (slash < 0 || QDir::cleanPath(target) != target
        || (!name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)
            && !name.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)))
        return false;
    return isExamFolder(target.left(slash), number);
}

// Whether a journal's setting is one a first save writes: the counter or a numbering.
bool isSaveSetting(const records::IniWrite &w)
{
    return examnumber::isCounterWrite(w) || records::isNumberingWrite(w);
}

// The first file of files that is no file of examination number's (any number when null).
QString foreignFile(const QStringList &files, const QString &number)
{
    for (const QString &f : files)
        if (!isExamFile(f, number))
            return f;
    return QString();
}

// Whether data is a save's journal; *why says what it is not. j->files holds the files it
// names either way, as far as it could be read.
bool readJournal(const QByteArray &data, Journal *j, QString *why)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        *why = QStringLiteral("not a journal (%1)").arg(err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("no object"));
        return false;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("staging")).toBool()) {
        j->staging = true;
        for (const QJsonValue &v : o.value(QStringLiteral("files")).toArray())
            j->files << v.toString();
        const QString foreign = foreignFile(j->files, QString());
        if (!foreign.isNull())
            *why = QStringLiteral("names a file outside every examination's folder: %1").arg(foreign);
        return foreign.isNull();
    }
    const QJsonObject r = o.value(QStringLiteral("record")).toObject();
    j->record.examId = r.value(QStringLiteral("examId")).toString();
    j->record.fields = namedTexts(r.value(QStringLiteral("fields")).toArray());
    j->record.bodies = namedTexts(r.value(QStringLiteral("bodies")).toArray());
    j->record.printed = r.value(QStringLiteral("printed")).toString();
    j->record.captured = r.value(QStringLiteral("captured")).toString();
    j->record.reportTimeIsPrintTime = r.value(QStringLiteral("reportTimeIsPrintTime")).toBool();
    j->record.now = QDateTime::fromString(r.value(QStringLiteral("now")).toString(), Qt::ISODateWithMs);
    j->record.opened = r.value(QStringLiteral("opened")).toBool();
    j->record.rowStored = r.value(QStringLiteral("rowStored")).toBool();
    // The row may be in already: finishing replaces the examination's own row.
    j->record.firstSave = false;
    for (const QJsonValue &v : o.value(QStringLiteral("files")).toArray())
        j->files << v.toString();
    for (const QJsonValue &v : o.value(QStringLiteral("settings")).toArray()) {
        const QJsonArray w = v.toArray();
        j->settings.append({w.at(0).toString(), w.at(1).toString(), w.at(2).toString(), w.at(3).toString()});
    }
    if (j->record.examId.isEmpty()) {
        *why = QStringLiteral("names no examination");
        return false;
    }
    const QString foreign = foreignFile(j->files, j->record.examId);
    if (!foreign.isNull()) {
        *why = QStringLiteral("names a file outside the folder of examination %1: %2").arg(j->record.examId, foreign);
        return false;
    }
    for (const records::IniWrite &w : std::as_const(j->settings)) {
        if (!isSaveSetting(w)) {
            *why = QStringLiteral("names a setting no save writes: %1 [%2] %3").arg(w.file, w.section, w.key);
            return false;
        }
    }
    return true;
}

// The journal on disk as a save's, or nothing.
std::optional<Journal> journalOnDisk()
{
    QFile f(journalPath());
    Journal j;
    QString why;
    if (f.open(QIODevice::ReadOnly) && readJournal(f.readAll(), &j, &why))
        return j;
    return std::nullopt;
}

// The examination folders of these targets, each once (a name that is no examination's file
// gives none).
QStringList examFoldersOf(const QStringList &targets)
{
    QStringList folders;
    for (const QString &t : targets) {
        const QString folder = QFileInfo(t).path();
        if (isExamFile(t, QString()) && !folders.contains(folder))
            folders << folder;
    }
    return folders;
}

// Every staged file left in the folders of these targets: of a save killed before its journal
// was whole, of a journal that is no save, or older leftovers beside a save finished now.
void removeStagedLeftovers(const QStringList &targets)
{
    for (const QString &folder : examFoldersOf(targets))
        removeStagedFiles(folder);
}

records::SaveOutcome writeRow(const records::RecordInput &record)
{
    return record.opened ? records::updateOpenedRecord(record) : records::insertCurrentRecord(record);
}

// Steps 4 to 6. False when a staged file could not be put in place: the journal stays for a
// later try, unless every file that failed was lost (nothing is left to try: a later start
// would take the file for put in place and call the save whole).
bool finish(const QStringList &targets, const QVector<records::IniWrite> &settings, QString *error,
            bool *stopped)
{
    bool ok = true, again = false;
    for (const QString &target : targets) {
        const QString staged = stagedPath(target);
        if (!QFileInfo::exists(staged) && !QFileInfo(staged).isSymLink())
            continue;   // put in place by the run that was interrupted
        const Placed placed = replaceWith(staged, target);
        if (placed != Placed::Done) {
            ok = false;
            again = again || placed == Placed::Failed;
            if (error && error->isEmpty())
                *error = QDir::toNativeSeparators(target);
        }
        if (!proceed()) {
            *stopped = true;
            return false;
        }
    }
    for (const records::IniWrite &w : settings) {
        ini_write(w.section, w.key, w.value, w.file);
        if (!proceed()) {
            *stopped = true;
            return false;
        }
    }
    if (!again) {
        // The journal goes last: until then it names every folder a staged file can be in.
        removeStagedLeftovers(targets);
        QFile::remove(journalPath());
    }
    return ok;
}

// The journal is written aside and renamed over the one before it: a kill between the link of
// the copy written aside ("saving.jnl.XXXXXX") and that rename leaves the copy, which no save
// needs (the journal before it stands). No save is writing meanwhile (one program per station
// folder, one save at a time). Returns what is said of a folder left as it is: one a link
// takes out of the station folder.
QStringList removeJournalLeftovers()
{
    QStringList refused;
    removeAsideCopies(QFileInfo(journalPath()).path(), QStringLiteral("saving\\.jnl"));
    // The settings a save writes (the counter, the numbering) are written aside over the files
    // that hold them: a copy left beside one that stands is no setting's only copy.
    for (const QString &settings : {setIniPath(), records::numberingFile()}) {
        const QFileInfo file(settings);
        if (const QString no = examfolder::refusal(file.path(), QStringLiteral("启动时没有清除其中中断的写入留下的 %1.XXXXXX，它们原样留在那里")
                                                                     .arg(file.fileName()));
            !no.isEmpty())
            refused << no;
        else if (file.isFile() && !file.isSymLink())
            removeAsideCopies(file.path(), QRegularExpression::escape(file.fileName()));
    }
    return refused;
}

} // namespace

void removeStagedFiles(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // Links too, broken ones above all (no file filter lists them): never what they point to.
    // The listing gives each entry's own path in folder; a backslash in a name is a plain character
    // there, so a staged "a\b.saving" goes like any other (childPath refuses the name).
    QDirIterator it(folder, {QStringLiteral("*.saving")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext())
        removeEntry(it.next());
    // A staged file is itself written aside: a kill before its rename leaves the copy
    // "<target>.saving.XXXXXX", of a save that had not begun (its journal was the first one).
    removeAsideCopies(folder, QStringLiteral(".+\\.saving"));
}

QString journalPath()
{
    return appPath(QStringLiteral("saving.jnl"));
}

QString stagedPath(const QString &target)
{
    return target + QStringLiteral(".saving");
}

void setStopAfterForTesting(int step)
{
    g_stopAfter = step;
    g_writes = 0;
}

Outcome run(const Plan &plan)
{
    Outcome out;
    out.number = plan.record.examId;
    // The connection still holds the file that was kv.mdb: SQLite refuses every write to it,
    // and none would reach the file now at the path.
    if (db_file_replaced()) {
        out.refused = QStringLiteral("数据库文件 kv.mdb 在工作站运行时被另一个文件替换，工作站已不能写入它："
                                     "标识号为 %1 的检查没有保存。\n请退出工作站并重新启动，再保存。")
                          .arg(out.number);
        return out;
    }
    // A save the start (or an earlier save) could not finish goes first: its journal is all
    // that holds it, and this save's journal would take its place.
    if (QFileInfo::exists(journalPath()) || QFileInfo(journalPath()).isSymLink()) {
        out.earlier = finishInterrupted();
        if (const QString pending = pendingNumber(); !pending.isEmpty()) {
            if (out.earlier.number.isEmpty())
                out.earlier.number = pending;
            out.refused = recoveryNotice(out.earlier)
                + QStringLiteral("\n标识号为 %1 的检查没有保存。").arg(out.number);
            return out;
        }
    }
    g_writes = 0;
    auto dropStaged = [&plan] {
        for (const auto &f : plan.files)
            removeEntry(stagedPath(f.first));
    };
    // Nothing is written through a link out of the station folder: such a folder is said, and
    // nothing of the save is written.
    for (const auto &f : plan.files) {
        if (!isExamFile(f.first, plan.record.examId)) {
            const QString folder = QFileInfo(f.first).path();
            out.error = QDir::toNativeSeparators(folder);
            out.leadsTo = leadsOutTo(folder);
            return out;
        }
    }

    // A file of this save written aside; one that fails is named, and so is a full disk.
    auto written = [&out](const QString &path, const QByteArray &data, const QString &named) {
        QString why;
        if (writeOwnFileAside(path, data, &why))
            return true;
        out.error = QDir::toNativeSeparators(named);
        out.diskFull = why == diskFullReason();
        return false;
    };

    // 0: what is about to be staged.
    if (!written(journalPath(), stagingJournalOf(plan), journalPath()))
        return out;
    if (!proceed())
        return out;
    // 1: the new files beside the old ones.
    for (const auto &[target, data] : plan.files) {
        if (!written(stagedPath(target), data, target)) {
            dropStaged();
            QFile::remove(journalPath());
            return out;
        }
        if (!proceed())
            return out;
    }
    // 2: from here on the save is finished, now or at the next start.
    if (!written(journalPath(), journalOf(plan), journalPath())) {
        dropStaged();
        QFile::remove(journalPath());
        return out;
    }
    if (!proceed())
        return out;
    // 3
    out.row = writeRow(plan.record);
    if (!out.row.ok && !out.row.rowGone) {
        // Back to the first journal before the staged files go: the whole one would make the
        // next start finish a save the operator is told did not happen, and none would leave
        // the staged files nobody's (the lesser harm, when the first journal cannot be written).
        // A kill can come after each of these steps.
        if (!writeOwnFileAside(journalPath(), stagingJournalOf(plan)))
            QFile::remove(journalPath());
        if (!proceed())
            return out;
        for (const auto &f : plan.files) {
            removeEntry(stagedPath(f.first));
            if (!proceed())
                return out;
        }
        QFile::remove(journalPath());
        return out;
    }
    // A row deleted since an earlier save is not made again, but what was typed is kept: the
    // files go into place all the same, and the caller says that the row was not written.
    out.rowWritten = out.row.ok;
    if (out.row.rowGone)
        qCWarning(lcFiles).noquote() << "save of examination" << out.number << "wrote its files but no row: its row is no longer in zhu";
    if (!proceed())
        return out;
    // 4 – 6
    QStringList targets;
    for (const auto &f : plan.files)
        targets << f.first;
    bool stopped = false;
    out.ok = finish(targets, plan.settings, &out.error, &stopped) && out.rowWritten;
    return out;
}

Recovery finishInterrupted()
{
    Recovery r;
    r.refused = removeJournalLeftovers();
    const QFileInfo info(journalPath());
    if (info.isDir() && !info.isSymLink()) {
        // Nothing can be saved while it stands there: the operator hears it now, not at the
        // first save.
        r.blocked = QDir::toNativeSeparators(journalPath());
        return r;
    }
    QFile f(journalPath());
    if (!f.exists() && !info.isSymLink())
        return r;
    Journal j;
    QString why;
    if (info.isSymLink())
        why = QStringLiteral("a link, no journal of the station's");   // never read through
    else if (!f.open(QIODevice::ReadOnly))
        why = f.errorString();
    const bool read = why.isEmpty() && readJournal(f.readAll(), &j, &why);
    f.close();
    if (!read) {
        // Only a whole journal is ever renamed into place; one that cannot be read, or that names
        // what no save writes, is no save. What it stages in an examination's folder is
        // nobody's now.
        qCWarning(lcFiles).noquote() << "save journal dropped:" << journalPath() << why;
        // A folder it names that leads out of the station folder is said: nothing there is
        // finished or removed.
        for (const QString &file : std::as_const(j.files)) {
            const QString folder = QFileInfo(file).path();
            if (!file.isEmpty() && !examfolder::inStation(folder)) {
                const QString which = j.record.examId.isEmpty() ? QString() : QStringLiteral("标识号为 %1 的检查").arg(j.record.examId);
                r.refused << outsideStationNotice(folder, QStringLiteral("%1上次中断的保存没有在那里完成，那里的文件原样保留").arg(which));
                break;
            }
        }
        removeStagedLeftovers(j.files);
        removeEntry(journalPath());
        return r;
    }
    if (j.staging) {
        // Killed before its whole journal: the saved examination stands as it was.
        removeStagedLeftovers(j.files);
        QFile::remove(journalPath());
        return r;
    }
    r.number = j.record.examId;
    r.opened = j.record.opened;
    const records::SaveOutcome row = writeRow(j.record);
    r.rowGone = row.rowGone;
    if (!row.ok && !row.rowGone) {
        r.ok = false;
        r.error = row.error.isEmpty() ? QStringLiteral("数据库异常") : row.error;
        return r;
    }
    bool stopped = false;
    g_writes = 0;
    r.ok = finish(j.files, j.settings, &r.error, &stopped);
    return r;
}

QString recoveryNotice(const Recovery &r)
{
    if (r.ok && r.rowGone)
        return QStringLiteral("标识号为 %1 的检查上次保存时被中断，现已写入它的报告文件；它的%2，病人信息没有保存到数据库，"
                              "检查没有保存完整。")
            .arg(r.number, rowGoneText());
    if (r.ok)
        return QStringLiteral("标识号为 %1 的检查上次保存时被中断，现已保存完整。").arg(r.number);
    QString notice = QStringLiteral("标识号为 %1 的检查上次保存时被中断，仍未能保存完整：%2").arg(r.number, r.error);
    if (pendingNumber() == r.number)
        notice += QStringLiteral("\n工作站在每次保存之前和每次启动时再试；在它保存完整之前，不能保存其它检查，"
                                 "它的标识号也不会给新检查。");
    return notice;
}

QString rowGoneText()
{
    return QStringLiteral("记录已经不在表 zhu 中了（可能已在病历管理中或被另一个程序删除）");
}

QString pendingNumber()
{
    const auto j = journalOnDisk();
    return j && !j->staging ? j->record.examId : QString();
}

void removeUncoveredStagedFiles(const QString &folder)
{
    if (const auto j = journalOnDisk()) {
        const QString own = QDir::cleanPath(folder);
        for (const QString &f : examFoldersOf(j->files))
            if (QDir::cleanPath(f) == own)
                return;   // the start could not finish that save: its staged files wait for the next
    }
    removeStagedFiles(folder);
}

} // namespace examsave
