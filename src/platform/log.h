#pragma once
// The station's log: one logging category per subsystem and a daily file in the station
// folder (log/station-<date>.log) that keeps the last days. Failed writes, queries and device
// errors go there, so a failure the operator was told about can be traced afterwards.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcDb)
Q_DECLARE_LOGGING_CATEGORY(lcFiles)
Q_DECLARE_LOGGING_CATEGORY(lcVideo)
Q_DECLARE_LOGGING_CATEGORY(lcDialogs)
Q_DECLARE_LOGGING_CATEGORY(lcPrinting)
Q_DECLARE_LOGGING_CATEGORY(lcCases)
Q_DECLARE_LOGGING_CATEGORY(lcFrame)

namespace stationlog {

// Starts writing the log into <folder>/log/ (made when missing) and removes the files older
// than keepDays. Messages before this go to standard error only. Returns false when the
// folder cannot be written: the station runs on, logging to standard error.
bool start(const QString &stationFolder, int keepDays = 30);
// Stops writing the file (the test fixture and the end of the program).
void stop();
// The file written now; empty when none.
QString currentFile();

} // namespace stationlog
