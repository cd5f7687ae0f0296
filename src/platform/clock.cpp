#include "platform/clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex &clockLock()
{
    static QMutex m;
    return m;
}
std::function<QDateTime()> &injected()
{
    static std::function<QDateTime()> f;
    return f;
}
} // namespace

// The log handler asks from any thread, so the function is read under a lock.
QDateTime stationNow()
{
    std::function<QDateTime()> f;
    {
        QMutexLocker guard(&clockLock());
        f = injected();
    }
    return f ? f() : QDateTime::currentDateTime();
}

QDate stationToday()
{
    return stationNow().date();
}

void setClockForTesting(std::function<QDateTime()> now)
{
    QMutexLocker guard(&clockLock());
    injected() = std::move(now);
}
