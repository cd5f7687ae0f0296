/*
 * Implements the measuring arithmetic behind the editor's tools. slope feeds line_angle, which
 * angleDegrees turns into degrees. distance scales the pixel differences before squaring them.
 * PathLength and OutlineArea keep a running sum that each new point extends, and OutlineArea adds
 * its closing edge in close(). Every result text goes through the one rounding helper, fixed.
 */
#include "images/editor/measure.h"

#include <QtMath>
#include <cmath>

namespace measure {

namespace {
constexpr double kPi = 3.14159265358979;

QString fixed(double value, int decimals)
{
    // Halves away from zero, as the station's number format has always rounded.
    const double f = std::pow(10.0, decimals);
    // Rounding the magnitude and then restoring the sign rounds halves away from zero, so -2.345
    // gives -2.35. The 1e-9 nudge lifts a product such as 2.345 * 100, which lands just under
    // 234.5, over the half so that it rounds up to 235.
    double r = std::round(std::fabs(value) * f + 1e-9) / f;
    // A negative value that rounds to 0, such as -0.001, stays 0 so it prints "0.00" and not
    // "-0.00".
    if (value < 0 && r != 0)
        r = -r;
    return QString::number(r, 'f', decimals);
}
} // namespace

double slope(const QPointF &a, const QPointF &b)
{
    if (a.x() == b.x())
        return kVertical;
    return (a.y() - b.y()) / (a.x() - b.x());
}

double line_angle(double k1, double k2)
{
    // Parallel lines, including two vertical ones, make no angle.
    if (k1 == k2)
        return 0;
    // A slope product of -1 means the lines are perpendicular; the formula at the end would divide
    // by zero here.
    if (std::fabs(k1 * k2 + 1) < 1e-8)
        return kPi / 2;
    // After the swap, a vertical line (if there is one) is always k1.
    if (std::fabs(k2 - kVertical) < 1e-8)
        std::swap(k1, k2);
    if (std::fabs(k1 - kVertical) < 1e-8) {
        // For a negative k2 this exceeds pi/2. For example, k2 = -1 gives 3pi/4, which the next
        // step folds back to pi/4.
        double h = kPi / 2 - std::atan(k2);
        if (h > kPi / 2)
            h = kPi - h;
        return h;
    }
    // This is tan of the angle between the lines; fabs keeps the result acute. k1 = 0 and k2 = 1
    // give atan(1) = pi/4.
    return std::atan(std::fabs((k2 - k1) / (k1 * k2 + 1)));
}

double angleDegrees(const QPointF &p1, const QPointF &p2, const QPointF &p3)
{
    return 180 * line_angle(slope(p1, p2), slope(p2, p3)) / kPi;
}

double distance(const QPointF &a, const QPointF &b, double scale)
{
    const double dx = (a.x() - b.x()) * scale;
    const double dy = (a.y() - b.y()) * scale;
    return std::sqrt(dx * dx + dy * dy);
}

QString fixed2(double value)
{
    return fixed(value, 2);
}

QString angleText(double degrees)
{
    return fixed2(degrees) + QStringLiteral("°");
}

void PathLength::lineTo(const QPointF &p, double scale)
{
    m_sum += distance(m_last, p, scale);
    m_last = p;
}

void OutlineArea::lineTo(const QPointF &p, double scale)
{
    // This is the trapezoid under the edge: its x width times the mean of its two y values. For a
    // 10 x 10 square drawn from (0,0) at scale 1, only the top edge adds (10 * 20) / 2 = 100.
    m_sum += (scale * (m_last.x() - p.x())) * (scale * std::fabs(p.y() + m_last.y())) / 2;
    m_last = p;
}

void OutlineArea::close(double scale)
{
    m_sum += scale * (m_last.x() - m_first.x()) * scale * std::fabs(m_last.y() + m_first.y()) / 2;
    m_last = m_first;
}

double OutlineArea::area() const
{
    return std::fabs(m_sum);
}

bool rulerScale(double displayPixels, double realLength, double *scale)
{
    // Written as !(x > 0), the test also turns away NaN. With 100 pixels for 5 real units, the
    // scale is 0.05 per pixel.
    if (!(displayPixels > 0) || !(realLength > 0) || !std::isfinite(displayPixels) || !std::isfinite(realLength))
        return false;
    *scale = realLength / displayPixels;
    return true;
}

} // namespace measure
