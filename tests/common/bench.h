#pragma once
// Helpers of the benchmarks (tests/**/bench_*.cpp). A benchmark runs only under
// scripts/bench.sh (ES_BENCH=1); in any other run it skips, so a loaded machine never fails a
// build on a timing. Each figure is printed as one line
//   RESULT <name>: <measured> against <baseline> ... target <target>: OK | OVER
// which bench.sh collects.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline bool enabled() { return qEnvironmentVariableIntValue("ES_BENCH") == 1; }

#define ES_BENCH_ONLY()                                                        \
    do {                                                                       \
        if (!bench::enabled())                                                 \
            QSKIP("a benchmark: run it with scripts/bench.sh");                \
    } while (0)

// The median of runs timings of fn, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &fn)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A line of /proc/self/status in kilobytes (VmRSS, VmHWM).
inline qint64 statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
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

inline void result(const QString &name, const QString &measured, const QString &against, const QString &target,
                   bool ok)
{
    std::printf("RESULT %s: %s against %s, target %s: %s\n", qPrintable(name), qPrintable(measured),
                qPrintable(against), qPrintable(target), ok ? "OK" : "OVER");
    std::fflush(stdout);
}

} // namespace bench
