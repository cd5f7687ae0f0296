#pragma once
// RTF as the Windows rich-edit control writes it -> QTextDocument.
#include <QByteArray>

class QTextDocument;

// Replaces doc's content by the document in rtf. Damaged input (unbalanced braces, a cut-off
// file, garbage) yields whatever could be read. False when the data does not start as RTF.
bool readRtf(const QByteArray &rtf, QTextDocument *doc);
