/*
 * Draws a pen line between two points in the parent's coordinates, keeping the widget's geometry
 * just around the line so it stacks like any child control. Each setLine moves the widget and
 * repaints it.
 */
#include "widgets/linecontrol.h"

#include <QPainter>
#include <QtMath>

LineControl::LineControl(QWidget *parent)
    : QWidget(parent), m_pen(Qt::black, 1)
{
    // A line only decorates: clicks reach the controls beneath its covering rectangle.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    place();
}

LineControl::LineControl(double x1, double y1, double x2, double y2, QWidget *parent)
    : LineControl(parent)
{
    setLine(x1, y1, x2, y2);
}

void LineControl::setLine(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    place();
    update();
}

void LineControl::place()
{
    // With the 1-pixel pen the margin is 1 + 1 = 2, so a line from (10,5) to (30,5) covers 8,3 to
    // 32,7, which is 24×4 pixels.
    const int margin = int(qCeil(qMax<qreal>(m_pen.widthF(), 1.0) / 2.0)) + 1;
    const int left = int(qFloor(qMin(m_x1, m_x2))) - margin;
    const int top = int(qFloor(qMin(m_y1, m_y2))) - margin;
    const int right = int(qCeil(qMax(m_x1, m_x2))) + margin;
    const int bottom = int(qCeil(qMax(m_y1, m_y2))) + margin;
    setGeometry(left, top, right - left, bottom - top);
}

void LineControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(m_pen);
    p.translate(-x(), -y());
    p.drawLine(line());
}
