#pragma once
// Helpers of the benchmarks (tests/**/bench_*.cpp). A benchmark runs only under
// scripts/bench.sh (ES_BENCH=1); in any other run it skips, so a loaded machine never fails a
// build on a timing. The program and its baseline are timed in turn (A B A B …), so a change
// of the machine's load falls on both sides of a pair; a figure is the ratio within pairs.
// Each figure is printed as one line
//   RESULT <name>: <measured> against <baseline> ..., target <target>: OK | OVER
// which bench.sh collects.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/ini.h"

namespace bench {

inline bool enabled() { return qEnvironmentVariableIntValue("ES_BENCH") == 1; }

#define ES_BENCH_ONLY()                                                        \
    do {                                                                       \
        if (!bench::enabled())                                                 \
            QSKIP("a benchmark: run it with scripts/bench.sh");                \
    } while (0)

// Pairs timed when a benchmark does not say otherwise.
constexpr int kPairs = 15;

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds fn takes.
inline double elapsedMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.nsecsElapsed() / 1e6;
}

// The milliseconds of each side, round by round: every round runs each side once, in order.
// A side returns its own time (elapsedMs, or a time the side measured itself); warmup rounds
// are run first and dropped. A side that returns a negative time ends the run (a failure the
// side has reported); the rounds taken so far are kept.
inline std::vector<std::vector<double>> rounds(int count, const std::vector<std::function<double()>> &sides,
                                               int warmup = 1)
{
    std::vector<std::vector<double>> ms(sides.size());
    for (int r = -warmup; r < count; ++r) {
        std::vector<double> round;
        for (const auto &side : sides) {
            const double t = side();
            if (t < 0)
                return ms;
            round.push_back(t);
        }
        if (r >= 0)
            for (size_t i = 0; i < sides.size(); ++i)
                ms[i].push_back(round[i]);
    }
    return ms;
}

// Two sides timed in the same rounds: a the program, b its baseline.
struct Pairs {
    std::vector<double> a, b;

    size_t size() const { return std::min(a.size(), b.size()); }
    double medianA() const { return median(a); }
    double medianB() const { return median(b); }
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < size(); ++i)
            r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
        return r;
    }
    double ratioMin() const
    {
        const std::vector<double> r = ratios();
        return r.empty() ? 0 : *std::min_element(r.begin(), r.end());
    }
    double ratioMedian() const { return median(ratios()); }
};

inline Pairs alternate(int pairs, const std::function<double()> &program, const std::function<double()> &baseline,
                       int warmup = 1)
{
    std::vector<std::vector<double>> ms = rounds(pairs, {program, baseline}, warmup);
    return {ms[0], ms[1]};
}

// A line of /proc/<pid>/status in kilobytes (VmRSS, VmHWM); pid 0 is this process.
inline qint64 statusKb(const char *key, qint64 pid = 0)
{
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
inline qint64 rssKb() { return statusKb("VmRSS"); }
inline qint64 peakRssKb() { return statusKb("VmHWM"); }

// Sets the counter of the station whose settings are setIni after the highest number of db, as
// a station with that archive stands each morning: with the shipped "1" its start would repair
// the counter first, which such a station does not do every day.
inline bool counterAfterArchive(const QString &db, const QString &setIni)
{
    const QString connection = QStringLiteral("bench_archive_top");
    qint64 top = -1;
    {
        QSqlDatabase archive = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        archive.setDatabaseName(db);
        QSqlQuery q(archive);
        if (archive.open() && q.exec(QStringLiteral("select max(标识号) from zhu")) && q.next())
            top = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(connection);
    return top >= 0 && ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QString::number(top + 1), setIni);
}

// Copies the latest rows examinations of archive into the station database db, saved today
// (the time of day kept): an "empty" station whose lists fill their grids as an archive's do,
// so that a list shown or refreshed there paints the same rows' worth as on the archive. False
// when a copy failed or fewer rows came.
inline bool seedLatestRows(const QString &archive, const QString &db, int rows)
{
    const QString connection = QStringLiteral("bench_seed");
    bool ok = false;
    {
        QSqlDatabase station = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        station.setDatabaseName(db);
        QSqlQuery q(station);
        QStringList columns;
        ok = station.open() && q.prepare(QStringLiteral("ATTACH DATABASE ? AS es_archive"));
        q.addBindValue(archive);
        ok = ok && q.exec()
             && q.exec(QStringLiteral("SELECT m.name FROM pragma_table_info('zhu') AS m "
                                      "JOIN pragma_table_info('zhu', 'es_archive') AS a ON a.name = m.name"));
        while (ok && q.next())
            columns << QLatin1Char('"') + q.value(0).toString() + QLatin1Char('"');
        QStringList picked = columns;
        picked.replaceInStrings(QStringLiteral("\"报告日期\""), QStringLiteral("date('now', 'localtime') || substr(\"报告日期\", 11)"));
        ok = ok && !columns.isEmpty()
             && q.exec(QStringLiteral("INSERT INTO main.zhu (%1) SELECT %2 FROM (SELECT * FROM es_archive.zhu ORDER BY rowid DESC LIMIT %3) "
                                      "ORDER BY rowid").arg(columns.join(u','), picked.join(u',')).arg(rows))
             && q.numRowsAffected() == rows;
        q.exec(QStringLiteral("DETACH DATABASE es_archive"));
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// The large archives of ES_BENCH_DBS ("name=path,…", made by scripts/make-bench-db.py): a name
// is the examinations' count, with "-oneday" or "-lastyear" after it for a skewed shape (90 % of
// the examinations today; all within the last 365 days).
struct Archive {
    QString name, path, shape;
    int rows = 0;
};
inline std::vector<Archive> archives()
{
    std::vector<Archive> all;
    for (const QString &item : qEnvironmentVariable("ES_BENCH_DBS").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList p = item.split(QLatin1Char('='));
        if (p.size() != 2)
            continue;
        const QStringList name = p[0].split(QLatin1Char('-'));
        all.push_back({p[0], p[1], name.value(1, QStringLiteral("uniform")), name[0].toInt()});
    }
    return all;
}

inline void result(const QString &name, const QString &measured, const QString &against, const QString &target,
                   bool ok)
{
    std::printf("RESULT %s: %s against %s, target %s: %s\n", qPrintable(name), qPrintable(measured),
                qPrintable(against), qPrintable(target), ok ? "OK" : "OVER");
    std::fflush(stdout);
}

// The line of a ratio figure: both medians, min and median of the ratio within pairs, and the
// target, which applies to the median ratio.
inline bool ratioResult(const QString &name, const Pairs &p, const QString &program, const QString &baseline,
                        double target)
{
    // A target of 0: a figure printed for comparison only.
    const bool ok = p.size() > 0 && (target <= 0 || p.ratioMedian() <= target);
    const QString verdict = target <= 0 ? QStringLiteral("no target (for comparison)")
                                        : QStringLiteral("target median ratio <= %1x: %2")
                                              .arg(target, 0, 'f', 1)
                                              .arg(ok ? QStringLiteral("OK") : QStringLiteral("OVER"));
    std::printf("RESULT %s: ratio %.2fx (min %.2fx over %d pairs), %s %.2f ms against %s %.2f ms (medians), %s\n",
                qPrintable(name), p.ratioMedian(), p.ratioMin(), int(p.size()), qPrintable(program), p.medianA(),
                qPrintable(baseline), p.medianB(), qPrintable(verdict));
    std::fflush(stdout);
    return ok;
}

} // namespace bench
