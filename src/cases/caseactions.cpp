#include "cases/caseactions.h"

#include "model/casequery.h"
#include "platform/jetsql.h"
#include "platform/log.h"
#include "printing/reportprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace caseactions {

namespace {
void tell(QString *error, const QString &text)
{
    if (error)
        *error = text;
    qCWarning(lcCases) << text;
}

// The database's own reason for refusing a step of a deletion, read at once after it.
QString deletionRefused(const QSqlDatabase &db)
{
    return QStringLiteral("数据库拒绝了删除（%1）").arg(db_refusal_text(db));
}

bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        // An infinite or undefined number is no number a cell holds: it goes out as its text.
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

// The longest file name part a snapshot value keeps, in bytes: the name, its date and its
// counter stay below the 255 bytes a file name may have.
constexpr int kValueBytes = 150;
// The most characters a worksheet cell holds.
constexpr int kCellChars = 32767;
} // namespace

// ---- Deletion --------------------------------------------------------------------------------------

DeleteRefusal deletionRefusal(const QString &rowId, const DeleteGuard &g)
{
    if (!g.rightDelete)
        return DeleteRefusal::NoRight;
    const QString id = cases::canonicalExamId(rowId);
    if (!id.isEmpty() && !g.openExamId.trimmed().isEmpty() && id == cases::canonicalExamId(g.openExamId)
        && g.openedShown)
        return DeleteRefusal::OpenedInEdit;
    if (!id.isEmpty() && id == cases::canonicalExamId(g.curExamId) && !g.openedShown)
        return DeleteRefusal::CurrentInEntry;
    return DeleteRefusal::None;
}

QString refusalMessage(DeleteRefusal refusal)
{
    switch (refusal) {
    case DeleteRefusal::OpenedInEdit: return QStringLiteral("不能删除,因为该条记录的报告正在修改中...");
    case DeleteRefusal::CurrentInEntry: return QStringLiteral("不能删除当前正在输入的报告!");
    default: return QString();
    }
}

QString snapshotName(const QDate &today, const QVector<FieldInfo> &fields, const QVector<QVariant> &values,
                     const QString &saveDir)
{
    QString column, value;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].kind == FieldKind::Date)
            continue;
        column = fields[i].name;
        value = i < values.size() && !values[i].isNull() ? values[i].toString() : QString();
        break;
    }
    column = reportprint::safeFileName(column);
    value = reportprint::safeFileName(value);
    while (QFile::encodeName(value).size() > kValueBytes)
        value.chop(value.size() > 1 && value.at(value.size() - 1).isLowSurrogate() ? 2 : 1);
    QString name = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("删除“") + column
        + QStringLiteral("”为 ") + value + QStringLiteral(" 的记录");
    // Each counter is appended to the name as it then stands: …的记录2, …的记录23.
    for (int n = 2; QFileInfo::exists(QDir(saveDir).filePath(name + QStringLiteral(".mdb"))); ++n)
        name += QString::number(n);
    return name + QStringLiteral(".mdb");
}

bool deleteRow(const QSqlDatabase &db, const QString &table, const QVector<FieldInfo> &fields,
               const QVector<QVariant> &values, QString *error)
{
    if (fields.isEmpty() || fields.size() != values.size()) {
        tell(error, QStringLiteral("没有选中要删除的病历"));
        return false;
    }
    // The row is reached by its number, through the name no column hides: a column named rowid
    // would make the statement reach every row holding its value.
    const QString id = db_row_id_name(table, db);
    if (id.isEmpty()) {
        tell(error, db_no_row_id_text(table));
        return false;
    }
    QStringList same;
    for (const FieldInfo &f : fields)
        same << jetsql::quoteIdent(f.name) + QStringLiteral(" IS ?");
    QSqlQuery step(db);
    if (!step.exec(QStringLiteral("SAVEPOINT es_delete_row"))) {
        tell(error, deletionRefused(db));
        return false;
    }
    QString why;
    {
        QSqlQuery q(db);
        // One row, the first that holds every value: two rows alike are two examinations. The
        // database may refuse the statement before it runs (a trigger of another program naming
        // what is not there): its reason is the one said.
        if (!q.prepare(QStringLiteral("DELETE FROM %1 WHERE %3 = (SELECT %3 FROM %1 WHERE %2 LIMIT 1)")
                           .arg(jetsql::quoteIdent(table), same.join(QStringLiteral(" AND ")), id))) {
            why = deletionRefused(db);
        } else {
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec())
                why = deletionRefused(db);
            else if (q.numRowsAffected() == 0)
                why = QStringLiteral("它已经不在表 %1 中了（可能已被另一个程序删除或改动）").arg(table);
            else if (q.numRowsAffected() != 1)
                why = QStringLiteral("删除会去掉表 %1 中的 %2 行而不是一行，已撤回").arg(table).arg(q.numRowsAffected());
        }
    }
    if (why.isEmpty() && step.exec(QStringLiteral("RELEASE es_delete_row")))
        return true;
    if (why.isEmpty())
        why = deletionRefused(db);
    step.exec(QStringLiteral("ROLLBACK TO es_delete_row"));
    step.exec(QStringLiteral("RELEASE es_delete_row"));
    tell(error, why);
    return false;
}

// ---- Export table -----------------------------------------------------------------------------------

