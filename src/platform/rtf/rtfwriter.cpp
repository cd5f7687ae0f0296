#include "platform/rtf/rtfwriter.h"
#include <QTextDocument>
QByteArray writeRtf(const QTextDocument *doc)
{
    Q_UNUSED(doc);
    return "{\\rtf1\\ansi\\ansicpg936\\deff0\r\n}\r\n";
}
