#pragma once
// The case browser's actions on stored examinations, free of widgets: the guards and the
// snapshot name of a deletion, the deletion of one row, the export table beifen read by the
// export program, and the Excel workbook of a query.
#include "platform/db.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>

namespace caseactions {

// ---- Deletion ------------------------------------------------------------------------------------

// What decides whether a row may be deleted.
struct DeleteGuard {
    bool rightDelete = true;     // g_right_delete
    QString openExamId;          // the opened document's number ("" when none is open)
    QString curExamId;           // the current document's number
    bool openedShown = false;    // the opened report is the one in front
};
enum class DeleteRefusal { None, NoRight, OpenedInEdit, CurrentInEntry };
// The refusal for the row numbered rowId (numbers compared as numbers).
DeleteRefusal deletionRefusal(const QString &rowId, const DeleteGuard &guard);
// The message of a refusal ("" for None and NoRight, whose message is show_no_right's).
QString refusalMessage(DeleteRefusal refusal);

// "<date>删除“<column>”为 <value> 的记录<counter>.mdb" in saveDir: column is the first of the
// row that is not a date, its value made safe for a file name (and cut short when the name
// would be too long); the counter (2, 23, 234 …) is appended while a file of the name exists.
QString snapshotName(const QDate &today, const QVector<FieldInfo> &fields, const QVector<QVariant> &values,
                     const QString &saveDir);

// Deletes one row of table whose every column holds values (in the order of fields). False
// (error told) when no such row is there or the database refused.
bool deleteRow(const QSqlDatabase &db, const QString &table, const QVector<FieldInfo> &fields,
               const QVector<QVariant> &values, QString *error = nullptr);

// ---- Export -------------------------------------------------------------------------------------

// The export table beifen made anew from a query over zhu: dropped, created with zhu's
// columns and declared types, filled with the query's rows, all in one transaction. False
// (error told, the table as it was) when the query or the table could not be made.
bool makeExportTable(const QSqlDatabase &db, const QString &jetSelect, QString *error = nullptr);

enum class ExcelResult { Written, Empty, Failed };
// The rows of a query as an .xlsx workbook at path (written aside, renamed into place): row 1
// the column names, then one row per record in the query's order; numbers as numbers, dates
// as date cells (one before 1900-01-01, which Excel cannot show, as its text), Null as an
// empty cell. Empty (nothing written) when the query has no row.
ExcelResult writeExcel(const QString &path, const QSqlDatabase &db, const QString &jetSelect,
                       QString *error = nullptr);

} // namespace caseactions
