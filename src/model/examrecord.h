#pragma once
// The examination record: one row of zhu per examination number. Turns the texts of a
// patient panel and the report's bodies into column values and writes the row, either as
// the current examination (replacing any row with its number) or as an opened one (in place).
// No widgets here: the panels hand over (caption, text) pairs, the report its bodies.
#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace records {

// A caption or body name with its text: a panel field (caption = column name) or a rich
// text body (name = the column it fills, text = its plain text).
struct NamedText {
    QString name;
    QString text;
};

// What one source gives a column: nothing, Null (value invalid) or a value.
struct ColumnWrite {
    bool write = false;
    QVariant value;
};

// Longest text a body gives its column.
constexpr int kBodyTextLimit = 2000;

// The whole number of an integer column's text: its leading number rounded half to even;
// nothing when it lies outside the signed 32-bit range.
std::optional<qint32> integerValue(const QString &text);
// The size limit of a text column from its declared type ("VARCHAR(50)" gives 50); 0 = none.
int textColumnSize(const QString &declaredType);
// A panel text converted for its column.
ColumnWrite panelValue(const FieldInfo &column, const QString &text);
// Every column of the row with the value its last source gives it: the first panel field of
// that caption, then every body of that name in order (the later one winning). Columns no
// source writes are left out. A text longer than its column is left out too and named in
// *refused ("<column>（最多 <n> 个字）"), and so is a body's infinite or undefined number in a
// number column ("<column>（数值超出范围）").
QVector<std::pair<QString, ColumnWrite>> rowValues(const QVector<FieldInfo> &columns,
                                                   const QVector<NamedText> &panelFields,
                                                   const QVector<NamedText> &bodies,
                                                   QStringList *refused = nullptr);
// The columns of zhu in table order (empty when the table cannot be read).
QStringList zhuColumns();

// Texts of dates as the panels show them and the database stores them.
QString dbDateTimeText(const QDateTime &dt);      // YYYY-MM-DD HH:MM:SS

struct RecordInput {
    QString examId;                   // 标识号 (decimal text)
    QVector<NamedText> fields;        // the panel's fields, in field order
    QVector<NamedText> bodies;        // the shown report's bodies, in body order
    QString printed;                  // 打印
    QString captured;                 // 采集
    bool reportTimeIsPrintTime = false;
    QDateTime now;                    // the moment of the save
    // The first save of the examination: a row that already holds its number belongs to
    // another examination and is never replaced.
    bool firstSave = false;
    bool opened = false;              // the row of an opened (stored) examination
    // An earlier save wrote the row (an opened examination's, the current one's after its first
    // save): the save finds it there. One deleted since (in the case browser, by another
    // program) is not made again: the save says so (SaveOutcome::rowGone).
    bool rowStored = false;
};

struct SaveOutcome {
    bool ok = false;
    // Set when the failure was not already reported by db_query: the database's message.
    QString error;
    bool inserted = false;            // the current examination's row was written
    QStringList columns;              // the columns of zhu, in order (for the numbering advance)
    bool numberTaken = false;         // a first save found a row with its number
    QStringList refused;              // texts longer than their column and numbers beyond any, not written
    bool rowGone = false;             // the row an earlier save wrote is no longer in zhu: nothing written
};

// A date field whose text the row cannot take as its date. So that the report saved with it
// says what the row holds, the field takes the row's date before the save (kept, as a panel
// shows it; empty: no date), and the operator is told (notice, among the values not saved).
struct KeptDate {
    QString column;
    QString typed;
    QString kept;
    QString notice() const;
};
// The date fields of input that the save of input would store otherwise than they read: a text
// that is no date, and an empty one where the row keeps a date all the same (the update of a
// stored examination, the save's own 报告日期 and the print-time 报告时间). Each keeps the date
// the row holds after the save: the examination's stored row's (none before its first save),
// the time of the save for 报告日期 of the current examination, today for 报告时间 under the
// print-time rule. Empty when the row cannot be read (the save says why).
QVector<KeptDate> undatedFields(const RecordInput &input);

// Replaces the row of input.examId: the earlier row is deleted and the new one added in one
// transaction, so a failed write leaves the earlier row in place. With input.rowStored and no
// row of the number, nothing is written (rowGone).
SaveOutcome insertCurrentRecord(const RecordInput &input);
// Writes the panel and bodies into the stored row of input.examId; 标识号 and 报告日期 stay.
// Without such a row nothing is written (rowGone).
SaveOutcome updateOpenedRecord(const RecordInput &input);
// A stored examination that was just printed: 打印 becomes "是" in its row at once and, when
// the report time is the print time, 报告时间 the day of printing; nothing else changes.
// Without such a row nothing is written (rowGone).
SaveOutcome markRecordPrinted(const QString &examId, bool reportTimeIsPrintTime, const QDate &today);

} // namespace records
