#pragma once
// The conversion of the old template folders (<app>/diagnose_tpt/) into the template store:
// old template classes (boi/<name>.boi, parts for all of them in file_tpt/) and old phrase
// lists (ci/<name>.ci, which become the classes "<name>(词库)"). Index files are copied
// byte for byte; the old folders are left as they are. Widget-free.
#include <QString>
#include <QStringList>

// True when diagnose_tpt exists (folder or file) and its marker yizhuan.zh does not.
bool oldTemplatesWaiting(const QString &appDir);

// Copies what the pattern (a folder followed by a file-name pattern with * and ?) matches
// into folder `to`, folders with their contents, replacing files of the same names; each file
// is written aside and renamed into place. Paths that could not be copied go to *failed.
// True when everything was copied.
bool CopyPath(const QString &from, const QString &to, QStringList *failed = nullptr);

struct OldTemplateConversion {
    QStringList classes;    // the classes made or replaced, in the order converted
    QStringList failures;   // one line for each copy or folder that failed
};

// Converts the old template classes (copym) and the old phrase classes (copyc), then writes
// the marker when nothing failed.
OldTemplateConversion convertOldTemplates(const QString &appDir);
// The two halves; each adds to `result`.
void copym(const QString &appDir, OldTemplateConversion *result);
void copyc(const QString &appDir, OldTemplateConversion *result);
