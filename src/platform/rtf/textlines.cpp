#include "platform/rtf/textlines.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>

namespace textlines {

QString controlText(const QTextDocument *doc)
{
    // Paragraph breaks (plain text's LF, a selection's U+2029) become the control's CR LF.
    QString text = doc->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

int documentPosition(const QTextDocument *doc, int pos)
{
    if (pos <= 0)
        return 0;
    int extra = 0;   // LFs of the CR LF pairs before the block
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int start = b.position() + extra;
        const int len = b.length() - 1;
        if (pos <= start + len + 1 || !b.next().isValid())
            return b.position() + qMin(pos - start, len);
        ++extra;
    }
    return 0;
}

int lineCount(const QTextDocument *doc)
{
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        n += qMax(1, b.layout()->lineCount());
    return n;
}

QString lineText(const QTextDocument *doc, int line)
{
    if (line < 0)
        return {};
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int n = qMax(1, b.layout()->lineCount());
        if (line < n) {
            if (b.layout()->lineCount() == 0)
                return b.text();
            const QTextLine l = b.layout()->lineAt(line);
            QString t = b.text().mid(l.textStart(), l.textLength());
            t.replace(QChar::LineSeparator, QLatin1Char(' '));
            return t;
        }
        line -= n;
    }
    return {};
}

int lineFromChar(const QTextDocument *doc, int pos)
{
    const int dp = documentPosition(doc, pos);
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const int lines = qMax(1, b.layout()->lineCount());
        if (dp < b.position() + b.length() || !b.next().isValid()) {
            if (b.layout()->lineCount() == 0)
                return n;
            const QTextLine l = b.layout()->lineForTextPosition(qMin(dp - b.position(), b.length() - 1));
            return n + (l.isValid() ? l.lineNumber() : lines - 1);
        }
        n += lines;
    }
    return n;
}

QStringList allLines(const QTextDocument *doc)
{
    QStringList out;
    const int n = lineCount(doc);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(lineText(doc, i));
    return out;
}

QVector<int> lineOfEveryChar(const QTextDocument *doc, int length)
{
    QVector<int> out;
    out.reserve(length);
    for (int p = 0; p < length; ++p)
        out.append(lineFromChar(doc, p));
    return out;
}

void prepareBoxDocument(QTextDocument *doc, const QFont &font)
{
    doc->setDefaultFont(font);
    QTextOption opt = doc->defaultTextOption();
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(opt);
}

void layOut(QTextDocument *doc, double wrapWidth)
{
    if (doc->textWidth() != wrapWidth)
        doc->setTextWidth(wrapWidth);
    doc->documentLayout()->documentSize();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
}

} // namespace textlines
