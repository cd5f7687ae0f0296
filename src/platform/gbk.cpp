/*
 * Converts between GBK bytes and Qt strings through one codec looked up on first use, and reads
 * and writes whole GBK text files, writing through writeFileAside.
 */
#include "platform/gbk.h"
#include "platform/savefile.h"

#include <QFile>
#include <QTextCodec>

namespace {
QTextCodec *gbk()
{
    // Runs once, on the first call; GB18030 serves where no codec is named GBK.
    static QTextCodec *codec = [] {
        QTextCodec *c = QTextCodec::codecForName("GBK");
        if (!c)
            c = QTextCodec::codecForName("GB18030");
        Q_ASSERT(c);
        return c;
    }();
    return codec;
}
}

QString fromGbk(const QByteArray &bytes)
{
    return gbk()->toUnicode(bytes);
}

QByteArray toGbk(const QString &text)
{
    return gbk()->fromUnicode(text);
}

bool gbkCanEncode(const QString &text)
{
    return gbk()->canEncode(text);
}

QString gbkLossWords()
{
    return QStringLiteral("含有无法保存的字符。");
}

bool readGbkFile(const QString &path, QString *text)
{
    QFile f(path);
    // A missing or unreadable file gives false and leaves *text untouched.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (text)
        *text = fromGbk(bytes);
    return true;
}

QStringList readGbkLines(const QString &path)
{
    QString text;
    if (!readGbkFile(path, &text))
        return {};
    // CR LF is joined first so it counts as one break: "a\r\nb" gives a, b.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves an empty last item: "a\nb\n" gives a, b.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeGbkFile(const QString &path, const QString &text)
{
    return writeFileAside(path, toGbk(text));
}
