#pragma once
// Internals of the Jet → SQLite translation, shared by db.cpp and its tests. Callers outside
// src/platform use jetToSqlite() from db.h.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace jetsql {

struct Options {
    // Lower-case names of date columns of the tables the statement names: a text literal
    // compared with one of them is normalised like a #…# literal.
    QSet<QString> dateColumns;
    // For a plain single-table SELECT, select the hidden row identity as the first column,
    // through rowidName: the name that reaches the row number (a column may take "rowid").
    bool addRowid = false;
    QString rowidName = QStringLiteral("rowid");
};

struct Translation {
    QString sql;
    bool rowidAdded = false;   // first result column is the hidden row identity
    QString baseTable;         // the table of a single-table SELECT, as written
};

Translation translate(const QString &jetSql, const Options &options = {});

// "SELECT … INTO target FROM …": the target table and the statement without "INTO target".
bool splitSelectInto(const QString &jetSql, QString *target, QString *selectJet);

// Every identifier of the statement (words and [bracketed] names), for finding the tables
// it names.
QStringList identifiers(const QString &jetSql);

// SQLite identifier quoting: `name` with every ` doubled, a form SQLite never reads as a text
// literal (an unknown name fails the statement).
QString quoteIdent(const QString &name);

// Registers the Jet functions the translation maps to (jet_year, jet_val …) on a connection.
void registerFunctions(sqlite3 *db);

// The leading number of a text, read as the classic Val() reads it.
double val(const QString &text);

} // namespace jetsql

// The hidden column name that carries the row identity.
inline constexpr const char *kRowidColumn = "es_rowid__";
