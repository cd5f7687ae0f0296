#pragma once
// The arithmetic of the image editor's measuring tools, free of widgets: the angle between two
// legs, distances, the length of a freehand path and the area inside a freehand outline, all
// in real units through a scale (real units per pixel), and the result texts.
//
// Sums are kept in double and rounded only when a result is shown, so a long path or a large
// outline does not collect rounding errors step by step.
#include <QPointF>
#include <QString>

namespace measure {

// Stands for the slope of a vertical line.
inline constexpr double kVertical = 1e308;

// (y1 - y2) / (x1 - x2) of the two end points, kVertical when both x are equal.
double slope(const QPointF &a, const QPointF &b);
// The acute angle in radians (0 to pi/2) between two lines given by their slopes.
double line_angle(double k1, double k2);
// The acute angle in degrees between the legs p1-p2 and p2-p3 (0 to 90).
double angleDegrees(const QPointF &p1, const QPointF &p2, const QPointF &p3);

// Length of a-b in real units.
double distance(const QPointF &a, const QPointF &b, double scale);

// "###0.00": at least one integer digit, no thousands separator, halves away from zero.
QString fixed2(double value);
// The angle text printed on the picture: "60.00°".
QString angleText(double degrees);

// A freehand path: start at the press, extend at every move.
class PathLength {
public:
    void start(const QPointF &p) { m_last = p; m_sum = 0; }
    void lineTo(const QPointF &p, double scale);
    double length() const { return m_sum; }
    QPointF last() const { return m_last; }

private:
    QPointF m_last;
    double m_sum = 0;
};

// A freehand outline closed from its last point back to its first: the trapezoid (shoelace)
// sum, whose sign follows the drawing direction; area() is its absolute value.
class OutlineArea {
public:
    void start(const QPointF &p) { m_first = m_last = p; m_sum = 0; }
    void lineTo(const QPointF &p, double scale);
    // Adds the closing edge; the outline can then only be started again.
    void close(double scale);
    double signedSum() const { return m_sum; }
    double area() const;
    QPointF first() const { return m_first; }
    QPointF last() const { return m_last; }

private:
    QPointF m_first, m_last;
    double m_sum = 0;
};

// Real units per pixel of a ruler; false (scale untouched) when either length is not above 0.
bool rulerScale(double displayPixels, double realLength, double *scale);

} // namespace measure
