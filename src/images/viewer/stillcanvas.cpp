/*
 * A widget that paints one held picture, at natural size or stretched over the widget, then runs
 * the optional overlay callback over it.
 */
#include "images/viewer/stillcanvas.h"

#include <QPainter>

StillCanvas::StillCanvas(QWidget *parent, bool autoSize)
    : QWidget(parent), m_autoSize(autoSize)
{
}

void StillCanvas::setImage(const QImage &image)
{
    m_image = image;
    // A null picture shrinks an auto-sized box to 0 × 0.
    if (m_autoSize)
        resize(image.isNull() ? QSize(0, 0) : image.size());
    update();
}

void StillCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_image.isNull()) {
        if (m_stretch) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(rect(), m_image);
        } else {
            p.drawImage(0, 0, m_image);
        }
    }
    if (overlay)
        overlay(p);
}
