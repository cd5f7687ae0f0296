#pragma once
// Registered patients and registration-station appointments, free of widgets: the two local
// tables they read, the day views, the rules by which a chosen row fills a patient panel, and
// the appointment window's list of conditions with bound values.
#include "model/casequery.h"
#include "platform/db.h"

#include <QDate>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace patients {

// Registered patients: "yuyue", with the columns of zhu.
inline const QString kRegisteredTable = QStringLiteral("yuyue");
// The appointment window's registration stations: "yuyue_zhan" (设备, 路径).
inline const QString kStationTable = QStringLiteral("yuyue_zhan");

// Whether a table of exactly that name (letter case included) exists.
bool hasTable(const QSqlDatabase &db, const QString &name);
// Creates yuyue, empty, with the declared columns of zhu, unless a table of that exact name
// exists. False (the reason in *error) when it could not be made.
bool ensureRegisteredTable(const QSqlDatabase &db, QString *error = nullptr);
// Creates yuyue_zhan, empty, with the columns 设备 and 路径, unless it exists.
bool ensureStationTable(const QSqlDatabase &db, QString *error = nullptr);

// "select * from yuyue " and its day views: whole days of 报告日期, today or yesterday.
QString registeredSql();
cases::BoundClause dayView(bool today, const QDate &now);

// A row as (column, value) pairs, in column order.
using Row = QVector<QPair<QString, QVariant>>;
// The current row of a recordset; empty when it has none.
Row currentRow(const Recordset &rs);

enum class ImportRule {
    // The registered-patient list: the opened panel takes every value (Null empties the
    // field), the current panel only fills its empty fields.
    Registered,
    // The appointment window: every matching field takes the value, Null empties it.
    Appointment,
};
struct Assignment {
    int field;       // index of the panel's field
    QString text;
};
// What a row writes into a panel whose fields have these captions and texts: for every
// column in order, every field of the same caption in index order. texts[i] is field i's text.
QVector<Assignment> importAssignments(const Row &row, const QVector<FieldKind> &kinds, const QStringList &captions,
                                      const QStringList &texts, bool openedPanel, ImportRule rule);
// A value as a panel shows it: "" for Null, numbers as digits, a date as "YYYY-MM-DD" with
// the time of day when it has one.
QString valueText(const QVariant &value, FieldKind kind);

// ---- Appointment conditions -----------------------------------------------------------------

struct Condition {
    QString joiner;     // "", "AND" or "OR": how it joins the conditions before it
    QString column;
    QString op;         // one of comparisons()
    QVariant value;     // a whole number for an integer column, else the typed text
};
QStringList comparisons();   // ">", "=", "<", ">=", "<=", "<>"

class ConditionList {
public:
    // "添加": nothing unless column is one of columns and op a comparison. Without a joiner
    // the condition replaces the list; with one it is joined to the list (the first condition
    // of an empty list takes no joiner). An integer column takes the leading number of the
    // typed text, rounded (halves to the even number); any other column the text itself.
    bool add(const QVector<FieldInfo> &columns, const QString &column, const QString &op, const QString &typed,
             const QString &joiner);
    void clear() { m_items.clear(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const QVector<Condition> &items() const { return m_items; }
    // As the operator reads it: 姓名='张三' AND 年龄>30.
    QString text() const;
    // The conditions as SQL with bound values, in parentheses.
    cases::BoundClause clause() const;

private:
    QVector<Condition> m_items;
};

// The state options: 0 "预约" (标识号<>1), 1 "已检查" (标识号=1), 2 "两者" (no condition).
QString stateClause(int state);
// The appointment views, all on the station's zhu:
//   dayList      the rows of today (whole day) in the state;
//   allList      every row in the state;
//   search       the conditions, with the day range when asked ("And" or "Or": an Or range is
//                parenthesised with the conditions), always in the state.
cases::BoundClause appointmentDayList(int state, const QDate &today);
cases::BoundClause appointmentAllList(int state);
cases::BoundClause appointmentSearch(const ConditionList &conditions, bool withRange, const QDate &from,
                                     const QDate &to, bool orRange, int state);

// The database of a registration station: <路径><设备>/kv.mdb. Empty when the joined folder
// is not an existing folder or holds no kv.mdb.
QString stationDatabase(const QString &path, const QString &device);

} // namespace patients
