/*
 * Widget-free geometry for the zoom viewer's lens, its stored place and the full-screen layout.
 */
#include "images/viewer/zoomgeometry.h"

#include <QtMath>

namespace zoomgeo {

int lensSide(int factor)
{
    // qMax stops a factor below 1 from dividing by zero. Factor 3 gives 160 / 3 = 53.3, rounded to
    // 53.
    return qRound(double(kLensSize) / qMax(1, factor));
}

QRect lensSourceAtPress(const QPoint &cursor, int factor)
{
    const int s = lensSide(factor);
    return QRect(cursor.x() - s, cursor.y() - s, s, s);
}

QRect lensSourceAtMove(const QPoint &cursor, int factor)
{
    const int s = lensSide(factor);
    return QRect(qRound(cursor.x() - s / 2.0), qRound(cursor.y() - s / 2.0), s, s);
}

QPoint lensPlaceAtMove(const QPoint &pictureBoxPos, const QPoint &cursor)
{
    return pictureBoxPos + cursor - QPoint(kLensSize / 2, kLensSize / 2);
}

bool cursorOutside(const QPoint &cursor, const QSize &pictureBox)
{
    return cursor.x() > pictureBox.width() || cursor.y() > pictureBox.height()
        || cursor.x() < 0 || cursor.y() < 0;
}

int storedPlace(double twips)
{
    // Example: 1500 twips gives 100 pixels, while 9000 or -15 gives 0.
    if (twips < 0 || twips > kMaxStoredPlace)
        return 0;
    return qRound(twips / 15.0);
}

QRect fullScreenRect(const QSize &screen, const QSize &picture)
{
    // An empty picture or screen gives an empty rectangle at the origin.
    if (picture.isEmpty() || screen.isEmpty())
        return QRect(QPoint(0, 0), QSize(0, 0));
    const QSize fitted = picture.scaled(screen, Qt::KeepAspectRatio);
    // Example: an 800 × 600 picture on a 1920 × 1080 screen becomes 1440 × 1080 at (240, 0).
    return QRect(QPoint((screen.width() - fitted.width()) / 2, (screen.height() - fitted.height()) / 2),
                 fitted);
}

} // namespace zoomgeo
