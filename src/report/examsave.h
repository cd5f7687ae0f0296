#pragma once
// One save of an examination, made whole or not at all. A save writes the record row, the
// report's bodies and layout and, the first time, the examination counter and the numbering
// of the numbered fields. A kill or a power cut between those writes used to leave a mix
// (a new row over old bodies, a row without its counter step), and the counter set back
// gave the number to the next patient.
//
// The order, with the save journal as the point of no return:
//   0. the journal <app>/saving.jnl names the files about to be staged (nothing else);
//   1. every file is written beside its target as "<target>.saving" (the targets untouched);
//   2. the journal is replaced by the whole one (renamed over it, so one of the two always
//      stands): the row's input, the staged files and the settings to write;
//   3. the row is written (one database transaction);
//   4. each staged file is renamed onto its target;
//   5. the settings are written;
//   6. the ".saving" leftovers of its folders go, then the journal.
// From step 0 to 6 a journal on disk names every folder a staged file can be in, so a kill
// leaves none that no journal names. Killed before 2, the previous save stands whole and the
// next start removes the ".saving" files of the folders the first journal names; killed after
// 2, the next start finds the journal and makes steps 3 to 6 again (each can be made twice
// with the same result) and says so, with the examination's number. A journal that cannot be
// finished then (a folder refusing the rename, the database locked) stays until it is: its
// number is used up, and each later save tries it again first and begins only once it is done.
// Every file is written where its name says, in the
// examination's own folder: a folder that a link takes out of the station folder takes no save,
// and a link at a staged name is removed, never written through. No widgets here.
#include "model/examfolder.h"
#include "model/examrecord.h"
#include "model/numbering.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

namespace examsave {

struct Plan {
    records::RecordInput record;                     // .opened: an update, else the insert
    QVector<std::pair<QString, QByteArray>> files;   // target path and content
    QVector<records::IniWrite> settings;             // written after the files
};

// <app folder>saving.jnl
QString journalPath();
// The staged name of a target.
QString stagedPath(const QString &target);
// The examination folder's check, shared with every other write into it (model/examfolder).
using examfolder::isExamFolder;
using examfolder::leadsOutTo;
using examfolder::outsideStationNotice;
// Removes the staged files left in folder, links among them (broken ones too), never what a
// link points to.
void removeStagedFiles(const QString &folder);

// A save the journal shows unfinished is finished now. number is empty when there was none
// (or only a save killed before its whole journal, whose staged files are removed now);
// ok is false when it could not be finished (the journal stays for the next start, unless
// what failed was a link at a staged name: what the save staged there is lost, and error names
// its file). Once a save is finished, the ".saving" leftovers of the folders it names are
// removed too. A journal
// that names a file outside the folder of its examination (or, before its number, outside
// any examination's folder), or a setting other than the counter and the numbering, is no
// save's: it is removed (the log says why) and nothing it names is touched but the staged
// files in the folders of the station's examinations among them.
struct Recovery {
    QString number;
    bool opened = false;
    bool ok = true;         // finished (with rowGone: its files, not its row)
    bool rowGone = false;   // the row its earlier save wrote is no longer in zhu: not made again
    QString error;
    QString blocked;   // the journal's name is taken by a folder: no save can be made
    // What is said of each folder left as it is, as a link takes it out of the station folder:
    // the one a dropped journal names, a settings file's whose killed writes were not swept.
    QStringList refused;
};
Recovery finishInterrupted();
// What the operator is told of a recovery that found a save (number not empty): finished, or
// not yet, why, and that no other save can be made until it is.
QString recoveryNotice(const Recovery &r);
// What is said of an examination whose row an earlier save wrote and that zhu no longer holds,
// after "它的" (its): "记录已经不在表 zhu 中了（…）".
QString rowGoneText();
// The number of the examination whose save the journal on disk holds unfinished (the start or
// a save could not finish it): that number is used up, its folder needed, and no other save
// begins before it is finished. Empty when there is none.
QString pendingNumber();

struct Outcome {
    bool ok = false;
    bool rowWritten = false;        // the row (and with it the number) is in the database
    // The database's answer. row.rowGone: the row an earlier save wrote is no longer in zhu and
    // was not made again; the files were written all the same (error empty) or as far as error says.
    records::SaveOutcome row;
    QString number;                 // the examination saved
    QString error;                  // a file that could not be written (or its folder); empty otherwise
    bool diskFull = false;          // error found no room left on the disk
    QString leadsTo;                // error is a folder that leads out of the station folder, to here
    Recovery earlier;               // an unfinished earlier save, tried again first (number empty: none)
    QString refused;                // the save did not begin: the whole message; empty otherwise
};

// Makes the save; the caller tells the operator what went wrong. An unfinished earlier save
// is finished first; while it cannot be, or while the database file in use has been replaced
// by another, nothing of this save is written (refused).
Outcome run(const Plan &plan);

// removeStagedFiles, unless the journal on disk names folder: a save the start could not
// finish, whose staged files wait for the next start.
void removeUncoveredStagedFiles(const QString &folder);

// Tests stop a save after a step (1 to 5) as a kill would: nothing after it runs, nothing is
// cleaned up. 0 lets saves run to the end.
void setStopAfterForTesting(int step);

} // namespace examsave
