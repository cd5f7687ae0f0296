#pragma once
// The parts of the station's start that need no window: edition code, station title, login
// switch and the swap of a database restore staged by the previous run.
#include <QString>

// The edition code used when ole32mfc.dll or its key is missing; it switches no feature.
QString defaultEditionCode();
// [视窗设置] name of <appDir>ole32mfc.dll, or the default code.
QString readEditionCode(const QString &appDir);
// The title the splash and the tab bar show for an edition code.
QString stationTitleFor(const QString &editionCode);

// Reads [b_login] value of set.ini: true when the station asks for a login ("-1" or missing).
// With login off the caller grants every right (grantAllRights).
bool loginWanted();
void grantAllRights();

enum class StagedRestore { NothingStaged, Restored, Failed };
// When <appDir>kv_back.mdb exists: the database is kept as kv_2save.mdb and kv_back.mdb takes
// its place. Each copy is written aside and renamed, and kv_back.mdb is renamed into place,
// so kv.mdb is always either the old or the new database and a restore is swapped in once;
// on a failure the old database stays and *error says what failed. Copies a kill cut short
// here before are removed first.
StagedRestore swapStagedRestore(const QString &appDir, QString *error = nullptr);
