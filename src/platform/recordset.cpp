// The in-memory recordset: rows read in one statement, values checked against their
// column's type, changes written back in one batch; grid models over the same rows.
#include "platform/recordset.h"

#include "platform/db.h"
#include "platform/dbinternal.h"
#include "platform/jetsql.h"
#include "platform/log.h"
#include "platform/util.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QHash>
#include <QPointer>

#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

using namespace dbinternal;

namespace {

// Binds one value to 1-based parameter pos by its Qt type, an invalid or null value going in as
// SQL NULL; the SQLite result code is returned so a caller can stop at the first failing bind.
int bindValue(sqlite3_stmt *s, int pos, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, pos);
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
        // Every whole-number Qt type is bound as a 64-bit integer, so none is cut to 32 bits.
        return sqlite3_bind_int64(s, pos, v.toLongLong());
    case QMetaType::Bool:
        // Yes/no columns keep the classic true value.
        return sqlite3_bind_int64(s, pos, v.toBool() ? -1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(s, pos, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed
        // when this case ends.
        return sqlite3_bind_blob(s, pos, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        // A date goes in as Jet's date text by passing the QString back through this function,
        // where the default case binds it as text.
        return bindValue(s, pos, jetDateText(v.toDateTime()));
    case QMetaType::QDate:
        // A bare date is stored as that day at midnight.
        return bindValue(s, pos, jetDateText(QDateTime(v.toDate(), QTime(0, 0))));
    default: {
        const QByteArray u = v.toString().toUtf8();
        // Any other type is bound as its string form in UTF-8, again copied by SQLite.
        return sqlite3_bind_text(s, pos, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

// The size of a sized text type, VARCHAR(50) → 50; 0 when unsized.
int textSize(const QString &declaredType)
{
    const int open = declaredType.indexOf(QLatin1Char('('));
    // The search for ')' starts after '(': for "VARCHAR(50)" open is 7 and close is 10, leaving
    // "50" between them.
    const int close = declaredType.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return 0;
    bool ok = false;
    const int n = declaredType.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    // A size that does not parse, such as "MAX", or one of zero or less, counts as unsized.
    return ok && n > 0 ? n : 0;
}

QString baseType(const QString &declaredType)
{
    // For example " varchar (50)" becomes "VARCHAR", so declared types compare whatever their case
    // or size.
    QString t = declaredType.trimmed().toUpper();
    const int paren = t.indexOf(QLatin1Char('('));
    if (paren >= 0)
        t = t.left(paren).trimmed();
    return t;
}

// Numeric types outside the whole-number classes: a text for them must be a number.
bool realType(const QString &declaredType)
{
    static const QSet<QString> real = {QStringLiteral("REAL"), QStringLiteral("DOUBLE"), QStringLiteral("FLOAT"),
                                       QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"), QStringLiteral("CURRENCY"),
                                       QStringLiteral("MONEY"), QStringLiteral("SINGLE")};
    // "DECIMAL(10,2)" reduces to DECIMAL and counts as real; INTEGER or TEXT do not.
    return real.contains(baseType(declaredType));
}

// The values a whole-number column holds; null for a column of another class.
struct WholeRange {
    double lo, hi;
};
std::optional<WholeRange> wholeRange(const FieldInfo &f)
{
    // The column kind is checked before the declared type, so any column of kind Integer gets the
    // 32-bit range whatever type text it carries.
    if (f.kind == FieldKind::Integer)   // Jet's Long
        return WholeRange{double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())};
    const QString t = baseType(f.declaredType);
    if (t == QLatin1String("SMALLINT"))
        return WholeRange{-32768, 32767};
    if (t == QLatin1String("TINYINT") || t == QLatin1String("BYTE"))   // Jet's Byte is unsigned
        return WholeRange{0, 255};
    // Yes/No: Jet's True is -1, other writers store 1.
    if (t == QLatin1String("BIT") || t == QLatin1String("YESNO") || t == QLatin1String("BOOLEAN"))
        return WholeRange{-1, 1};
    // The largest double below 2^63: 2^63 itself is beyond a 64-bit integer.
    if (t == QLatin1String("BIGINT"))
        return WholeRange{-9223372036854775808.0, 9223372036854774784.0};
    return std::nullopt;
}

// A value for a whole-number column, rounded (halves to the even neighbour); null when it
// is no number or beyond the column's range.
std::optional<qlonglong> wholeValue(const QVariant &value, WholeRange range)
{
    double x = 0;
    bool ok = true;
    // Text is trimmed before parsing so " 12 " reads as 12; other types use QVariant's own
    // conversion, whose ok flag reports failure.
    if (value.metaType().id() == QMetaType::QString)
        x = value.toString().trimmed().toDouble(&ok);
    else
        x = value.toDouble(&ok);
    if (!ok || !std::isfinite(x))
        return std::nullopt;
    // Rounding comes before the range test: 2.5 gives 2 and 3.5 gives 4, and for SMALLINT 32767.4
    // is kept as 32767 while 32767.5 rounds to 32768 and is refused.
    x = std::nearbyint(x);
    if (x < range.lo || x > range.hi)
        return std::nullopt;
    return qlonglong(x);
}

QDateTime storedDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    const QString s = v.toString();
    // The stored text form is tried first; only text not in that exact form goes through Jet's
    // wider date parser.
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = jetParseDate(s);
    return dt;
}

// A date as text: the date alone at midnight, else date and time.
QString dateText(const QDateTime &dt)
{
    // A time of exactly midnight is dropped, so a date-only value shows as its ten-character date.
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return jetDateText(dt);
}

} // namespace

namespace dbinternal {

// The text a grid or text() shows for a value: empty for null, a date in the stored form with a
// midnight time dropped, anything else as its string.
QString displayText(FieldKind kind, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (kind == FieldKind::Date) {
        // Stored form at hand: no need to parse it (grids ask for many cells).
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString();
            // The separators of the 19-character stored form are checked by position without
            // parsing; when the text ends in a midnight time only its first ten characters are
            // shown.
            if (s.size() == 19 && s[4] == QLatin1Char('-') && s[7] == QLatin1Char('-') && s[10] == QLatin1Char(' ')
                && s[13] == QLatin1Char(':') && s[16] == QLatin1Char(':'))
                return s.endsWith(QLatin1String(" 00:00:00")) ? s.left(10) : s;
        }
        const QDateTime dt = storedDate(v);
        // Date text that no parser reads is shown unchanged rather than as empty.
        return dt.isValid() ? dateText(dt) : v.toString();
    }
    return v.toString();
}

} // namespace dbinternal

namespace {

// Bit flags: a row added and then deleted before a batch carries Added|Deleted and is never
// written.
enum RowState : quint8 { Unchanged = 0, Modified = 1, Added = 2, Deleted = 4 };

struct Row {
    QVector<QVariant> values;
    QBitArray changed;        // empty while the row is unchanged
    qint64 rowid = 0;
    quint8 state = Unchanged;
};

class RecordsetModel;

// The rows and fields, shared by a recordset and the grid models made from it so that a
// model outlives a replaced recordset safely.
struct RsData {
    QVector<FieldInfo> fields;
    QVector<QString> origins;        // column of the base table behind each field ("" = not writable)
    QHash<QString, int> index;       // lower-case name → field
    QVector<Row> rows;
    int deletedCount = 0;
    QVector<int> visible;            // row index of each visible row, rebuilt when rows go away
    bool visibleDirty = true;
    QList<QPointer<RecordsetModel>> models;

    // The visible list is rebuilt only when marked stale and holds row indexes in ascending order,
    // which the binary search in cellChanged relies on.
    const QVector<int> &visibleRows()
    {
        if (visibleDirty) {
            visible.clear();
            visible.reserve(rows.size() - deletedCount);
            for (int i = 0; i < rows.size(); ++i)
                if (!(rows[i].state & Deleted))
                    visible.push_back(i);
            visibleDirty = false;
        }
        return visible;
    }

    // row is an index into rows, not a visible position.
    QString textAt(int row, int col) const { return displayText(fields[col].kind, rows[row].values[col]); }

    void resetModels();
    void cellChanged(int row, int col);
};

class RecordsetModel : public QAbstractTableModel {
public:
    RecordsetModel(std::shared_ptr<RsData> data, QObject *parent)
        : QAbstractTableModel(parent), m_data(std::move(data))
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The model is a flat table, so a valid parent has no children; the row count is the
        // number of rows not deleted.
        return parent.isValid() ? 0 : int(m_data->visibleRows().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_data->fields.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Display and edit both give the shown text, so an editor starts from what the grid shows.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        const QVector<int> &vis = m_data->visibleRows();
        // Guards against a view asking for a row or column that no longer exists.
        if (index.row() >= vis.size() || index.column() >= m_data->fields.size())
            return QVariant();
        return m_data->textAt(vis[index.row()], index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (orientation == Qt::Horizontal)
            return section < m_data->fields.size() ? QVariant(m_data->fields[section].name) : QVariant();
        // The vertical header numbers visible rows from 1.
        return section + 1;
    }
    // An empty reset makes every view read the rows and columns again, used when the whole row set
    // is replaced.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // These begin and end pairs wrap one change to the rows so views move their rows without a
    // full reset; the caller changes rows between the two calls.
    void beginRemove(int visibleRow) { beginRemoveRows(QModelIndex(), visibleRow, visibleRow); }
    void endRemove() { endRemoveRows(); }
    void beginAppend(int visibleRow) { beginInsertRows(QModelIndex(), visibleRow, visibleRow); }
    void endAppend() { endInsertRows(); }
    void cell(int visibleRow, int col)
    {
        const QModelIndex i = index(visibleRow, col);
        Q_EMIT dataChanged(i, i);
    }

private:
    std::shared_ptr<RsData> m_data;
};

void RsData::resetModels()
{
    // The visible list is marked stale first so that the models, when views query them after the
    // reset, rebuild it from the new rows.
    visibleDirty = true;
    // A QPointer is null once its model has been deleted, so models freed by their parent are
    // skipped.
    for (const QPointer<RecordsetModel> &m : std::as_const(models))
        if (m)
            m->reset();
}

void RsData::cellChanged(int row, int col)
{
    if (models.isEmpty())
        return;
    const QVector<int> &vis = visibleRows();
    // lower_bound in the ascending visible list finds the row's visible position; a deleted row
    // has no position and nothing is emitted for it.
    const auto it = std::lower_bound(vis.begin(), vis.end(), row);
    if (it == vis.end() || *it != row)
        return;
    for (const QPointer<RecordsetModel> &m : std::as_const(models))
        if (m)
            m->cell(int(it - vis.begin()), col);
}

} // namespace

struct Recordset::Impl {
    QVariantList binds;         // values of the statement's ? marks, in order
    QString connectionName;
    QString error;
    bool open = false;
    QString baseTable;          // "" when the rows cannot be written back
    QString rowIdName;          // what reaches a row of baseTable by its number (rowIdName)
    QString unwritable;         // why rows of one table are not written back ("": not one table's)
    bool writeRefused = false;  // a value was given to such a row: the next batch says why it is not written
    std::shared_ptr<RsData> data = std::make_shared<RsData>();
    int cur = -1;               // index into data->rows; -1 BOF, rows.size() EOF

    bool load(const QString &jetSql, const QSqlDatabase &db);
    bool runSelectInto(sqlite3 *h, const QString &target, const QString &selectJet, const jetsql::Options &opt);
    // Returns rows.size(), the EOF position, when no visible row lies at or after i.
    int firstVisibleFrom(int i) const
    {
        const auto &rows = data->rows;
        while (i < rows.size() && (rows[i].state & Deleted))
            ++i;
        return i;
    }
    // Returns -1 when no visible row lies at or before i.
    int lastVisibleFrom(int i) const
    {
        const auto &rows = data->rows;
        while (i >= 0 && (rows[i].state & Deleted))
            --i;
        return i;
    }
    bool onRow() const { return cur >= 0 && cur < data->rows.size(); }
};

// SELECT … INTO: the new table gets the declared types of the selected columns, which a
// CREATE TABLE … AS SELECT would drop.
bool Recordset::Impl::runSelectInto(sqlite3 *h, const QString &target, const QString &selectJet,
                                    const jetsql::Options &opt)
{
    // The select is translated without a row number, so the new table gets only the selected
    // columns.
    const QString select = jetsql::translate(selectJet, opt).sql;
    QStringList defs;
    {
        // The statement is prepared only to read the result's column names and declared types; the
        // block ends it before the savepoint is opened.
        Stmt st;
        if (!st.prepare(h, select)) {
            error = lastSqliteError(h);
            return false;
        }
        const int n = sqlite3_column_count(st.s);
        for (int i = 0; i < n; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st.s, i));
            const char *decl = sqlite3_column_decltype(st.s, i);
            QString def = jetsql::quoteIdent(name);
            // A column with no declared type, such as an expression, is created without one.
            if (decl && *decl)
                def += QLatin1Char(' ') + QString::fromUtf8(decl);
            defs << def;
        }
    }
    // The savepoint makes creating and filling the table all or nothing.
    if (!execSql(h, QStringLiteral("SAVEPOINT es_select_into"), &error))
        return false;
    const QString create = QStringLiteral("CREATE TABLE %1 (%2)").arg(jetsql::quoteIdent(target), defs.join(QStringLiteral(", ")));
    const QString insert = QStringLiteral("INSERT INTO %1 %2").arg(jetsql::quoteIdent(target), select);
    if (!execSql(h, create, &error) || !execSql(h, insert, &error)) {
        // Rolling back to the savepoint and then releasing it removes any table just made and
        // closes the savepoint, leaving the database as before.
        execSql(h, QStringLiteral("ROLLBACK TO es_select_into"), nullptr);
        execSql(h, QStringLiteral("RELEASE es_select_into"), nullptr);
        return false;
    }
    return execSql(h, QStringLiteral("RELEASE es_select_into"), &error);
}

bool Recordset::Impl::load(const QString &jetSql, const QSqlDatabase &db)
{
    // Everything is cleared before any check, so each failure below leaves a closed recordset with
    // no fields or rows, and the models are reset to show that.
    open = false;
    error.clear();
    baseTable.clear();
    rowIdName.clear();
    unwritable.clear();
    writeRefused = false;
    cur = -1;
    RsData &dd = *data;
    dd.fields.clear();
    dd.origins.clear();
    dd.index.clear();
    dd.rows.clear();
    dd.deletedCount = 0;

    sqlite3 *h = handleOf(db);
    if (jetSql.trimmed().isEmpty() || !h) {
        error = h ? QStringLiteral("empty statement") : QStringLiteral("the database connection is not open");
        dd.resetModels();
        return false;
    }
    jetsql::registerFunctions(h);
    jetsql::Options opt;
    // The date columns the statement touches are passed to the translation.
    opt.dateColumns = dateColumns(h, jetSql);

    QString target, selectJet;
    // A SELECT … INTO yields no rows: open reports only whether the table was made and filled.
    if (jetsql::splitSelectInto(jetSql, &target, &selectJet)) {
        if (!binds.isEmpty()) {
            error = QStringLiteral("SELECT … INTO takes no parameters");
            dd.resetModels();
            return false;
        }
        open = runSelectInto(h, target, selectJet, opt);
        dd.resetModels();
        return open;
    }

    // The first translation asks for the row number as an extra first column, so that each row can
    // later be written back.
    opt.addRowid = true;
    jetsql::Translation tr = jetsql::translate(jetSql, opt);
    // Each row keeps its number, read through the name no column hides; the rows of a table
    // without one are read only.
    if (tr.rowidAdded) {
        rowIdName = dbinternal::rowIdName(h, tr.baseTable);
        // With no free name for the row number the rows are read only; the reason is kept only
        // when the source is a table, so a view leaves unwritable empty.
        if (rowIdName.isEmpty()) {
            Stmt table;
            if (table.prepare(h, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                                     .arg(sqlQuote(tr.baseTable)))
                && sqlite3_step(table.s) == SQLITE_ROW)
                unwritable = db_no_row_id_text(tr.baseTable);
            opt.addRowid = false;
        }
        opt.rowidName = rowIdName;
        // The statement is translated again so the row number is read through the name found.
        tr = jetsql::translate(jetSql, opt);
    }
    Stmt st;
    const auto bindAll = [&]() {
        for (int i = 0; i < binds.size(); ++i)
            if (bindValue(st.s, i + 1, binds[i]) != SQLITE_OK)
                return false;
        return true;
    };
    // When the statement with a row number does not prepare, it is tried once more without one; a
    // statement that never asked for one fails at once.
    if (!st.prepare(h, tr.sql)) {
        if (!tr.rowidAdded) {
            error = lastSqliteError(h);
            dd.resetModels();
            return false;
        }
        // A view or a table without a row identity: read-only rows.
        opt.addRowid = false;
        tr = jetsql::translate(jetSql, opt);
        if (!st.prepare(h, tr.sql)) {
            error = lastSqliteError(h);
            dd.resetModels();
            return false;
        }
    }
    // Both the count and each bind must succeed: a statement with more or fewer ? marks than
    // values is refused.
    if (sqlite3_bind_parameter_count(st.s) != binds.size() || !bindAll()) {
        error = QStringLiteral("the statement's parameters do not match its values");
        dd.resetModels();
        return false;
    }

    const int columns = sqlite3_column_count(st.s);
    // When a row number was added it is column 0 and is left out of the fields, so field i is
    // result column i + first.
    const int first = tr.rowidAdded ? 1 : 0;
    if (tr.rowidAdded) {
        const char *table = sqlite3_column_table_name(st.s, 0);
        // The table column 0 comes from names the base table; the translation's table name is used
        // when none is reported.
        baseTable = table ? QString::fromUtf8(table) : tr.baseTable;
    }
    for (int i = first; i < columns; ++i) {
        FieldInfo f;
        f.name = QString::fromUtf8(sqlite3_column_name(st.s, i));
        const char *decl = sqlite3_column_decltype(st.s, i);
        f.declaredType = decl ? QString::fromUtf8(decl) : QString();
        f.kind = fieldKindOf(f.declaredType);
        QString origin;
        const char *table = sqlite3_column_table_name(st.s, i);
        const char *col = sqlite3_column_origin_name(st.s, i);
        // A field is writable only when it comes straight from a column of the base table,
        // compared without case; expressions and other tables' columns keep an empty origin.
        if (!baseTable.isEmpty() && table && col && QString::fromUtf8(table).compare(baseTable, Qt::CaseInsensitive) == 0)
            origin = QString::fromUtf8(col);
        // The index is keyed by lower-case name; when two fields share a name the later one wins.
        dd.index.insert(f.name.toLower(), int(dd.fields.size()));
        dd.fields.push_back(f);
        dd.origins.push_back(origin);
    }

    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        Row r;
        r.values.resize(columns - first);
        if (tr.rowidAdded)
            r.rowid = sqlite3_column_int64(st.s, 0);
        for (int i = first; i < columns; ++i)
            r.values[i - first] = columnValue(st.s, i);
        dd.rows.push_back(std::move(r));
    }
    // A step that ends in an error drops every row read so far, so a partial result is never kept.
    if (rc != SQLITE_DONE) {
        error = lastSqliteError(h);
        dd.fields.clear();
        dd.origins.clear();
        dd.index.clear();
        dd.rows.clear();
        baseTable.clear();
        dd.resetModels();
        return false;
    }
    open = true;
    // The cursor starts at row 0; with no rows eof() and bof() both hold since recordCount() is 0.
    cur = 0;
    dd.resetModels();
    return true;
}

