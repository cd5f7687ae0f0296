#pragma once
// A throw-away station folder for tests: a copy of the installation in station/ with a fresh
// kv.mdb made from its schema, set as the application folder, the hooks connected as a run
// connects them (frame/wiring), and the dialog seam scripted.
// Its foot switch has an idle line of its own: no test touches a real serial port.
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QTemporaryDir>
#include <memory>

class StationFixture {
public:
    // withDatabase: also create kv.mdb from station/kv.sql.
    explicit StationFixture(bool withDatabase = true);
    ~StationFixture();
    bool isValid() const { return m_ok; }
    QString dir() const;                       // ends with "/"
    QString path(const QString &relative) const;
    QString setIni() const;
    QString dbPath() const;

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    bool m_ok = false;
};

class ExamDocument;
// Puts doc's stills in imageDir, an image/ folder: its examination folder becomes the folder
// above; its number and month folder stay.
void placeStills(ExamDocument &doc, const QString &imageDir);
// Gives doc the number id, its folders as they are.
void placeNumber(ExamDocument &doc, const QString &id);

class W_MDI;
// A new fixture in st, and the station started on it as a run starts it (its start-up form
// loaded): the main window, or null when either failed.
W_MDI *startStation(std::unique_ptr<StationFixture> &st);

class w_rpt;
// Makes the current report window on the installed standard template (two bodies), active,
// with the focus on its first body.
w_rpt *loadStandardReport(const StationFixture &station);

// The row of zhu holding examination number id, column by column as an opening reads it;
// empty when there is no such single row.
QVector<QPair<QString, QVariant>> storedExamRow(const QString &id);

// Closes the main window and everything it made, and lets the windows it scheduled for
// deletion go, so the next start or the fixture's removal finds no window of the last one.
void unloadStation();

// Copies a folder tree; returns false on the first failure.
bool copyTree(const QString &from, const QString &to);
// Creates an SQLite database at path from the statements of a schema file (separated by ';').
bool createDatabaseFromSchema(const QString &schemaFile, const QString &path, QString *error = nullptr);
