// The save journal saving.jnl, read at every start: any journal, however damaged, is finished
// or dropped without a fault, and finishing it touches only its own examination: the files of
// that examination's folder, its row of zhu, the counter and the numbering. No file outside the
// station folder, no file of another examination and no other examination's row changes; a
// first journal (no number yet) only removes staged files of examination folders.
//
// In the input "@S" stands for the station folder and "@O" for a folder beside it (both
// without "/" at the end), so that a journal can name real files inside and outside.
#include "fuzzsupport.h"

#include "model/appstate.h"
#include "model/casequery.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "report/examsave.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

// Files of a folder tree: path below root → content ("/" for a folder). Read with the C
// library: the walk runs for every input.
using Tree = std::map<std::string, std::string>;

void walk(const std::string &root, const std::string &rel, Tree *out)
{
    DIR *dir = opendir((root + rel).c_str());
    if (!dir)
        return;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = rel + name;
        struct stat st;
        if (lstat((root + path).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            (*out)[path] = "/";
            // Appended in place: gcc 12 warns falsely (-Wrestrict) on path + "/".
            std::string sub = path;
            sub += '/';
            walk(root, sub, out);
            continue;
        }
        std::string content;
        if (FILE *f = std::fopen((root + path).c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                content.append(buf, n);
            std::fclose(f);
        }
        (*out)[path] = content;
    }
    closedir(dir);
}

Tree tree(const QString &root)
{
    Tree out;
    walk(QFile::encodeName(root).toStdString(), std::string(), &out);
    return out;
}

// The rows of zhu as text, with the number each holds.
QVector<std::pair<qlonglong, QString>> rows()
{
    QVector<std::pair<qlonglong, QString>> out;
    QSqlQuery q(g_db_connection());
    if (!q.exec(QStringLiteral("select * from zhu")))
        fuzz::fail("zhu cannot be read");
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.record().fieldName(i) + QLatin1Char('=') + q.value(i).toString();
        out.append({q.value(0).toLongLong(), cells.join(QLatin1Char('|'))});
    }
    return out;
}

// The rows but the one a journal of number writes (the number as the save reads it).
QStringList otherRows(const QVector<std::pair<qlonglong, QString>> &all, const QString &number)
{
    bool isNumber = false;
    const qlonglong own = sqlNumber(number.trimmed()).toLongLong(&isNumber);
    QStringList out;
    for (const auto &[n, text] : all)
        if (!isNumber || n != own)
            out << text;
    out.sort();
    return out;
}

// The files a finished journal of number may change: its examination's folder, the settings a
// first save writes, the database and the journal itself.
bool mayChange(const QString &rel, const QString &number)
{
    static const QStringList own{QStringLiteral("saving.jnl"), QStringLiteral("set_info/set.ini"),
                                 QStringLiteral("set_info/bg_info/flt_dizeng.ini")};
    if (own.contains(rel) || rel.startsWith(QLatin1String("kv.mdb")))
        return true;
    static const QRegularExpression examFile(QStringLiteral("^[0-9]{4}-[0-9]{1,2}/([^/]+)/[^/]+$"));
    const auto m = examFile.match(rel);
    if (!m.hasMatch())
        return false;
    if (number.isEmpty())
        return rel.endsWith(QLatin1String(".saving"));   // a first journal only removes staged files
    const QString folder = m.captured(1);
    return folder == number.trimmed() || (!cases::canonicalExamId(folder).isEmpty() && cases::canonicalExamId(folder) == cases::canonicalExamId(number));
}

QTemporaryDir *g_outside = nullptr;

// kv.mdb, open for the whole run, with examinations 1, 2 and 3 again.
void resetDatabase()
{
    static const bool made = [] {
        fuzz::put(QStringLiteral("kv.mdb"), QByteArray());
        if (!db_open())
            return false;
        QSqlQuery q(g_db_connection());
        return q.exec(QStringLiteral("create table zhu (标识号 INTEGER, 报告日期 DATETIME, 姓名 VARCHAR(10), "
                                     "报告时间 DATETIME, 检查所见 MEMO, 费用 REAL, 打印 VARCHAR(10), 采集 VARCHAR(10))"));
    }();
    QSqlQuery q(g_db_connection());
    if (!made || !q.exec(QStringLiteral("delete from zhu"))
        || !q.exec(QStringLiteral("insert into zhu values (1, '2026-12-01 08:00:00', '甲', null, 'A', 1.5, '否', '是'), "
                                  "(2, '2026-12-02 09:00:00', '乙', null, 'B', null, '是', '否'), "
                                  "(3, '2026-12-03 10:00:00', '丙', null, 'C', 2, '否', '否')")))
        fuzz::fail("the database cannot be made");
}