Recordset::Recordset() : d(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

bool Recordset::open(const QString &jetSql, const QSqlDatabase &db)
{
    return open(jetSql, db, QVariantList());
}

bool Recordset::open(const QString &jetSql, const QSqlDatabase &db, const QVariantList &binds)
{
    d->binds = binds;
    d->connectionName = db.connectionName();
    if (d->load(jetSql, db))
        return true;
    // Only the failing path logs the statement and the reason; lastError() keeps the reason.
    qCWarning(lcDb).noquote() << "query failed:" << jetSql << "--" << d->error;
    return false;
}

// Opens the columns of table with no rows and no base table, so setValue refuses every field of it
// while addNew still adds rows.
bool Recordset::openColumns(const QString &table, const QSqlDatabase &db)
{
    d->binds.clear();
    d->connectionName = db.connectionName();
    d->open = false;
    d->error.clear();
    d->baseTable.clear();
    d->rowIdName.clear();
    d->unwritable.clear();
    d->writeRefused = false;
    d->cur = -1;
    RsData &dd = *d->data;
    dd.fields = db_table_columns(table, db);
    dd.origins = QVector<QString>(dd.fields.size());
    dd.index.clear();
    dd.rows.clear();
    dd.deletedCount = 0;
    for (int i = 0; i < dd.fields.size(); ++i)
        dd.index.insert(dd.fields[i].name.toLower(), i);
    dd.resetModels();
    if (dd.fields.isEmpty()) {
        d->error = QStringLiteral("no such table: ") + table;
        return false;
    }
    d->open = true;
    d->cur = 0;
    return true;
}

bool Recordset::isOpen() const { return d->open; }
QString Recordset::lastError() const { return d->error; }

int Recordset::fieldCount() const { return int(d->data->fields.size()); }

FieldInfo Recordset::field(int index) const
{
    return index >= 0 && index < d->data->fields.size() ? d->data->fields[index] : FieldInfo();
}

QVector<FieldInfo> Recordset::fields() const { return d->data->fields; }

int Recordset::fieldIndex(const QString &name) const
{
    return d->data->index.value(name.toLower(), -1);
}

int Recordset::recordCount() const { return int(d->data->rows.size()) - d->data->deletedCount; }

bool Recordset::eof() const
{
    // EOF also holds whenever no visible row remains, wherever the cursor is.
    return recordCount() == 0 || d->cur >= d->data->rows.size();
}

bool Recordset::bof() const
{
    return recordCount() == 0 || d->cur < 0;
}

int Recordset::absolutePosition() const
{
    // Off a row, or with no visible rows, the position is 0.
    if (!d->onRow() || recordCount() == 0)
        return 0;
    // With nothing deleted, indexes and positions match: cur + 1.
    if (d->data->deletedCount == 0)
        return d->cur + 1;
    const QVector<int> &vis = d->data->visibleRows();
    // Counting visible indexes up to cur gives the 1-based position: with visible rows {0, 2, 3}
    // and cur 2 the position is 2.
    return int(std::upper_bound(vis.begin(), vis.end(), d->cur) - vis.begin());
}

void Recordset::setAbsolutePosition(int pos)
{
    const int n = recordCount();
    // Below 1 moves to BOF, above the count to EOF; otherwise the position maps back through the
    // visible list.
    if (pos < 1) {
        d->cur = -1;
    } else if (pos > n) {
        d->cur = int(d->data->rows.size());
    } else {
        d->cur = d->data->deletedCount == 0 ? pos - 1 : d->data->visibleRows()[pos - 1];
    }
}

void Recordset::moveFirst()
{
    d->cur = d->firstVisibleFrom(0);
}

void Recordset::moveLast()
{
    const int i = d->lastVisibleFrom(int(d->data->rows.size()) - 1);
    // With no visible row the cursor goes to EOF.
    d->cur = i < 0 ? int(d->data->rows.size()) : i;
}

void Recordset::moveNext()
{
    // At EOF moveNext does nothing; otherwise it skips deleted rows.
    if (d->cur >= d->data->rows.size())
        return;
    d->cur = d->firstVisibleFrom(d->cur + 1);
}

QVariant Recordset::value(int column) const
{
    if (!d->onRow() || column < 0 || column >= d->data->fields.size())
        return QVariant();
    const QVariant &v = d->data->rows[d->cur].values[column];
    if (!v.isValid() || v.isNull())
        return QVariant();
    // A date kept as text is given back as a QDateTime; text that does not parse gives null.
    if (d->data->fields[column].kind == FieldKind::Date) {
        const QDateTime dt = storedDate(v);
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    return v;
}

QVariant Recordset::value(const QString &name) const
{
    return value(fieldIndex(name));
}

QString Recordset::text(const QString &name) const
{
    const int col = fieldIndex(name);
    if (!d->onRow() || col < 0)
        return QString();
    return d->data->textAt(d->cur, col);
}

bool Recordset::setValue(const QString &name, const QVariant &value)
{
    const int col = fieldIndex(name);
    // This is set before the other checks, so a write to a row of a table without a row number
    // makes the next updateBatch fail with that reason even when nothing else is pending.
    if (d->onRow() && col >= 0 && !d->unwritable.isEmpty())
        d->writeRefused = true;
    // Refused off a row, for an unknown field, when the rows have no base table, or for a field
    // with no origin column.
    if (!d->onRow() || col < 0 || d->baseTable.isEmpty() || d->data->origins[col].isEmpty())
        return false;
    Row &row = d->data->rows[d->cur];
    // A deleted row takes no values.
    if (row.state & Deleted)
        return false;
    const FieldInfo &f = d->data->fields[col];
    QVariant stored;
    const bool null = !value.isValid() || value.isNull();
    if (!null) {
        const int type = value.metaType().id();
        switch (f.kind) {
        case FieldKind::Text: {
            const QString s = value.toString();
            const int size = textSize(f.declaredType);
            // Length is counted in QString units: with VARCHAR(50) a 51-character text is refused
            // rather than cut.
            if (size > 0 && s.size() > size)
                return false;
            stored = s;
            break;
        }
        case FieldKind::Date: {
            QDateTime dt;
            if (type == QMetaType::QDateTime)
                dt = value.toDateTime();
            else if (type == QMetaType::QDate)
                dt = QDateTime(value.toDate(), QTime(0, 0));
            else
                dt = jetParseDate(value.toString());
            // An unparsable date, or one storableDate refuses, is refused.
            if (!dt.isValid() || !storableDate(dt.date()))
                return false;
            stored = jetDateText(dt);
            break;
        }
        case FieldKind::Integer:
        case FieldKind::Other: {
            const auto range = wholeRange(f);
            // A Boolean keeps the classic form a yes/no column is written with (-1 or 0), as
            // it always did outside INTEGER columns.
            if (range && !(type == QMetaType::Bool && f.kind == FieldKind::Other)) {
                // A value off the column's whole-number range, or no number at all, is refused; a
                // kept value is the rounded integer.
                const auto whole = wholeValue(value, *range);
                if (!whole)
                    return false;
                stored = *whole;
            } else if (type == QMetaType::QString && realType(f.declaredType)) {
                bool ok = false;
                const double x = value.toString().trimmed().toDouble(&ok);
                if (!ok || !std::isfinite(x))
                    return false;
                stored = x;
            } else if ((type == QMetaType::Double || type == QMetaType::Float) && !std::isfinite(value.toDouble())) {
                return false;   // no column holds an infinite or undefined number
            } else {
                stored = value;
            }
            break;
        }
        }
    }
    // A null stays an invalid QVariant and binds as NULL when written.
    row.values[col] = stored;
    // The change bits are sized on the first change only, so unchanged rows carry none.
    if (row.changed.isEmpty())
        row.changed.resize(int(row.values.size()));
    row.changed.setBit(col);
    // An added row stays only Added, so it is inserted rather than updated.
    if (!(row.state & Added))
        row.state |= Modified;
    d->data->cellChanged(d->cur, col);
    return true;
}

void Recordset::addNew()
{
    if (!d->open)
        return;
    // The new row's change bits are sized but all clear, so a row given no values is inserted with
    // DEFAULT VALUES.
    Row r;
    r.values.resize(d->data->fields.size());
    r.changed.resize(int(d->data->fields.size()));
    r.state = Added;
    RsData &dd = *d->data;
    // The new row's visible position is the current count of visible rows, since it goes at the
    // end.
    const int visibleRow = recordCount();
    for (const QPointer<RecordsetModel> &m : std::as_const(dd.models))
        if (m)
            m->beginAppend(visibleRow);
    dd.rows.push_back(std::move(r));
    dd.visibleDirty = true;
    // The cursor moves to the new row, so setValue calls that follow fill it.
    d->cur = int(dd.rows.size()) - 1;
    for (const QPointer<RecordsetModel> &m : std::as_const(dd.models))
        if (m)
            m->endAppend();
}

void Recordset::deleteCurrent()
{
    if (!d->onRow())
        return;
    Row &row = d->data->rows[d->cur];
    if (row.state & Deleted)
        return;
    RsData &dd = *d->data;
    // The visible position is read before the row is flagged, while it is still visible.
    const int visibleRow = absolutePosition() - 1;
    for (const QPointer<RecordsetModel> &m : std::as_const(dd.models))
        if (m)
            m->beginRemove(visibleRow);
    // The row stays in rows, flagged, until a batch writes the delete.
    row.state |= Deleted;
    ++dd.deletedCount;
    dd.visibleDirty = true;
    for (const QPointer<RecordsetModel> &m : std::as_const(dd.models))
        if (m)
            m->endRemove();
}

bool Recordset::updateBatch()
{
    RsData &dd = *d->data;
    bool pending = false;
    for (const Row &r : std::as_const(dd.rows))
        if (r.state != Unchanged) {
            pending = true;
            break;
        }
    // Nothing to write and no refused write: the batch succeeds without touching the database.
    if (!pending && !d->writeRefused)
        return true;
    if (d->baseTable.isEmpty()) {
        d->error = d->unwritable.isEmpty() ? QStringLiteral("这个查询的行不是一个表的行，不能写回数据库") : d->unwritable;
        return false;
    }
    // The connection is looked up by its name without opening it.
    sqlite3 *h = handleOf(QSqlDatabase::database(d->connectionName, false));
    if (!h) {
        d->error = QStringLiteral("the database connection is not open");
        return false;
    }
    // The name read when the rows were may since have become a column's (another program's
    // ALTER TABLE … ADD COLUMN rowid): the rows keep their numbers, reached by the name that
    // reaches them now.
    const QString id = dbinternal::rowIdName(h, d->baseTable);
    if (id.isEmpty()) {
        d->error = db_no_row_id_text(d->baseTable);
        return false;
    }
    d->rowIdName = id;
    const QString table = jetsql::quoteIdent(d->baseTable);
    // The outer savepoint lets any failure below take back every row already written in this
    // batch.
    if (!execSql(h, QStringLiteral("SAVEPOINT es_batch"), &d->error))
        return false;

    // Every row is reached by its number alone and each statement must reach exactly that row:
    // OR ABORT overrides a REPLACE a column's constraint asks for, which would delete another
    // row that meets the new values, so such a clash refuses the batch instead.
    const auto rollBack = [&](const QString &why) {
        // Sets the reason, then rolls back to the batch savepoint and releases it, so nothing of
        // the batch stays; it always returns false.
        d->error = why;
        execSql(h, QStringLiteral("ROLLBACK TO es_batch"), nullptr);
        execSql(h, QStringLiteral("RELEASE es_batch"), nullptr);
        return false;
    };
    const auto reachedOne = [&]() -> bool {
        // sqlite3_changes counts the rows the last statement changed, so 0 means the row was not
        // reached and more than 1 means other rows were changed as well.
        const int n = sqlite3_changes(h);
        if (n == 1)
            return true;
        rollBack(n == 0 ? QStringLiteral("表 %1 中要写的一行已经不在了，或被另一个程序的触发器拦下：什么都没有写入").arg(d->baseTable)
                        : QStringLiteral("写入表 %1 的一行时改到了 %2 行：已全部撤回，什么都没有写入").arg(d->baseTable).arg(n));
        return false;
    };
    // One row's statement, its verb then the conflict clause then the rest, with its values and,
    // for an update or a delete, the row's number after them; the outcome of its step.
    struct Statement {
        QString verb, rest;
    };
    // Values bind to positions 1 to n and the row number to n + 1, matching statements whose WHERE
    // mark comes last.
    const auto run = [&](const Statement &sql, const QString &conflict, const QVector<QVariant> &values, std::optional<qint64> rowid) {
        Stmt st;
        if (!st.prepare(h, sql.verb + conflict + sql.rest))
            return SQLITE_ERROR;
        for (int k = 0; k < values.size(); ++k)
            if (bindValue(st.s, k + 1, values[k]) != SQLITE_OK)
                return SQLITE_ERROR;
        if (rowid && sqlite3_bind_int64(st.s, int(values.size()) + 1, *rowid) != SQLITE_OK)
            return SQLITE_ERROR;
        return sqlite3_step(st.s);
    };
    // The columns the table holds under NOT NULL, and whether its statement names ROLLBACK
    // anywhere (a clause that would take back more than the batch).
    std::optional<QSet<QString>> notNull;
    bool mentionsRollback = false;
    const auto readConstraints = [&] {
        // Run at most once per batch, on the first NOT NULL refusal.
        notNull.emplace();
        Stmt cols;
        if (cols.prepare(h, QStringLiteral("SELECT name FROM pragma_table_info(%1) WHERE \"notnull\"").arg(sqlQuote(d->baseTable))))
            while (sqlite3_step(cols.s) == SQLITE_ROW)
                notNull->insert(columnValue(cols.s, 0).toString().toLower());
        Stmt create;
        // A statement that cannot be read counts as naming ROLLBACK, so the write-as-written retry
        // is then not tried.
        mentionsRollback = !create.prepare(h, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = %1 COLLATE NOCASE")
                                                  .arg(sqlQuote(d->baseTable)))
            || sqlite3_step(create.s) != SQLITE_ROW || columnValue(create.s, 0).toString().contains(QLatin1String("ROLLBACK"), Qt::CaseInsensitive);
    };
    // Writes one row under OR ABORT. A Null refused by NOT NULL may be one the column's own
    // clause turns into its default (NOT NULL ON CONFLICT REPLACE), which OR ABORT overrides:
    // the statement is then tried as written, and taken back, to learn the values SQLite gives
    // those columns, and made again under OR ABORT with them, so that the value SQLite gives is
    // stored while a unique key's REPLACE still deletes no other row. False with the reason in
    // *why.
    const auto write = [&](const Statement &sql, const QStringList &columns, QVector<QVariant> values, std::optional<qint64> rowid,
                           QString *why) {
        const QString abort = QStringLiteral(" OR ABORT");
        int rc = run(sql, abort, values, rowid);
        if (rc == SQLITE_DONE)
            return true;
        *why = lastSqliteError(h);
        // Only a NOT NULL refusal gets the retry below; any other failure ends the write with its
        // reason.
        if (sqlite3_extended_errcode(h) != SQLITE_CONSTRAINT_NOTNULL)
            return false;
        if (!notNull)
            readConstraints();
        QStringList given;
        QVector<int> at;
        for (int k = 0; k < values.size(); ++k)
            if ((!values[k].isValid() || values[k].isNull()) && notNull->contains(columns[k].toLower())) {
                given << jetsql::quoteIdent(columns[k]);
                at << k;
            }
        if (given.isEmpty() || mentionsRollback || !execSql(h, QStringLiteral("SAVEPOINT es_as_written"), nullptr))
            return false;
        bool read = false;
        // The retry runs with no conflict clause so the column's own ON CONFLICT clause applies,
        // and it must reach exactly one row before its values are read back.
        if (run(sql, QString(), values, rowid) == SQLITE_DONE && sqlite3_changes(h) == 1) {
            Stmt back;
            // An update reads back its own row number; an insert reads the row it just made.
            read = back.prepare(h, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(given.join(QStringLiteral(", ")), table, id))
                && sqlite3_bind_int64(back.s, 1, rowid ? *rowid : sqlite3_last_insert_rowid(h)) == SQLITE_OK
                && sqlite3_step(back.s) == SQLITE_ROW;
            for (int k = 0; read && k < at.size(); ++k)
                values[at[k]] = columnValue(back.s, k);
        }
        // A trigger's RAISE(ROLLBACK) has taken back the whole batch: nothing more is written.
        if (sqlite3_get_autocommit(h) != 0) {
            *why = lastSqliteError(h);
            return false;
        }
        // The trial write is taken back whether or not its values were read.
        execSql(h, QStringLiteral("ROLLBACK TO es_as_written"), nullptr);
        execSql(h, QStringLiteral("RELEASE es_as_written"), nullptr);
        if (!read)
            return false;
        // Written again under OR ABORT with the values SQLite gave, so a unique key's REPLACE
        // still cannot delete another row.
        rc = run(sql, abort, values, rowid);
        if (rc == SQLITE_DONE)
            return true;
        *why = lastSqliteError(h);
        return false;
    };
    QHash<int, qint64> newRowids;
    for (int i = 0; i < dd.rows.size(); ++i) {
        const Row &r = dd.rows[i];
        // Unchanged rows, and rows added and deleted before any write, are skipped.
        if (r.state == Unchanged || r.state == (Added | Deleted))
            continue;
        QString why;
        if (r.state & Deleted) {
            // A delete runs with no conflict clause and must reach exactly its one row.
            if (run({QStringLiteral("DELETE"), QStringLiteral(" FROM %1 WHERE %2 = ?").arg(table, id)}, QString(), {}, r.rowid) != SQLITE_DONE)
                return rollBack(lastSqliteError(h));
            if (!reachedOne())
                return false;
            continue;
        }
        QStringList cols;
        QVector<QVariant> values;
        for (int c = 0; c < r.values.size(); ++c)
            if (r.changed.size() > c && r.changed.testBit(c) && !dd.origins[c].isEmpty()) {
                cols << dd.origins[c];
                values << r.values[c];
            }
        QStringList quoted;
        for (const QString &c : std::as_const(cols))
            quoted << jetsql::quoteIdent(c);
        if (r.state & Added) {
            // An insert with no columns to write uses DEFAULT VALUES.
            Statement sql{QStringLiteral("INSERT"), QStringLiteral(" INTO %1 DEFAULT VALUES").arg(table)};
            if (!cols.isEmpty()) {
                QStringList marks;
                for (int k = 0; k < cols.size(); ++k)
                    marks << QStringLiteral("?");
                sql.rest = QStringLiteral(" INTO %1 (%2) VALUES (%3)").arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            }
            if (!write(sql, cols, values, std::nullopt, &why))
                return rollBack(why);
            if (!reachedOne())
                return false;
            // The new row number is kept aside and put on the row only after the whole batch is
            // released.
            newRowids.insert(i, sqlite3_last_insert_rowid(h));
        } else {
            // A modified row whose changed fields are all without origin has nothing to update.
            if (cols.isEmpty())
                continue;
            QStringList sets;
            for (const QString &c : std::as_const(quoted))
                sets << c + QStringLiteral(" = ?");
            if (!write({QStringLiteral("UPDATE"), QStringLiteral(" %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), id)}, cols,
                       values, r.rowid, &why))
                return rollBack(why);
            if (!reachedOne())
                return false;
        }
    }
    // Releasing the outer savepoint ends the batch; when that fails it is rolled back so nothing
    // stays written.
    if (!execSql(h, QStringLiteral("RELEASE es_batch"), &d->error)) {
        execSql(h, QStringLiteral("ROLLBACK TO es_batch"), nullptr);
        execSql(h, QStringLiteral("RELEASE es_batch"), nullptr);
        return false;
    }

    // Written: the rows become plain rows, deleted ones go away.
    const bool hadDeleted = dd.deletedCount > 0;
    // curShift counts deleted rows before the cursor, so the cursor stays on the same row after
    // they are removed.
    int curShift = 0;
    QVector<Row> kept;
    kept.reserve(dd.rows.size() - dd.deletedCount);
    for (int i = 0; i < dd.rows.size(); ++i) {
        Row &r = dd.rows[i];
        if (r.state & Deleted) {
            if (i < d->cur)
                ++curShift;
            continue;
        }
        if (newRowids.contains(i))
            r.rowid = newRowids.value(i);
        r.state = Unchanged;
        r.changed = QBitArray();
        kept.push_back(std::move(r));
    }
    // No model signal is needed: deleted rows already left the views in deleteCurrent, so the
    // visible order is unchanged.
    if (hadDeleted) {
        dd.rows = std::move(kept);
        dd.deletedCount = 0;
        dd.visibleDirty = true;
        // For example with five rows, rows 1 and 2 deleted and cur 4, the cursor becomes 2; qMin
        // keeps an EOF cursor at the new end.
        d->cur = qMin(d->cur - curShift, int(dd.rows.size()));
    } else {
        dd.rows = std::move(kept);
    }
    return true;
}

QAbstractTableModel *Recordset::createModel(QObject *parent) const
{
    // The model shares the row data, so it keeps working when this recordset reloads or is
    // destroyed.
    auto *m = new RecordsetModel(d->data, parent);
    // Pointers to deleted models are dropped before the new one is added, so the list does not
    // grow with dead entries.
    d->data->models.removeAll(QPointer<RecordsetModel>());
    d->data->models.push_back(m);
    return m;
}
