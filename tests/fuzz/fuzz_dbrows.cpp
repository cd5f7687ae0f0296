// Rows of kv.mdb as the station reads them (the recordset's values and texts, the grid's
// display texts, dates parsed from any text) and as an opened examination saves them back:
// any value of any storage class in a column of any declared type reads without a fault, an
// unedited save of what the panel shows succeeds, and a second unedited save changes nothing
// the first one left (no value drifts from save to save).
//
// The input is a list of cells, one per column after 标识号: a tag byte (its value modulo 5:
// Null, integer, real, text, blob), a length byte and that many bytes. The last column's
// declared type is the text of the first cell.
#include "fuzzsupport.h"

#include "model/examdocument.h"
#include "model/examrecord.h"
#include "platform/db.h"
#include "platform/dialogs.h"

#include <QAbstractTableModel>
#include <QSqlQuery>
#include <cstring>
#include <memory>

namespace {

const QStringList kColumns{QStringLiteral("报告日期 DATETIME"), QStringLiteral("姓名 VARCHAR(10)"),
                           QStringLiteral("检查所见 MEMO"),     QStringLiteral("费用 REAL"),
                           QStringLiteral("年龄 SMALLINT"),     QStringLiteral("报告时间 DATE"),
                           QStringLiteral("附件 BLOB"),         QStringLiteral("打印 VARCHAR(10)"),
                           QStringLiteral("次数 INTEGER")};

struct Cells {
    const QByteArray &in;
    qsizetype at = 0;
    int byte() { return at < in.size() ? quint8(in.at(at++)) : -1; }
    QByteArray take(int n)
    {
        const QByteArray out = in.mid(at, n);
        at += out.size();
        return out;
    }
};

// One cell as an SQL value, with bound values in *binds.
QString cell(Cells &c, QVariantList *binds, QByteArray *raw)
{
    const int tag = c.byte();
    const int length = c.byte();
    *raw = c.take(qMax(length, 0));
    switch (tag < 0 ? 0 : tag % 5) {
    case 1: {
        qint64 n = 0;
        std::memcpy(&n, raw->constData(), size_t(qMin<qsizetype>(raw->size(), 8)));
        binds->append(n);
        return QStringLiteral("?");
    }
    case 2: {
        double d = 0;
        std::memcpy(&d, raw->leftJustified(8, '\0').constData(), 8);
        binds->append(d);
        return QStringLiteral("?");
    }
    case 3:
        return QStringLiteral("cast(x'%1' as text)").arg(QString::fromLatin1(raw->toHex()));
    case 4:
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(raw->toHex()));
    default:
        return QStringLiteral("null");
    }
}

void exec(QSqlQuery &q, const QString &sql, const QVariantList &binds = {})
{
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        fuzz::fail("the table cannot be made", sql);
}

// A declared type SQL takes: letters, digits, blanks and brackets.
QString declaredType(const QByteArray &raw)
{
    QString t;
    for (const char ch : raw.left(30))
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ' || ch == '('
            || ch == ')')
            t += QLatin1Char(ch);
    return t.count(QLatin1Char('(')) == t.count(QLatin1Char(')')) && !t.contains(QLatin1String(")("))
        ? t : QString();
}

// What the opened examination's panel shows of row 1, read the ways the station reads it.
QVector<records::NamedText> shown()
{
    Recordset rs;
    if (!rs.open(QStringLiteral("select * from zhu where 标识号=1"), g_db_connection()) || rs.recordCount() != 1)
        fuzz::fail("row 1 cannot be read");
    std::unique_ptr<QAbstractTableModel> grid(rs.createModel());
    QVector<records::NamedText> out;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const QString name = rs.field(i).name;
        const QString text = rs.text(name);
        jetParseDate(text);
        grid->data(grid->index(0, i), Qt::DisplayRole);
        if (name != QLatin1String("标识号"))
            out.append({name, recordValueText(rs.value(i))});
    }
    return out;
}

QString describe(const QVector<records::NamedText> &fields)
{
    QStringList out;
    for (const records::NamedText &f : fields)
        out << f.name + QLatin1Char('=') + f.text;
    return out.join(QLatin1Char('|'));
}

QVector<records::NamedText> saveUnedited(const QVector<records::NamedText> &fields)
{
    records::RecordInput input;
    input.examId = QStringLiteral("1");
    input.opened = true;
    input.fields = fields;
    input.now = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
    const records::SaveOutcome out = records::updateOpenedRecord(input);
    if (!out.ok)
        fuzz::fail("an unedited save failed", out.error + QLatin1Char('\n') + describe(fields));
    return shown();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool opened = [] {
        fuzz::put(QStringLiteral("kv.mdb"), QByteArray());
        return db_open();
    }();
    fuzz::check(opened, "the database cannot be opened");
    // The seam's record would grow with every input (kv.mdb stays open: no fuzz::clear).
    DialogSeam::reset();

    const QByteArray input = fuzz::bytes(data, size);
    Cells cells{input};
    QVariantList binds;
    QStringList values{QStringLiteral("1")};
    QString custom;
    for (int i = 0; i <= kColumns.size(); ++i) {
        QByteArray raw;
        values << cell(cells, &binds, &raw);
        if (i == 0)
            custom = declaredType(raw);
    }
    QSqlQuery q(g_db_connection());
    exec(q, QStringLiteral("drop table if exists zhu"));
    const QString columns = QStringLiteral("标识号 INTEGER, ") + kColumns.join(QStringLiteral(", "));
    q.prepare(QStringLiteral("create table zhu (%1, 自定 %2)").arg(columns, custom));
    if (!q.exec())
        exec(q, QStringLiteral("create table zhu (%1, 自定)").arg(columns));
    exec(q, QStringLiteral("insert into zhu values (%1)").arg(values.join(QLatin1Char(','))), binds);

    // Each value written back as it was read.
    {
        Recordset rs;
        if (rs.open(QStringLiteral("select * from zhu"), g_db_connection()) && rs.recordCount() == 1) {
            rs.moveFirst();
            for (int i = 0; i < rs.fieldCount(); ++i)
                rs.setValue(rs.field(i).name, rs.value(i));
            rs.updateBatch();
        }
    }
    const QVector<records::NamedText> first = saveUnedited(shown());
    const QVector<records::NamedText> second = saveUnedited(first);
    if (describe(second) != describe(first))
        fuzz::fail("an unedited save changed the row again", describe(first) + QLatin1Char('\n') + describe(second));
    return 0;
}