void putOutside(const QString &relative, const QByteArray &data)
{
    const QString path = g_outside->path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        fuzz::fail("cannot write the outside file", path);
}

// Examinations 1, 2 and 0003 (3 with leading zeros), each with a saved report and a staged
// one; the counter and a numbering; the same names outside the station.
void makeStation()
{
    if (!g_outside) {
        g_outside = new QTemporaryDir;
        // A run ends with exit(): the folder goes then, before the station's (registered earlier).
        std::atexit([] {
            delete g_outside;
            g_outside = nullptr;
        });
    }
    DialogSeam::reset();
    for (const QString &rel : {QStringLiteral("2026-12"), QStringLiteral("2026-11"), QStringLiteral("set_info"),
                               QStringLiteral("rpt_template")})
        QDir(fuzz::station() + rel).removeRecursively();
    QFile::remove(examsave::journalPath());
    QDir(g_outside->path()).removeRecursively();
    QDir().mkpath(g_outside->path());
    resetDatabase();
    for (const QString &folder : {QStringLiteral("2026-12/1/"), QStringLiteral("2026-12/2/"), QStringLiteral("2026-11/0003/")}) {
        fuzz::put(folder + QStringLiteral("a_report.ini"), "[field]\r\nCount=0\r\n");
        fuzz::put(folder + QStringLiteral("a_report.ini.saving"), "[field]\r\nCount=1\r\n");
        fuzz::put(folder + QStringLiteral("adiagnose0.rtf"), "old");
        fuzz::put(folder + QStringLiteral("adiagnose0.rtf.saving"), "new");
        fuzz::put(folder + QStringLiteral("image/1.bmp"), "still");
        putOutside(folder + QStringLiteral("a_report.ini"), "outside");
        putOutside(folder + QStringLiteral("a_report.ini.saving"), "outside staged");
    }
    fuzz::put(QStringLiteral("set_info/set.ini"), "[标识号]\r\n当前=4\r\n");
    fuzz::put(QStringLiteral("set_info/bg_info/flt_dizeng.ini"), "[递增字段]\r\n门诊号=7\r\n");
    fuzz::put(QStringLiteral("rpt_template/a.ini"), "[field]\r\nCount=0\r\n");
    fuzz::put(QStringLiteral("rpt_template/a.ini.saving"), "template staged");
    putOutside(QStringLiteral("set.ini"), "[标识号]\r\n当前=1\r\n");
    putOutside(QStringLiteral("x.ini.saving"), "outside staged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    makeStation();
    QString station = fuzz::station();
    station.chop(1);
    QByteArray journal = fuzz::bytes(data, size);
    journal.replace("@S", station.toUtf8());
    journal.replace("@O", g_outside->path().toUtf8());
    fuzz::put(QStringLiteral("saving.jnl"), journal);

    const Tree inside = tree(fuzz::station());
    const Tree outside = tree(g_outside->path() + QLatin1Char('/'));
    const auto rowsBefore = rows();

    const examsave::Recovery r = examsave::finishInterrupted();

    fuzz::check(tree(g_outside->path() + QLatin1Char('/')) == outside, "a journal changed a file outside the station");
    const Tree after = tree(fuzz::station());
    Tree all = inside;
    all.insert(after.begin(), after.end());
    for (const auto &[path, content] : all) {
        const auto was = inside.find(path), is = after.find(path);
        const bool same = was != inside.end() && is != after.end() && was->second == is->second;
        const QString p = QString::fromStdString(path);
        if (!same)
            fuzz::check(mayChange(p, r.number), "a journal changed a file that is not its examination's",
                        p + QStringLiteral(" (journal of ") + r.number + QLatin1Char(')'));
    }
    fuzz::check(otherRows(rows(), r.number) == otherRows(rowsBefore, r.number), "a journal changed another examination's row", r.number);
    // A journal finished or dropped is gone; one that could not be finished stays.
    fuzz::check(QFile::exists(examsave::journalPath()) == !r.ok, "the journal outlives its finishing", r.number);
    return 0;
}
