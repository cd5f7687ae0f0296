#pragma once
// The station's clock. Where a date decides what happens (the month folder of a new
// examination, the date a print is recorded with, the name of the daily copy, the log's day)
// the code asks here, so tests can set the clock to the turn of a month or back in time.
#include <QDate>
#include <QDateTime>
#include <functional>

QDateTime stationNow();
QDate stationToday();

// Tests replace the wall clock; an empty function gives it back.
void setClockForTesting(std::function<QDateTime()> now);
