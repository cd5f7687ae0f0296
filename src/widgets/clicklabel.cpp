#include "widgets/clicklabel.h"

#include <QMouseEvent>

// The events are taken here: a label passes them on to its parent, and the tab under the
// close cross or under its caption must not see the same click again.
void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        Q_EMIT released();
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
    }
    event->accept();
}
