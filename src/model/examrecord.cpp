#include "model/examrecord.h"

#include "model/examdocument.h"
#include "model/zhucolumns.h"
#include "platform/util.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace records {

namespace {

const QString kReportTime = QStringLiteral("报告时间");
const QString kPrinted = QStringLiteral("打印");
const QString kCaptured = QStringLiteral("采集");

std::optional<qint32> roundedInt32(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    // Default floating-point rounding: to nearest, a half to the even neighbour.
    const double r = std::nearbyint(v);
    if (r < double(std::numeric_limits<qint32>::min()) || r > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return qint32(r);
}

bool fitsColumn(const FieldInfo &column, const QString &text)
{
    const int size = textColumnSize(column.declaredType);
    return size <= 0 || text.size() <= size;
}

// A body's plain text goes into its column whatever the column's type, as long as the
// column can hold it; a text it cannot take leaves the column to the earlier source. An
// infinite or undefined number ("inf", "nan") is no value a number column holds: *notFinite.
ColumnWrite bodyValue(const FieldInfo &column, const QString &plain, bool *notFinite)
{
    const QString text = plain.left(kBodyTextLimit);
    switch (column.kind) {
    case FieldKind::Text:
        if (!fitsColumn(column, text))
            return {};
        return {true, text};
    case FieldKind::Date: {
        // The date as read, not its text: the writer takes it as the check read it.
        const QDateTime dt = readDateTime(text);
        if (!dt.isValid())
            return {};
        return {true, dt};
    }
    case FieldKind::Integer: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        *notFinite = ok && !std::isfinite(v);
        const auto n = ok ? roundedInt32(v) : std::nullopt;
        if (!n)
            return {};
        return {true, *n};
    }
    case FieldKind::Other: {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        *notFinite = ok && !std::isfinite(v);
        if (!ok || *notFinite)
            return {};
        return {true, v};
    }
    }
    return {};
}

// The examination number as a whole 32-bit number, or nothing.
std::optional<qint32> examNumber(const QString &examId)
{
    const QString digits = sqlNumber(examId.trimmed());
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(n);
}

// The panel's fields and the bodies; never 标识号 and 报告日期, which name the row and its save
// and are the save's own to write (a field or body of either name would move the row onto
// another examination's number).
// inPlace: the row is the stored one (an opened examination), and a text column whose value
// shows as the text given keeps it unwritten: a number held in a column SQLite does not read as
// text (another program's, a database not changed yet) would come back another number at each
// unedited save.
void writeRowValues(Recordset &rs, const RecordInput &input, QStringList *refused, bool inPlace = false)
{
    const auto values = rowValues(rs.fields(), input.fields, input.bodies, refused);
    for (const auto &[name, w] : values) {
        if (name == zhu::kExamId || name == zhu::kSaveDate)
            continue;
        const int col = rs.fieldIndex(name);
        const QVariant held = rs.value(col);
        if (inPlace && rs.field(col).kind == FieldKind::Text && w.value.isValid() && held.isValid()
            && held.toString() == w.value.toString())
            continue;
        rs.setValue(name, w.value);
    }
}

QStringList columnNames(const Recordset &rs)
{
    QStringList names;
    for (const FieldInfo &f : rs.fields())
        names << f.name;
    return names;
}

} // namespace

QString dbDateTimeText(const QDateTime &dt)
{
    return formatDbDateTime(dt);
}

std::optional<qint32> integerValue(const QString &text)
{
    return roundedInt32(vbVal(text));
}

