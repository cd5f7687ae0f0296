#pragma once
// Where the zoom viewer's lens takes its square from and where it stands, how the viewer's
// stored place is read back, and where the full-screen view puts its picture; free of widgets.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace zoomgeo {

inline constexpr int kLensSize = 160;            // the lens, pixels
inline constexpr int kMaxStoredPlace = 8000;     // twips: a stored left or top beyond it opens at 0

// Side of the square of the picture the lens enlarges: 160 / factor, rounded (factor 2..5).
int lensSide(int factor);
// At the press: the square that ends at the cursor.
QRect lensSourceAtPress(const QPoint &cursor, int factor);
// While the left button moves: the square centred on the cursor.
QRect lensSourceAtMove(const QPoint &cursor, int factor);
// The lens's top-left corner, in the coordinates the picture box's pos() is given in, so
// that the lens is centred on the cursor.
QPoint lensPlaceAtMove(const QPoint &pictureBoxPos, const QPoint &cursor);
// The cursor has left the picture box (the lens hides until the next press).
bool cursorOutside(const QPoint &cursor, const QSize &pictureBox);

// A stored left or top (twips text already read as a number): below 0 or beyond 8000 gives 0.
int storedPlace(double twips);

// The picture's place on the full-screen view: as large as fits inside the screen with the
// picture's proportions, centred both ways.
QRect fullScreenRect(const QSize &screen, const QSize &picture);

} // namespace zoomgeo
