/*
 * Builds the SQL and the values behind patient registration and appointment lookups on the zhu and
 * yuyue tables, and moves one record into panel field texts. The table helpers create yuyue by
 * copying zhu's columns, and create the station table when it is missing. Appointment searches
 * combine a ConditionList, an optional date range and a state filter. joined adds each piece only
 * when it is non-empty, and the bound values follow the placeholders in order. currentRow and
 * valueText turn a recordset row into caption/text pairs, and importAssignments decides which
 * panel fields they overwrite.
 */
#include "patients/registration.h"

#include "model/examrecord.h"
#include "model/zhucolumns.h"
#include "platform/jetsql.h"
#include "platform/util.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace patients {

namespace {

bool run(const QSqlDatabase &db, const QString &sql, QString *error)
{
    // On failure the driver's error text goes into *error, if the caller gave one.
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

cases::BoundClause joined(const QString &head, const QStringList &parts, const QVariantList &binds)
{
    // Empty parts, such as stateClause for a state other than 0 or 1, are dropped. When none are
    // left, the head is returned without any where.
    QStringList kept;
    for (const QString &p : parts)
        if (!p.isEmpty())
            kept << p;
    if (kept.isEmpty())
        return {head, binds};
    return {head + QStringLiteral(" where ") + kept.join(QStringLiteral(" and ")), binds};
}
} // namespace

bool hasTable(const QSqlDatabase &db, const QString &name)
{
    QSqlQuery q(db);
    // Without letter case, as the database names tables: YUYUE is yuyue, and creating yuyue
    // beside it would fail.
    q.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? collate nocase"));
    q.addBindValue(name);
    return q.exec() && q.next() && q.value(0).toInt() > 0;
}

bool ensureRegisteredTable(const QSqlDatabase &db, QString *error)
{
    if (hasTable(db, kRegisteredTable))
        return true;
    const QVector<FieldInfo> columns = db_table_columns(QStringLiteral("zhu"), db);
    if (columns.isEmpty()) {
        if (error)
            *error = QStringLiteral("no table zhu");
        return false;
    }
    QStringList defs;
    for (const FieldInfo &f : columns)
        defs << (jetsql::quoteIdent(f.name) + (f.declaredType.isEmpty() ? QString() : QLatin1Char(' ') + f.declaredType));
    return run(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(jetsql::quoteIdent(kRegisteredTable), defs.join(QStringLiteral(", "))),
               error);
}

bool ensureStationTable(const QSqlDatabase &db, QString *error)
{
    if (hasTable(db, kStationTable))
        return true;
    return run(db, QStringLiteral("CREATE TABLE %1 (\"设备\" VARCHAR(50), \"路径\" VARCHAR(255))")
                       .arg(jetsql::quoteIdent(kStationTable)),
               error);
}

QString registeredSql()
{
    return QStringLiteral("select * from yuyue ");
}

cases::BoundClause dayView(bool today, const QDate &now)
{
    // today false means the day before `now`.
    const QDate day = today ? now : now.addDays(-1);
    const cases::BoundClause days = cases::wholeDays(zhu::kSaveDate, day, day);
    return {QStringLiteral("select * from yuyue where ") + days.sql, days.binds};
}

Row currentRow(const Recordset &rs)
{
    Row row;
    // A closed recordset, or one not on a record, gives an empty row, and importRow then writes
    // nothing.
    if (!rs.isOpen() || rs.eof() || rs.bof())
        return row;
    const QVector<FieldInfo> fields = rs.fields();
    for (int i = 0; i < fields.size(); ++i)
        row.append({fields[i].name, rs.value(i)});
    return row;
}

QString valueText(const QVariant &value, FieldKind kind)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (kind == FieldKind::Date) {
        QDateTime dt = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime() : jetParseDate(value.toString());
        if (!dt.isValid())
            return value.toString();
        // A date at midnight shows only the date. A value that cannot be read as a date keeps its
        // raw text.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (value.metaType().id() == QMetaType::Double) {
        const double d = value.toDouble();
        // Whole doubles under 1e15 show without a fraction: 3.0 gives "3". Any other double gives
        // up to 15 significant digits: 2.5 gives "2.5".
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return value.toString();
}

QVector<Assignment> importAssignments(const Row &row, const QVector<FieldKind> &kinds, const QStringList &captions,
                                      const QStringList &texts, bool openedPanel, ImportRule rule)
{
    QVector<Assignment> out;
    // A working copy of the panel texts, so that a later column with the same caption sees what an
    // earlier one wrote. Under the Registered rule on a non-opened panel, the first write fills
    // the field and the second column is then skipped.
    QStringList now = texts;
    for (int c = 0; c < row.size(); ++c) {
        const QString text = valueText(row[c].second, c < kinds.size() ? kinds[c] : FieldKind::Other);
        for (int i = 0; i < captions.size(); ++i) {
            if (captions[i] != row[c].first)
                continue;
            // The current examination keeps what the operator already typed.
            if (rule == ImportRule::Registered && !openedPanel && !now.value(i).isEmpty())
                continue;
            // Fields that already hold the text are not written, so the returned count only counts
            // real changes. value(i) makes a caption with no text behave as an empty field.
            if (now.value(i) == text)
                continue;
            out.append({i, text});
            if (i < now.size())
                now[i] = text;
        }
    }
    return out;
}

// ---- Appointment conditions -------------------------------------------------------------------

QStringList comparisons()
{
    return {QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<"),
            QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>")};
}

bool ConditionList::add(const QVector<FieldInfo> &columns, const QString &column, const QString &op,
                        const QString &typed, const QString &joiner)
{
    // Refuses a column name that bracketedColumn cannot turn into SQL, and any operator not in
    // comparisons().
    if (column.isEmpty() || !comparisons().contains(op) || cases::bracketedColumn(column).isEmpty())
        return false;
    const FieldInfo *field = nullptr;
    for (const FieldInfo &f : columns)
        if (f.name == column)
            field = &f;
    if (!field)
        return false;
    // An empty joiner starts a new list with this condition alone. AND or OR appends to the list.
    // A joiner given to an empty list is dropped, so the first condition never has one.
    const QString j = joiner.trimmed().toUpper();
    if (!j.isEmpty() && j != QLatin1String("AND") && j != QLatin1String("OR"))
        return false;
    Condition c{QString(), column, op, QVariant()};
    if (field->kind == FieldKind::Integer) {
        // An integer column takes only text that integerValue accepts, stored as qint64. Every
        // other kind keeps the typed text as a string.
        const std::optional<qint32> n = records::integerValue(typed);
        if (!n)
            return false;
        c.value = qint64(*n);
    } else {
        c.value = typed;
    }
    if (j.isEmpty()) {
        m_items.clear();
    } else if (!m_items.isEmpty()) {
        c.joiner = j;
    }
    m_items.append(c);
    return true;
}

QString ConditionList::text() const
{
    QString t;
    for (const Condition &c : m_items) {
        if (!c.joiner.isEmpty())
            t += QLatin1Char(' ') + c.joiner + QLatin1Char(' ');
        t += c.column + c.op;
        // Only for display: string values are shown in single quotes, while clause() binds the
        // same values as placeholders.
        if (c.value.metaType().id() == QMetaType::QString)
            t += QLatin1Char('\'') + c.value.toString() + QLatin1Char('\'');
        else
            t += c.value.toString();
    }
    return t;
}

cases::BoundClause ConditionList::clause() const
{
    if (m_items.isEmpty())
        return {};
    QString sql;
    QVariantList binds;
    for (const Condition &c : m_items) {
        if (!c.joiner.isEmpty())
            sql += QLatin1Char(' ') + c.joiner.toLower() + QLatin1Char(' ');
        sql += cases::bracketedColumn(c.column) + QLatin1Char(' ') + c.op + QStringLiteral(" ?");
        binds << c.value;
    }
    // Wrapped in parentheses, so that an OR inside the conditions cannot spread past the date
    // range or the state filter.
    return {QLatin1Char('(') + sql + QLatin1Char(')'), binds};
}

QString stateClause(int state)
{
    switch (state) {
    case 0: return QStringLiteral("[标识号]<>1");
    case 1: return QStringLiteral("[标识号]=1");
    default: return QString();
    }
}

cases::BoundClause appointmentDayList(int state, const QDate &today)
{
    const cases::BoundClause days = cases::wholeDays(zhu::kSaveDate, today, today);
    return joined(QStringLiteral("select * from zhu"), {days.sql, stateClause(state)}, days.binds);
}

cases::BoundClause appointmentAllList(int state)
{
    return joined(QStringLiteral("select * from zhu"), {stateClause(state)}, {});
}

cases::BoundClause appointmentSearch(const ConditionList &conditions, bool withRange, const QDate &from,
                                     const QDate &to, bool orRange, int state)
{
    const cases::BoundClause conds = conditions.clause();
    const cases::BoundClause range = withRange ? cases::wholeDays(zhu::kSaveDate, from, to) : cases::BoundClause();
    if (conds.isEmpty() && range.isEmpty())
        return appointmentAllList(state);
    QString where;
    QVariantList binds = conds.binds;
    if (!conds.isEmpty() && !range.isEmpty()) {
        where = QLatin1Char('(') + conds.sql + (orRange ? QStringLiteral(" or (") : QStringLiteral(" and ("))
                + range.sql + QStringLiteral("))");
        binds += range.binds;
    } else if (!conds.isEmpty()) {
        where = conds.sql;
    } else {
        where = QLatin1Char('(') + range.sql + QLatin1Char(')');
        binds = range.binds;
    }
    return joined(QStringLiteral("select * from zhu"), {where, stateClause(state)}, binds);
}

QString stationDatabase(const QString &path, const QString &device)
{
    // The device name is appended to the path directly, with no separator. The result is empty
    // unless that folder exists and holds a kv.mdb file.
    const QString folder = path + device;
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    const QString db = QDir(folder).filePath(QStringLiteral("kv.mdb"));
    return QFileInfo(db).isFile() ? db : QString();
}

} // namespace patients
