/*
 * Draws the crop outline as a 3-pixel green rectangle or ellipse inset inside its widget, letting
 * every mouse event through.
 */
#include "images/sizing/cropshape.h"

#include <QPainter>

CropShape::CropShape(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CropShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(QColor(0, 255, 0), 3));
    p.setBrush(Qt::NoBrush);
    const QRect r = rect().adjusted(1, 1, -2, -2);
    if (m_shape == Oval)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}
