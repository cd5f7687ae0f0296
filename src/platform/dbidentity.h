#pragma once
// Whether the database file the station has open is still the one at its path.

// True when kv.mdb was removed, or another file renamed over it, since the station opened it:
// the open connection still holds the old file, which SQLite then refuses to write ("attempt
// to write a readonly database"), and nothing the station writes could reach the new one.
// Only a new start opens the file now at the path. False while no database is open.
bool db_file_replaced();
