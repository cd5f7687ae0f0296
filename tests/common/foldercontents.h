#pragma once
// Every entry under a folder (hidden ones too) with its content, a link with where it points:
// to see that nothing there changed.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

inline QMap<QString, QByteArray> contentsOf(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        QByteArray what = "folder";
        if (f.isSymLink()) {
            what = "link to " + f.symLinkTarget().toUtf8();
        } else if (f.isFile()) {
            QFile file(f.filePath());
            what = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
        out.insert(QDir(dir).relativeFilePath(f.filePath()), what);
    }
    return out;
}
