#include "model/casequery.h"
#include "platform/savefile.h"

#include "model/appstate.h"
#include "model/reportlayout.h"
#include "model/zhucolumns.h"
#include "platform/db.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace cases {

namespace {

bool holdsSavedReport(const QString &folder)
{
    return !QDir(folder).entryList({QStringLiteral("*_report.ini")}, QDir::Files).isEmpty();
}

// A folder found elsewhere than the row says may belong to another examination that got the
// same number (a reset counter): a saved report that names another patient rules it out.
bool namesAnotherPatient(const QString &folder, const QString &patient)
{
    if (patient.trimmed().isEmpty())
        return false;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*_report.ini")}, QDir::Files);
    for (const QString &f : files) {
        ReportLayout layout;
        readReportLayout(childPath(folder, f), &layout);
        for (const LayoutElement &e : layout.field) {
            if (e.name.trimmed() == zhu::kName && !e.fieldValue.trimmed().isEmpty()
                && e.fieldValue.trimmed() != patient.trimmed())
                return true;
        }
    }
    return false;
}

struct MonthFolder {
    QString path;   // ends with "/"
    int year = 0, month = 0;
};

QVector<MonthFolder> monthFolders(const QString &dataRoot)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    QVector<MonthFolder> out;
    const QStringList names = QDir(dataRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        const auto m = re.match(n);
        if (m.hasMatch())
            out.append({dataRoot + n + QLatin1Char('/'), m.captured(1).toInt(), m.captured(2).toInt()});
    }
    // Newest first: an examination is found in the latest month that has it.
    std::sort(out.begin(), out.end(), [](const MonthFolder &a, const MonthFolder &b) {
        return a.year != b.year ? a.year > b.year : a.month > b.month;
    });
    return out;
}

