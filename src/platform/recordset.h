#pragma once
// The recordset every query of the station reads its rows through (platform/db.h opens the
// shared one; a caller may open its own on any connection).
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class QAbstractTableModel;
class QObject;

// Type classes of a column, told apart by its declared type.
enum class FieldKind { Text, Date, Integer, Other };

struct FieldInfo {
    QString name;
    QString declaredType;
    FieldKind kind = FieldKind::Other;
};

// A client-side, static, batch-optimistic recordset: every row in memory, changes kept
// until updateBatch() writes them in one transaction.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Opens on a Jet SQL text over a connection. A statement that returns no rows
    // (DELETE, DROP TABLE, SELECT … INTO) runs and leaves an open, empty recordset.
    bool open(const QString &jetSql, const QSqlDatabase &db);
    // The same with values for the statement's ? marks, in order (a QDate or QDateTime binds
    // its stored text form). A count of values other than the count of marks fails.
    bool open(const QString &jetSql, const QSqlDatabase &db, const QVariantList &binds);
    // Opens on the columns of a table alone, from the schema: the field list of
    // "select * from <table>" without reading a row (however many the table holds).
    bool openColumns(const QString &table, const QSqlDatabase &db);
    bool isOpen() const;
    QString lastError() const;

    int fieldCount() const;
    FieldInfo field(int index) const;
    QVector<FieldInfo> fields() const;       // in table order
    int fieldIndex(const QString &name) const;  // -1 when absent; names compared without case

    int recordCount() const;
    bool eof() const;
    bool bof() const;
    int absolutePosition() const;            // 1-based; 0 when at BOF/EOF
    void setAbsolutePosition(int pos);
    void moveFirst();
    void moveLast();
    void moveNext();

    QVariant value(const QString &name) const;     // of the current row; invalid when absent
    QVariant value(int column) const;
    QString text(const QString &name) const;       // value as text; "" for Null
    bool setValue(const QString &name, const QVariant &value);  // Null = QVariant()

    void addNew();                           // appends an empty row and makes it current
    void deleteCurrent();                    // marks the current row deleted
    bool updateBatch();                      // writes every change in one transaction

    // A read-only table model over the rows (for a grid); owned by the caller.
    QAbstractTableModel *createModel(QObject *parent = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
