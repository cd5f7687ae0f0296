#pragma once
// A phrase library file (.hlt): one phrase a line, in GBK, CR LF between lines. The report's
// annotation library and the image editor's label library are such files; both show the lines
// as a pick list and edit the file whole as text.
#include <QString>
#include <QStringList>

// The phrases in file order, empty lines included; none when the file is missing or unreadable.
QStringList readPhraseLibrary(const QString &path);
// The whole file as an editor shows it; "" when the file is missing or unreadable.
QString phraseLibraryText(const QString &path);
// Writes an editor's text as the library (line ends made CR LF), aside and renamed into place.
// False when it could not be written: the old file is then left whole.
bool writePhraseLibrary(const QString &path, const QString &editorText);
