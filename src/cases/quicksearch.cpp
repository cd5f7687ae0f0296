/*
 * Builds the quick-search pane's query texts and reads its typed inputs. The filter and value
 * searches start from manageSql() or from a select on zhu, and quickOrdered adds the fixed order
 * afterwards. The barcode and stepping parsers return an examination number, or nothing when the
 * text yields none.
 */
#include "cases/quicksearch.h"

#include "model/casequery.h"

#include <QRegularExpression>
#include <cmath>

namespace cases {

QString quickOrdered(const QString &sql)
{
    return sql + QStringLiteral(" order by 标识号");
}

QString quickFilterSql(QuickFilter filter)
{
    switch (filter) {
    case QuickFilter::Unprinted:
        return manageSql() + QStringLiteral(" where 打印='否'");
    case QuickFilter::Uncaptured:
        return manageSql() + QStringLiteral(" where 采集='否'");
    case QuickFilter::All:
        break;
    }
    return manageSql();
}

QString quickValueSql(const QString &column, const QString &value, const QVector<FieldInfo> &columns)
{
    // If columns names the same column twice, the last entry decides its kind.
    const FieldInfo *field = nullptr;
    for (const FieldInfo &f : columns)
        if (f.name == column)
            field = &f;
    // Only a column of the table, and one that the brackets hold, goes into the text.
    const QString name = bracketedColumn(column);
    if (!field || name.isEmpty())
        return QString();
    const QString head = QStringLiteral("select * from zhu where ") + name + QStringLiteral(" = ");
    // The text must be all digits, with an optional sign, and must fit a qlonglong. It is written
    // back as a plain number, so " +007" becomes "7".
    if (field->kind == FieldKind::Integer) {
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        const QString t = value.trimmed();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!whole.match(t).hasMatch() || !ok)
            return QString();
        return head + QString::number(n);
    }
    return head + sqlQuote(value);
}

std::optional<qint64> scannedExamNumber(const QString &scanned)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // After trimming, the first four characters are dropped: "AB12 0042" leaves "0042", which is
    // read as 42. A text of four characters or fewer leaves an empty rest, and the digit pattern
    // rejects it.
    const QString rest = scanned.trimmed().mid(4).trimmed();
    if (!digits.match(rest).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = rest.toLongLong(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

std::optional<qint64> steppedValue(const QString &text, bool up)
{
    // The leading number: blanks skipped, then as far as the characters make a number.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+))"));
    const auto m = leading.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = m.captured(1).toDouble(&ok);
    // The 9e15 bound keeps the value inside qint64 and below 2^53, where a double still holds
    // every whole number exactly.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 9e15)
        return std::nullopt;
    // floor rounds towards minus infinity: "12.7" gives 12, which up turns into 11; "-3.2" gives
    // -4, which up turns into -5. A value from 0 up to just below 1 floors to 0 and gives nothing.
    const qint64 n = qint64(std::floor(v));
    if (n == 0)
        return std::nullopt;
    return up ? n - 1 : n + 1;
}

QString quickCountCaption(int rows)
{
    return QStringLiteral("共有 ") + QString::number(rows) + QStringLiteral(" 例");
}

} // namespace cases
