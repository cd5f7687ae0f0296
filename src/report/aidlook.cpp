#include "report/aidlook.h"

#include <QPalette>
#include <QWidget>

namespace aidlook {

QFont font()
{
    QFont f(QStringLiteral("宋体"), 10);
    f.setPointSizeF(10.5);
    return f;
}

QColor back() { return QColor(128, 255, 255); }
QColor annotationBack() { return QColor(0xFF, 0xFF, 0xC0); }

void setBackground(QWidget *w, const QColor &c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

} // namespace aidlook
