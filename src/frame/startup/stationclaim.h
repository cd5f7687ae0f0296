#pragma once
// One program per station folder, settled before anything is written into the folder (the
// log, a staged restore, the settings, the database).
#include <QString>

namespace startup {

// True: this program holds the folder for the rest of its run (platform/stationlock), and a
// later start on the folder brings this station's window forward. False: another program runs
// on the folder (it was asked to come forward), or the folder cannot be locked; the operator
// has been told, nothing was written, and the program must end.
bool claimStationFolder(const QString &folder);

} // namespace startup
