#include "platform/rtf/rtfreader.h"
#include <QTextDocument>
bool readRtf(const QByteArray &rtf, QTextDocument *doc)
{
    if (!rtf.trimmed().startsWith("{\\rtf"))
        return false;
    doc->clear();
    return true;
}
