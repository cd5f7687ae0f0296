#include "platform/dbidentity.h"

#include "platform/dbinternal.h"

#include <sqlite3.h>

bool db_file_replaced()
{
    sqlite3 *h = dbinternal::handleOf(g_db_connection());
    if (!h)
        return false;
    // SQLite compares the file it holds open with the one the path names now.
    int moved = 0;
    return sqlite3_file_control(h, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}
