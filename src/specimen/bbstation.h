#pragma once
// The specimen station as this station reads it, free of widgets: its folder and database,
// the check of a typed folder, the folders of one of its records, and the import of a
// record's stills. Nothing here ever writes into the station's folder or database.
#include <QDate>
#include <QString>
#include <QStringList>

namespace specimen {

// The station folder of the setting [bb_netpath] value: the text as typed followed by "/".
QString stationFolder(const QString &setting);
// <folder>kv.mdb
QString stationDatabase(const QString &folder);

enum class DbCheck { Ok, Missing, NotSqlite };
// Whether a file is there and is an SQLite database (read from its header, without opening
// it as a database).
DbCheck checkDatabase(const QString &path);
// The operator's message for a database that is no SQLite file.
QString notSqliteMessage(const QString &path);

// The image folder of a record: <folder><year>-<month>/<标识号>/image/ by its 报告日期 (month
// without a leading zero), also found under an earlier month or a zero-padded number.
// Empty when the date or the number is missing.
QString recordImageDir(const QString &stationFolder, const QDate &saved, const QString &examId);

// The stills a record offers for import: "*.bmp" and "*jpg" names of the folder (deleted
// ".del" stills left out) in the order of their names (10.bmp before 2.bmp).
QStringList importSources(const QString &imageDir);

struct ImportResult {
    QStringList copied;   // names given in the target, in the order of the sources
    int failed = 0;       // sources that could not be copied
    QString refused;      // the target folder no longer lies in the station folder: what is said
};
// Copies every source still byte for byte into targetDir under the next free import number of
// that folder (stills, deleted stills and JPEG names counted; a taken number is skipped). The
// sources are never renamed or written.
ImportResult importStills(const QString &imageDir, const QString &targetDir);
// "有 N 张标本图像未能导入！" for a partly failed import.
QString failedImportMessage(int failed);

} // namespace specimen
