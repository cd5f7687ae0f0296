#pragma once
// The one copy through which every whole copy of the station database is made (daily copy,
// deletion snapshot, the two copies of a restore): SQLite's backup API, a consistent copy
// also of the database in use, written aside and renamed into place, with a progress dialog
// for a large file.
#include <QString>

class QWidget;

// Copies the database file from to the file to. Lets pending events run first. A failure or
// a cancel shows "系统自动备份没有完成！" (title "注意：") with what went wrong, and returns
// false; to is then left as it was.
bool copy_file_shell(const QString &from, const QString &to, QWidget *owner = nullptr);

// Shows the progress of a long change db_open makes to the database (platform/db.h
// db_set_progress_shower) in a progress window, from half a second on. Called with the
// platform's notices (showPlatformNotices).
void db_show_progress();
