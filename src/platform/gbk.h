#pragma once
// The Chinese ANSI code page (GBK, 936) used by every settings, phrase and index file.
#include <QByteArray>
#include <QString>
#include <QStringList>

QString fromGbk(const QByteArray &bytes);
QByteArray toGbk(const QString &text);
// True when every character of text has a GBK encoding.
bool gbkCanEncode(const QString &text);
// How a refusal says that a text holds a character GBK cannot (the file would keep "?" in its
// place): "含有无法保存的字符。", after the name of what was typed.
QString gbkLossWords();

// Whole text files in GBK. readGbkLines splits on \r\n, \n or \r and drops a final empty line.
bool readGbkFile(const QString &path, QString *text);
QStringList readGbkLines(const QString &path);
// Written aside and renamed into place.
bool writeGbkFile(const QString &path, const QString &text);
