#include "model/phraselibrary.h"

#include "platform/gbk.h"

#include <QFileInfo>

QStringList readPhraseLibrary(const QString &path)
{
    return QFileInfo::exists(path) ? readGbkLines(path) : QStringList();
}

QString phraseLibraryText(const QString &path)
{
    QString text;
    if (!QFileInfo::exists(path) || !readGbkFile(path, &text))
        return QString();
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
