/*
 * Maps a QTextDocument's blocks and wrapped lines onto the text the rich-edit control shows, where
 * each paragraph break and each line separator takes the two characters CR LF. Positions are
 * converted by walking the blocks from the first and adding up each block's control length plus 2.
 * Line numbers are found by adding up each block's laid-out line count, counting at least 1 per
 * block. The line queries read each block's QTextLayout, so they follow the box's wrapping once
 * layOut has laid the document out at its width.
 */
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
    // U+2029 becomes LF first, so the next replace turns it into CR LF together with every other
    // LF.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

namespace {
// Characters a block's text takes in the control's text: a line separator (Shift+Enter)
// becomes CR LF there, like a paragraph break.
int controlLength(const QString &blockText)
{
    return int(blockText.size() + blockText.count(QChar::LineSeparator));
}
} // namespace

int documentPosition(const QTextDocument *doc, int pos)
{
    if (pos <= 0)
        return 0;
    int start = 0;   // the block's first character in the control's text
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        const int len = controlLength(text);
        // The block's CR sits at start+len and its LF at start+len+1, so positions on either stay
        // in this block; the last block takes any position beyond the end. Example: blocks "ab"
        // and "cd" give "ab\r\ncd": pos 3 (the LF) maps to 2, the end of "ab", and pos 4 maps to
        // 3, the first character of "cd".
        if (pos <= start + len + 1 || !b.next().isValid()) {
            if (len == text.size())
                return b.position() + qMin(pos - start, len);
            // Walk the block: both characters of a separator's CR LF are the separator.
            int t = start;
            for (int i = 0; i < text.size(); ++i) {
                t += text.at(i) == QChar::LineSeparator ? 2 : 1;
                if (pos < t)
                    return b.position() + i;
            }
            return b.position() + int(text.size());
        }
        start += len + 2;
    }
    // Reached only when the document has no block, since the last block always returns.
    return 0;
}

int textPosition(const QTextDocument *doc, int docPos)
{
    const QTextBlock b = doc->findBlock(docPos);
    if (!b.isValid())
        return 0;
    int start = 0;
    for (QTextBlock p = doc->begin(); p.isValid() && p != b; p = p.next())
        start += controlLength(p.text()) + 2;
    // Clamped, so a position on the block's separator counts as the block's end; separators in the
    // prefix count twice.
    const int inBlock = qBound(0, docPos - b.position(), int(b.text().size()));
    return start + controlLength(b.text().left(inBlock));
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
        // Here line is relative to the block, lowered by each earlier block's count.
        if (line < n) {
            if (b.layout()->lineCount() == 0)
                return b.text();
            const QTextLine l = b.layout()->lineAt(line);
            QString t = b.text().mid(l.textStart(), l.textLength());
            // A separator ending the line is shown as a space, so the text holds no break.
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
        // b.length() includes the block's separator, so a dp on it stays in this block.
        if (dp < b.position() + b.length() || !b.next().isValid()) {
            if (b.layout()->lineCount() == 0)
                return n;
            // b.length() - 1 is the position after the block's last character; if no line is found
            // there, the block's last line is used.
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
    // One walk over the blocks: each character's line, then the paragraph's CR LF on the
    // block's last line (a separator's CR LF on the line it ends).
    QVector<int> out;
    out.reserve(length);
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid() && out.size() < length; b = b.next()) {
        const QTextLayout *layout = b.layout();
        const int lines = qMax(1, layout->lineCount());
        const QString text = b.text();
        auto lineOf = [&](int i) {
            if (layout->lineCount() == 0)
                return n;
            const QTextLine l = layout->lineForTextPosition(i);
            return n + (l.isValid() ? l.lineNumber() : lines - 1);
        };
        for (int i = 0; i < text.size() && out.size() < length; ++i) {
            out.append(lineOf(i));
            if (text.at(i) == QChar::LineSeparator && out.size() < length)
                out.append(out.last());
        }
        // The paragraph's CR LF take the line of the block's end; for the last block these two are
        // kept only when length runs past its text.
        const int end = lineOf(int(text.size()));
        for (int k = 0; k < 2 && out.size() < length; ++k)
            out.append(end);
        n += lines;
    }
    while (out.size() < length)
        out.append(qMax(0, n - 1));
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
    // The results are discarded: these calls are made for the layout they carry out, up to the
    // last block, whose lines the queries above read.
    doc->documentLayout()->documentSize();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
}

} // namespace textlines