// Sub-folders of a month whose name is the number written with leading zeros.
QStringList paddedNames(const QString &monthPath, const QString &canonical)
{
    QStringList out;
    const QStringList names = QDir(monthPath).entryList({QStringLiteral("0*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        if (canonicalExamId(n) == canonical && n != canonical)
            out.append(n);
    }
    return out;
}
} // namespace

QStringList viewRangeItems()
{
    return {QStringLiteral("今天"),     QStringLiteral("最近两天"),   QStringLiteral("最近三天"),
            QStringLiteral("最近一周"), QStringLiteral("最近三十天"), QStringLiteral("本月"),
            QStringLiteral("本年"),     QStringLiteral("全部")};
}

QDate viewRangeStart(int index, const QDate &today)
{
    switch (index) {
    case 0: return today;
    case 1: return today.addDays(-1);
    case 2: return today.addDays(-3);
    case 3: return today.addDays(-7);
    case 4: return today.addDays(-30);
    case 5: return QDate(today.year(), today.month(), 1);
    case 6: return QDate(today.year(), 1, 1);
    case 7: return QDate(1998, 1, 1);
    default: return QDate();
    }
}

QString viewRangeClause(int index, const QDate &today)
{
    const QDate d = viewRangeStart(index, today);
    if (!d.isValid())
        return QString();
    return QStringLiteral(" where ") + dayRangeClause(zhu::kSaveDate, d, QDate()) + QLatin1Char(' ');
}

namespace {
// Whole days of a date column, first to last: from the first day to before the day after the
// last, each bound written as the date alone. Stored values are text, "2026-12-13" and
// "2026-12-13 08:00:00" alike, and the date alone sorts before both forms of its day, so a
// row stored with or without a time is in on the first and the last day. bound writes one
// day into the condition. "" when the name cannot be bracketed or first is invalid; with last
// invalid no upper bound.
QString wholeDaysCondition(const QString &column, const QDate &first, const QDate &last,
                           const std::function<QString(const QDate &)> &bound)
{
    const QString name = bracketedColumn(column);
    if (name.isEmpty() || !first.isValid())
        return QString();
    QString sql = name + QStringLiteral(" >= ") + bound(first);
    if (last.isValid())
        sql += QStringLiteral(" and ") + name + QStringLiteral(" < ") + bound(last.addDays(1));
    return sql;
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QString dayRangeClause(const QString &column, const QDate &first, const QDate &last)
{
    // The translation keeps a midnight bound of >= and < as the date alone (platform/jetsql).
    const QString sql = wholeDaysCondition(column, first, last, [](const QDate &day) {
        return QLatin1Char('#') + dayText(day) + QLatin1Char('#');
    });
    return sql.isEmpty() || !last.isValid() ? sql : QLatin1Char('(') + sql + QLatin1Char(')');
}

BoundClause wholeDays(const QString &column, const QDate &first, const QDate &last)
{
    if (!last.isValid())
        return {};
    BoundClause c;
    c.sql = wholeDaysCondition(column, first, last, [&c](const QDate &day) {
        c.binds.append(dayText(day));
        return QStringLiteral("?");
    });
    if (c.sql.isEmpty())
        c.binds.clear();
    return c;
}

QString dataRoot()
{
    const AppState &s = appState();
    return s.g_data_root.isEmpty() ? s.g_app_dir : s.g_data_root;
}

QDate storedDay(const QVariant &value)
{
    if (value.isNull())
        return QDate();
    const int type = value.metaType().id();
    if (type == QMetaType::QDateTime || type == QMetaType::QDate)
        return value.toDate();
    return jetParseDate(value.toString()).date();
}

QString bracketedColumn(const QString &column)
{
    if (column.isEmpty() || column.contains(QLatin1Char(']')) || column.contains(QLatin1Char('[')))
        return QString();
    return QLatin1Char('[') + column + QLatin1Char(']');
}

QString manageSql(const QString &where)
{
    return QStringLiteral("select * from zhu ") + where;
}

QString sortedSql(const QString &sql, const QString &column)
{
    const QString name = bracketedColumn(column);
    if (name.isEmpty())
        return sql;
    return sql + QStringLiteral(" order by ") + name;
}

QString examSearchSql(const QString &number)
{
    const QString n = canonicalExamId(number);
    if (n.isEmpty())
        return QString();
    return QStringLiteral("select * from zhu where 标识号=") + sqlNumber(n);
}

QString countCaption(int rows)
{
    return QStringLiteral("共有 ") + QString::number(rows) + QStringLiteral(" 人");
}

QString canonicalExamId(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(t).hasMatch())
        return QString();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QString::number(n) : QString();
}

QString findExamFolder(const QDate &date, const QString &number, const QString &dataRoot, const QString &patient)
{
    const QString canonical = canonicalExamId(number);
    const QString id = canonical.isEmpty() ? number.trimmed() : canonical;
    const QString named = date.isValid() ? ExamFolder(date, id, dataRoot) : QString();
    // The common case costs one look at one folder.
    if (!named.isEmpty() && holdsSavedReport(named))
        return named;
    if (id.isEmpty())
        return named;

    QStringList candidates;
    const QVector<MonthFolder> months = monthFolders(dataRoot);
    // The row's own month first, then the earlier ones newest first: a later save moves
    // 报告日期 forward, never the folder. (No date: every month.)
    QVector<MonthFolder> ordered;
    for (const MonthFolder &m : months) {
        if (!date.isValid() || m.year < date.year() || (m.year == date.year() && m.month <= date.month()))
            ordered.append(m);
    }

    for (const MonthFolder &m : ordered) {
        QStringList names{id};
        if (number.trimmed() != id && !number.trimmed().isEmpty())
            names.append(number.trimmed());
        if (!canonical.isEmpty())
            names += paddedNames(m.path, canonical);
        for (const QString &n : names) {
            const QString folder = m.path + n + QLatin1Char('/');
            if (!candidates.contains(folder) && QFileInfo(folder).isDir()
                && (folder == named || !namesAnotherPatient(folder, patient)))
                candidates.append(folder);
        }
    }
    for (const QString &c : candidates)
        if (holdsSavedReport(c))
            return c;
    if (!named.isEmpty() && QFileInfo(named).isDir())
        return named;
    if (!candidates.isEmpty())
        return candidates.first();
    return named;
}

} // namespace cases