int textColumnSize(const QString &declaredType)
{
    static const QRegularExpression re(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    const auto m = re.match(declaredType);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

ColumnWrite panelValue(const FieldInfo &column, const QString &text)
{
    switch (column.kind) {
    case FieldKind::Text:
        if (text.isEmpty())
            return {true, QVariant()};
        if (!fitsColumn(column, text))
            return {};
        return {true, text};
    case FieldKind::Date: {
        if (text.isEmpty())
            return {};
        // The date as read, not its text: the writer takes it as the check read it.
        const QDateTime dt = readDateTime(text);
        if (!dt.isValid())
            return {};
        return {true, dt};
    }
    case FieldKind::Integer: {
        const auto n = integerValue(text);
        if (!n)
            return {};
        return {true, *n};
    }
    case FieldKind::Other:
        return {};
    }
    return {};
}

QVector<std::pair<QString, ColumnWrite>> rowValues(const QVector<FieldInfo> &columns,
                                                   const QVector<NamedText> &panelFields,
                                                   const QVector<NamedText> &bodies,
                                                   QStringList *refused)
{
    QVector<std::pair<QString, ColumnWrite>> out;
    for (const FieldInfo &col : columns) {
        ColumnWrite w;
        bool tooLong = false, notFinite = false;
        for (const NamedText &f : panelFields) {
            if (f.name == col.name) {
                w = panelValue(col, f.text);
                tooLong = col.kind == FieldKind::Text && !w.write;
                break;
            }
        }
        for (const NamedText &b : bodies) {
            if (b.name != col.name)
                continue;
            bool infinite = false;
            const ColumnWrite bw = bodyValue(col, b.text, &infinite);
            if (bw.write) {
                w = bw;
                tooLong = notFinite = false;
            } else if (col.kind == FieldKind::Text) {
                tooLong = true;
            } else {
                notFinite = infinite;
            }
        }
        if (w.write)
            out.append({col.name, w});
        if (tooLong && refused)
            *refused << QStringLiteral("%1（最多 %2 个字）").arg(col.name).arg(textColumnSize(col.declaredType));
        if (notFinite && refused)
            *refused << QStringLiteral("%1（数值超出范围）").arg(col.name);
    }
    return out;
}

QStringList zhuColumns()
{
    Recordset rs;
    if (!rs.open(QStringLiteral("select * from zhu where 1=0"), g_db_connection()))
        return {};
    return columnNames(rs);
}

namespace {
// The rows of the examination's number (checked to be a number before it reaches SQL), with
// the column list in *out; null when the number is no number or the select failed.
std::shared_ptr<Recordset> selectExamRows(const RecordInput &input, SaveOutcome *out,
                                          std::optional<qint32> *id)
{
    *id = examNumber(input.examId);
    if (!*id) {
        // A number too large for the column is a number all the same: say what is wrong.
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
        const bool number = whole.match(input.examId.trimmed()).hasMatch();
        out->error = number ? QStringLiteral("检查标识号“%1”超出数据库能存的范围（%2 到 %3）。")
                                  .arg(input.examId)
                                  .arg(std::numeric_limits<qint32>::min())
                                  .arg(std::numeric_limits<qint32>::max())
                            : QStringLiteral("检查标识号“%1”不是数字。").arg(input.examId);
        return nullptr;
    }
    if (!db_query(QStringLiteral("select * from zhu where 标识号= ") + QString::number(**id)))
        return nullptr;
    out->columns = columnNames(*g_db_recordset);
    return g_db_recordset;
}
} // namespace

SaveOutcome insertCurrentRecord(const RecordInput &input)
{
    SaveOutcome out;
    std::optional<qint32> id;
    // Only the rows of this number are fetched: they are marked deleted and the new row is
    // added in the same batch, which the database writes in one transaction.
    const std::shared_ptr<Recordset> rs = selectExamRows(input, &out, &id);
    if (!rs)
        return out;
    if (input.firstSave && rs->recordCount() > 0) {
        out.numberTaken = true;
        out.error = QStringLiteral("标识号为 %1 的检查已经保存过，它没有被覆盖。").arg(input.examId);
        return out;
    }
    if (input.rowStored && rs->recordCount() == 0) {
        out.rowGone = true;
        return out;
    }
    for (int pos = rs->recordCount(); pos >= 1; --pos) {
        rs->setAbsolutePosition(pos);
        rs->deleteCurrent();
    }
    rs->addNew();
    writeRowValues(*rs, input, &out.refused);
    rs->setValue(kPrinted, input.printed);
    rs->setValue(kCaptured, input.captured);
    rs->setValue(zhu::kSaveDate, dbDateTimeText(input.now));
    rs->setValue(zhu::kExamId, *id);
    if (input.reportTimeIsPrintTime)
        rs->setValue(kReportTime, dbDateTimeText(QDateTime(input.now.date(), QTime(0, 0))));
    if (!rs->updateBatch()) {
        out.error = rs->lastError();
        return out;
    }
    out.ok = true;
    out.inserted = true;
    return out;
}

SaveOutcome updateOpenedRecord(const RecordInput &input)
{
    SaveOutcome out;
    std::optional<qint32> id;
    const std::shared_ptr<Recordset> rs = selectExamRows(input, &out, &id);
    if (!rs)
        return out;
    if (rs->recordCount() == 0) {
        // Deleted since it was opened: no row is made again unasked.
        out.rowGone = true;
        return out;
    }
    rs->moveFirst();
    writeRowValues(*rs, input, &out.refused, true);
    rs->setValue(kPrinted, input.printed);
    rs->setValue(kCaptured, input.captured);
    if (input.reportTimeIsPrintTime)
        rs->setValue(kReportTime, dbDateTimeText(QDateTime(input.now.date(), QTime(0, 0))));
    if (!rs->updateBatch()) {
        out.error = rs->lastError();
        return out;
    }
    out.ok = true;
    return out;
}

QString KeptDate::notice() const
{
    const QString now = kept.isEmpty() ? QStringLiteral("仍为空") : QStringLiteral("仍为 %1").arg(kept);
    if (typed.trimmed().isEmpty())
        return QStringLiteral("%1（不能为空，%2）").arg(column, now);
    return QStringLiteral("%1（“%2”不是日期，%3）").arg(column, typed, now);
}

QVector<KeptDate> undatedFields(const RecordInput &input)
{
    SaveOutcome unused;
    std::optional<qint32> id;
    const std::shared_ptr<Recordset> rs = selectExamRows(input, &unused, &id);
    if (!rs)
        return {};
    const bool stored = rs->recordCount() > 0;
    if (stored)
        rs->moveFirst();
    QVector<KeptDate> out;
    QStringList seen;
    for (const NamedText &f : input.fields) {
        // The first field of a caption gives the column its value.
        if (seen.contains(f.name))
            continue;
        seen << f.name;
        const int col = rs->fieldIndex(f.name);
        if (col < 0 || rs->field(col).kind != FieldKind::Date || readDateTime(f.text).isValid())
            continue;
        // An empty text is not written: the update keeps the stored date, the insert none.
        QVariant held = stored && (input.opened || !f.text.isEmpty()) ? rs->value(col) : QVariant();
        if (f.name == zhu::kSaveDate && !input.opened)
            held = input.now;
        else if (f.name == kReportTime && input.reportTimeIsPrintTime)
            held = QDateTime(input.now.date(), QTime(0, 0));
        const QString kept = recordValueText(held);
        if (kept != f.text)
            out.append({f.name, f.text, kept});
    }
    return out;
}

SaveOutcome markRecordPrinted(const QString &examId, bool reportTimeIsPrintTime, const QDate &today)
{
    SaveOutcome out;
    RecordInput input;
    input.examId = examId;
    std::optional<qint32> id;
    const std::shared_ptr<Recordset> rs = selectExamRows(input, &out, &id);
    if (!rs)
        return out;
    if (rs->recordCount() == 0) {
        out.rowGone = true;
        return out;
    }
    const bool hasReportTime = out.columns.contains(kReportTime);
    for (int pos = 1; pos <= rs->recordCount(); ++pos) {
        rs->setAbsolutePosition(pos);
        rs->setValue(kPrinted, QStringLiteral("是"));
        if (reportTimeIsPrintTime && hasReportTime)
            rs->setValue(kReportTime, dbDateTimeText(QDateTime(today, QTime(0, 0))));
    }
    if (!rs->updateBatch()) {
        out.error = rs->lastError();
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace records
