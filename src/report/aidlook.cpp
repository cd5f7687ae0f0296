/*
 * Builds the shared 宋体 10.5 font and the two background colours of a report page's writing aids.
 */
#include "report/aidlook.h"

namespace aidlook {

QFont font()
{
    QFont f(QStringLiteral("宋体"), 10);
    f.setPointSizeF(10.5);
    return f;
}

QColor back() { return QColor(128, 255, 255); }
QColor annotationBack() { return QColor(0xFF, 0xFF, 0xC0); }

} // namespace aidlook
