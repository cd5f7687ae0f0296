#pragma once
// Checking what a report page's picture shows: where two renderings of it differ, and where a
// rectangle of the page (753 × 1097 pixels) falls on the picture (750 × 1061).
#include <QImage>
#include <QRect>

inline QRect changedArea(const QImage &a, const QImage &b)
{
    QRect area;
    if (a.size() != b.size())
        return QRect(QPoint(0, 0), b.size());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

inline QRect onPage(const QRect &page)
{
    const double sx = 750.0 / 753.0, sy = 1061.0 / 1097.0;
    return QRectF(page.x() * sx, page.y() * sy, page.width() * sx, page.height() * sy).toAlignedRect();
}
