#pragma once
// The display lines of a laid-out text document as the rich-edit control counts them, and
// positions in the control's text (paragraph breaks as CR LF). Widget-free: the report window's
// boxes and a body read from its file off screen count lines the same way.
#include <QString>
#include <QStringList>
#include <QVector>

class QFont;
class QTextDocument;

namespace textlines {
// The document's text as the control gives it: paragraphs joined by CR LF, and a line
// separator inside a paragraph (Shift+Enter) given as CR LF too; positions count it so.
QString controlText(const QTextDocument *doc);
// Text position (CR LF breaks) -> document position.
int documentPosition(const QTextDocument *doc, int textPos);
// Document position -> text position (CR LF breaks).
int textPosition(const QTextDocument *doc, int docPos);
// A paragraph with no line laid out counts as one line.
int lineCount(const QTextDocument *doc);
// No line break; empty past the end.
QString lineText(const QTextDocument *doc, int line);
int lineFromChar(const QTextDocument *doc, int textPos);
// Every display line, and the display line of every character of the control's text.
QStringList allLines(const QTextDocument *doc);
QVector<int> lineOfEveryChar(const QTextDocument *doc, int textLength);

// A document laid out as a report box lays out its text: the box's font, wrapped at
// wrapWidth pixels (words first, anywhere when a word is wider than the line).
void prepareBoxDocument(QTextDocument *doc, const QFont &font);
void layOut(QTextDocument *doc, double wrapWidth);
} // namespace textlines
