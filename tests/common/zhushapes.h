#pragma once
// zhu as another program with write access to kv.mdb may leave it: a column that takes the name
// of the row number (with or without a default, holding other rows' numbers, or generated from
// others), a column whose clash replaces the row it meets, a column whose Null takes its default,
// a table without row numbers. The rows stay; the station's own
// triggers on zhu go with a table made anew, as they would.
#include <QSqlDatabase>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>

namespace zhushapes {

// Every shape, by name.
inline QStringList names()
{
    return {QStringLiteral("rowid column"), QStringLiteral("rowid column with a default"),
            QStringLiteral("rowid column holding other rows' numbers"), QStringLiteral("generated rowid column"),
            QStringLiteral("unique replace"), QStringLiteral("not null replace"), QStringLiteral("without rowid"),
            QStringLiteral("all three names taken")};
}

// Whether the station can reach a row of zhu in that shape by its number.
inline bool addressable(const QString &shape)
{
    return shape != QLatin1String("without rowid") && shape != QLatin1String("all three names taken");
}

inline bool run(const QSqlDatabase &db, const QStringList &statements, QString *error)
{
    for (const QString &s : statements) {
        QSqlQuery q(db);
        if (!q.exec(s)) {
            if (error)
                *error = q.lastError().text() + QStringLiteral(" in ") + s;
            return false;
        }
    }
    return true;
}

// zhu made anew from its own statement changed by edit, its rows copied over (select: what
// each row of the new table holds).
template <typename Edit>
bool remake(const QSqlDatabase &db, Edit edit, QString *error, const QString &select = QStringLiteral("*"))
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'zhu'")) || !q.next()) {
        if (error)
            *error = QStringLiteral("no zhu");
        return false;
    }
    QString sql = q.value(0).toString();
    q.finish();
    sql.replace(QRegularExpression(QStringLiteral("^CREATE TABLE\\s+\"?zhu\"?")), QStringLiteral("CREATE TABLE zhu_shape"));
    edit(sql);
    return run(db,
               {sql, QStringLiteral("INSERT INTO zhu_shape SELECT %1 FROM zhu").arg(select), QStringLiteral("DROP TABLE zhu"),
                QStringLiteral("ALTER TABLE zhu_shape RENAME TO zhu")},
               error);
}

// Gives zhu of db the shape.
inline bool reshape(const QSqlDatabase &db, const QString &shape, QString *error = nullptr)
{
    if (shape == QLatin1String("rowid column"))
        return run(db, {QStringLiteral("ALTER TABLE zhu ADD COLUMN rowid INTEGER")}, error);
    if (shape == QLatin1String("rowid column with a default"))
        return run(db, {QStringLiteral("ALTER TABLE zhu ADD COLUMN rowid INTEGER DEFAULT 0")}, error);
    // Each row's column names the next row's number (the last the first's). Made anew: zhu's
    // change log made before the column came would read it.
    if (shape == QLatin1String("rowid column holding other rows' numbers"))
        return remake(db, [](QString &sql) { sql.insert(sql.lastIndexOf(QLatin1Char(')')), QStringLiteral(", rowid INTEGER")); }, error,
                      QStringLiteral("*, _rowid_ % (SELECT max(_rowid_) FROM zhu) + 1"));
    // Two rows to each value, listed by no pragma_table_info.
    if (shape == QLatin1String("generated rowid column"))
        return run(db, {QStringLiteral("ALTER TABLE zhu ADD COLUMN rowid INTEGER AS (标识号 % 2)")}, error);
    if (shape == QLatin1String("all three names taken"))
        return run(db,
                   {QStringLiteral("ALTER TABLE zhu ADD COLUMN rowid INTEGER DEFAULT 0"),
                    QStringLiteral("ALTER TABLE zhu ADD COLUMN _rowid_ INTEGER DEFAULT 0"),
                    QStringLiteral("ALTER TABLE zhu ADD COLUMN oid INTEGER DEFAULT 0")},
                   error);
    if (shape == QLatin1String("unique replace"))
        return remake(db, [](QString &sql) { sql.replace(QStringLiteral("检查所见 LONGTEXT"), QStringLiteral("检查所见 LONGTEXT UNIQUE ON CONFLICT REPLACE")); },
                      error);
    if (shape == QLatin1String("not null replace"))
        return remake(db, [](QString &sql) {
            sql.replace(QStringLiteral("检查所见 LONGTEXT"), QStringLiteral("检查所见 LONGTEXT NOT NULL ON CONFLICT REPLACE DEFAULT ''"));
        }, error);
    if (shape == QLatin1String("without rowid"))
        return remake(db, [](QString &sql) {
            sql.insert(sql.lastIndexOf(QLatin1Char(')')), QStringLiteral(", PRIMARY KEY (标识号)"));
            sql += QStringLiteral(" WITHOUT ROWID");
        }, error);
    if (error)
        *error = QStringLiteral("no shape ") + shape;
    return false;
}

// Every row of zhu but those of number skip, each value as SQLite quotes it (its type and every
// byte), in the order of the number.
inline QStringList rowsBut(const QSqlDatabase &db, int skip)
{
    QStringList columns;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT name FROM pragma_table_info('zhu')"));
        while (q.next())
            columns << QStringLiteral("quote(`%1`)").arg(q.value(0).toString());
    }
    QStringList rows;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT %1 FROM zhu WHERE 标识号 IS NOT %2 ORDER BY 标识号, 姓名").arg(columns.join(QStringLiteral(" || '|' || ")))
                    .arg(skip)))
        return {QStringLiteral("error: ") + q.lastError().text()};
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

} // namespace zhushapes
