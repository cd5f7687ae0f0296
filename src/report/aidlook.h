#pragma once
// The look the writing aids of a report page share: their font and background colours.
#include <QColor>
#include <QFont>

namespace aidlook {
QFont font();                     // 宋体 10.5
QColor back();                    // the aids' light cyan
QColor annotationBack();          // the annotation list and editor: light yellow
} // namespace aidlook
