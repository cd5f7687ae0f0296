/*
 * Holds the run's one StationWindows; resetting assigns a default-constructed one.
 */
#include "widgets/stationwindows.h"

#include <QLabel>
#include <QLineEdit>

StationWindows &stationWindows()
{
    static StationWindows s;
    return s;
}

void resetStationWindows()
{
    stationWindows() = StationWindows();
}
