#pragma once
// The Chinese ANSI code page (GBK, 936) used by every settings, phrase and index file.
#include <QByteArray>
#include <QString>
#include <QStringList>

QString fromGbk(const QByteArray &bytes);
QByteArray toGbk(const QString &text);
// True when every character of text has a GBK encoding.
bool gbkCanEncode(const QString &text);

// Whole text files in GBK. readGbkLines splits on \r\n, \n or \r and drops a final empty line.
bool readGbkFile(const QString &path, QString *text);
QStringList readGbkLines(const QString &path);
// Written aside and renamed into place.
bool writeGbkFile(const QString &path, const QString &text);
