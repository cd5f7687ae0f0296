/*
 * Once start() installs the handler, every Qt message is written to one file per station day under
 * the station folder and is then passed on to the handler that was installed before. All threads
 * share one State, guarded by its mutex. The handler reopens the file when the station day
 * changes. start() first removes day files older than keepDays, then opens today's file. stop()
 * clears the folder, so messages after it are only forwarded.
 */
#include "platform/log.h"

#include "platform/clock.h"
#include "platform/savefile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcPlatform, "station.platform")
Q_LOGGING_CATEGORY(lcDb, "station.db")
Q_LOGGING_CATEGORY(lcFiles, "station.files")
Q_LOGGING_CATEGORY(lcVideo, "station.video")
Q_LOGGING_CATEGORY(lcDialogs, "station.dialogs")
Q_LOGGING_CATEGORY(lcPrinting, "station.printing")
Q_LOGGING_CATEGORY(lcCases, "station.cases")
Q_LOGGING_CATEGORY(lcFrame, "station.frame")

namespace stationlog {

namespace {

struct State {
    QMutex lock;   // GStreamer, scan and encoder threads log too
    QString folder;
    QFile file;
    QDate day;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

State &state()
{
    // A function-local static is built on first use, and its construction is thread-safe, so the
    // first message from any thread finds the state ready.
    static State s;
    return s;
}

const char *levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// The name of a day's file: station-2020-01-01.log.
QString dayFileName(const QDate &day)
{
    return QStringLiteral("station-") + day.toString(Qt::ISODate) + QStringLiteral(".log");
}

// The file of today, opened anew when the day changes while the station runs.
void openFor(State &s, const QDate &day)
{
    // For example, a message at 00:00:01 of a new day finds the day changed, closes yesterday's
    // file and opens the new day's name.
    if (s.file.isOpen() && s.day == day)
        return;
    s.file.close();
    s.day = day;
    s.file.setFileName(s.folder + dayFileName(day));
    s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    State &s = state();
    {
        QMutexLocker guard(&s.lock);
        // An empty folder, before start() or after stop(), means nothing is written here; the
        // message still reaches the previous handler.
        if (!s.folder.isEmpty()) {
            const QDateTime now = stationNow();
            openFor(s, now.date());
            if (s.file.isOpen()) {
                const QString line = QStringLiteral("%1 %2 %3: %4\n")
                                         .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                              QLatin1String(levelName(type)),
                                              QLatin1String(context.category ? context.category : "default"), text);
                s.file.write(line.toUtf8());
                // Each line is flushed at once, so it is in the file even if the process ends soon
                // after.
                s.file.flush();
            }
        }
    }
    // The message is forwarded after the lock is released.
    if (s.previous)
        s.previous(type, context, text);
}

} // namespace

bool start(const QString &stationFolder, int keepDays)
{
    State &s = state();
    QString folder = stationFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += QStringLiteral("log/");
    if (!QDir().mkpath(folder))
        return false;
    // Old days go: the log must not grow with the years a station runs. Only a name this log
    // writes, whole: a file another program or the operator named like one stays.
    const QDate oldest = stationToday().addDays(-keepDays);
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("station-*.log")}, QDir::Files)) {
        // "station-" is 8 characters and the date is 10, so "station-2020-01-01.log" yields
        // "2020-01-01". "station-2020-01-01-old.log" parses to the same day but fails the name
        // comparison, so it is kept.
        const QDate day = QDate::fromString(name.mid(8, 10), Qt::ISODate);
        if (day.isValid() && day < oldest && name == dayFileName(day))
            QFile::remove(childPath(folder, name));
    }
    QMutexLocker guard(&s.lock);
    s.file.close();
    s.folder = folder;
    openFor(s, stationToday());
    if (!s.installed) {
        // The handler is installed only once, so calling start() again cannot make the handler its
        // own previous handler.
        s.previous = qInstallMessageHandler(handler);
        s.installed = true;
    }
    return s.file.isOpen();
}

void stop()
{
    State &s = state();
    QMutexLocker guard(&s.lock);
    s.file.close();
    s.folder.clear();
}

QString currentFile()
{
    State &s = state();
    QMutexLocker guard(&s.lock);
    return s.file.isOpen() ? s.file.fileName() : QString();
}

} // namespace stationlog
