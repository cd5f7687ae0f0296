#include "model/phraselibrary.h"

#include "platform/gbk.h"

// A missing file reads as nothing: the reads fail and leave the result empty.
QStringList readPhraseLibrary(const QString &path)
{
    return readGbkLines(path);
}

QString phraseLibraryText(const QString &path)
{
    QString text;
    readGbkFile(path, &text);
    return text;
}

bool writePhraseLibrary(const QString &path, const QString &editorText)
{
    QString text = editorText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return writeGbkFile(path, text);
}
