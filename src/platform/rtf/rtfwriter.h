#pragma once
// QTextDocument -> RTF 1.x (code page 936) readable by the Windows rich-edit control.
#include <QByteArray>

class QTextDocument;

QByteArray writeRtf(const QTextDocument *doc);
