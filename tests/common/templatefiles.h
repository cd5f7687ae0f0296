#pragma once
// What the template store's tests write and compare: GBK index lines, the bytes of a file, and
// tree entries.
#include "model/templatestore.h"
#include "platform/gbk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

namespace templatefiles {

inline QByteArray g(const char *utf8)
{
    return toGbk(QString::fromUtf8(utf8));
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline TemplateEntry entry(const QString &text, const QString &tag, const TemplateTree &children = {})
{
    TemplateEntry e;
    e.text = text;
    e.tag = tag;
    e.children = children;
    return e;
}

} // namespace templatefiles