bool makeExportTable(const QSqlDatabase &db, const QString &jetSelect, QString *error)
{
    const QVector<FieldInfo> columns = db_table_columns(QStringLiteral("zhu"), db);
    if (columns.isEmpty()) {
        tell(error, QStringLiteral("table zhu has no columns"));
        return false;
    }
    QStringList defs;
    for (const FieldInfo &c : columns)
        defs << (c.declaredType.isEmpty() ? jetsql::quoteIdent(c.name) : jetsql::quoteIdent(c.name) + QLatin1Char(' ') + c.declaredType);
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        tell(error, conn.lastError().text());
        return false;
    }
    QSqlQuery q(conn);
    const bool ok = q.exec(QStringLiteral("DROP TABLE IF EXISTS beifen"))
        && q.exec(QStringLiteral("CREATE TABLE beifen (%1)").arg(defs.join(QStringLiteral(", "))))
        && q.exec(QStringLiteral("INSERT INTO beifen SELECT * FROM (%1)").arg(jetToSqlite(jetSelect)));
    if (!ok) {
        tell(error, q.lastError().text());
        q.finish();
        conn.rollback();
        return false;
    }
    q.finish();
    if (!conn.commit()) {
        tell(error, conn.lastError().text());
        conn.rollback();
        return false;
    }
    return true;
}

// ---- Excel ---------------------------------------------------------------------------------------------

namespace {

// Kinds from the declared types of the query's columns (a text column holding digits stays text).
QVector<FieldKind> columnKinds(const QSqlRecord &rec, const QSqlDatabase &db)
{
    QVector<FieldKind> kinds(rec.count(), FieldKind::Text);
    const QVector<FieldInfo> zhu = db_table_columns(QStringLiteral("zhu"), db);
    for (int i = 0; i < rec.count(); ++i)
        for (const FieldInfo &f : zhu)
            if (f.name.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0)
                kinds[i] = f.kind;
    return kinds;
}

struct DateFormats {
    lxw_format *dateTime = nullptr;
    lxw_format *dateOnly = nullptr;   // a date at midnight
};

// The first day a workbook shows as a date (serial 1): an earlier one, the database's zero
// date 1899-12-30 among them, would be a serial Excel cannot show.
const QDate kFirstExcelDay(1900, 1, 1);

// One value into its cell: a date column's date as a date, a number as a number, anything
// else (a date before kFirstExcelDay too) as text (cut to what a cell holds).
lxw_error writeCell(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v, FieldKind kind,
                    const DateFormats &dates)
{
    if (kind == FieldKind::Date) {
        const QDateTime dt = jetParseDate(v.toString());
        if (dt.isValid() && dt.date() >= kFirstExcelDay) {
            lxw_datetime d = {dt.date().year(), dt.date().month(), dt.date().day(),
                              dt.time().hour(), dt.time().minute(), double(dt.time().second())};
            return worksheet_write_datetime(sheet, row, col, &d,
                                            dt.time() == QTime(0, 0) ? dates.dateOnly : dates.dateTime);
        }
    }
    if (isNumber(v))
        return worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
    return worksheet_write_string(sheet, row, col, v.toString().left(kCellChars).toUtf8().constData(), nullptr);
}

// The column names, then the query's rows from the one it stands on; false when a cell cannot
// be written or the rows do not fit the sheet.
bool writeRows(QSqlQuery &q, lxw_worksheet *sheet, const QVector<FieldKind> &kinds, const DateFormats &dates,
               QString *error)
{
    const QSqlRecord rec = q.record();
    bool ok = true;
    for (int c = 0; ok && c < rec.count(); ++c)
        ok = worksheet_write_string(sheet, 0, lxw_col_t(c), rec.fieldName(c).toUtf8().constData(), nullptr)
            == LXW_NO_ERROR;
    lxw_row_t row = 1;
    do {
        if (row >= LXW_ROW_MAX) {
            tell(error, QStringLiteral("more rows than a worksheet holds"));
            return false;
        }
        for (int c = 0; ok && c < rec.count(); ++c) {
            const QVariant v = q.value(c);
            if (!v.isNull())
                ok = writeCell(sheet, row, lxw_col_t(c), v, kinds[c], dates) == LXW_NO_ERROR;
        }
        ++row;
    } while (ok && q.next());
    return ok;
}

} // namespace

ExcelResult writeExcel(const QString &path, const QSqlDatabase &db, const QString &jetSelect, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(jetToSqlite(jetSelect))) {
        tell(error, q.lastError().text());
        return ExcelResult::Failed;
    }
    if (!q.next())
        return ExcelResult::Empty;

    const QString aside = path + QStringLiteral(".part");
    QFile::remove(aside);
    const QByteArray asideName = QFile::encodeName(aside);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    options.tmpdir = const_cast<char *>(tmpDir.constData());
    lxw_workbook *book = workbook_new_opt(asideName.constData(), &options);
    if (!book) {
        tell(error, QStringLiteral("the workbook cannot be made"));
        return ExcelResult::Failed;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    DateFormats dates;
    dates.dateTime = workbook_add_format(book);
    format_set_num_format(dates.dateTime, "yyyy-mm-dd hh:mm:ss");
    dates.dateOnly = workbook_add_format(book);
    format_set_num_format(dates.dateOnly, "yyyy-mm-dd");

    const bool ok = sheet && writeRows(q, sheet, columnKinds(q.record(), db), dates, error);

    const lxw_error closed = workbook_close(book);
    if (!ok || closed != LXW_NO_ERROR) {
        if (ok)
            tell(error, QString::fromUtf8(lxw_strerror(closed)));
        QFile::remove(aside);
        return ExcelResult::Failed;
    }
    // Renamed over an existing file in one step: the old workbook stays whole until then.
    if (std::rename(asideName.constData(), QFile::encodeName(path).constData()) != 0) {
        tell(error, QStringLiteral("cannot rename %1 to %2").arg(aside, path));
        QFile::remove(aside);
        return ExcelResult::Failed;
    }
    return ExcelResult::Written;
}

} // namespace caseactions
