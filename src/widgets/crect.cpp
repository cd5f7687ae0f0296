/*
 * Converts between controls and four integer edges, rounding geometries half to even. Line
 * controls are read and written through their end points, with flags recording which axes were
 * drawn backwards. The edges can also be mapped between screen and container coordinates, ordered,
 * and tested for a point.
 */
#include "widgets/crect.h"

#include "widgets/linecontrol.h"

#include <QWidget>
#include <cmath>
#include <utility>

qint32 CRect::roundHalfEven(double v)
{
    const double r = std::round(v);          // halves away from zero
    // Exact halves that std::round sent to an odd number step back one toward zero: 2.5 → 3 → 2
    // and −2.5 → −3 → −2, while 3.5 stays 4.
    if (std::fabs(v - std::trunc(v)) == 0.5 && std::fmod(r, 2.0) != 0.0)
        return qint32(r - std::copysign(1.0, v));
    return qint32(r);
}

void CRect::SetRectToCtrl(const QWidget *ctl)
{
    m_flags = 0;
    if (!ctl)
        return;
    if (const auto *line = qobject_cast<const LineControl *>(ctl)) {
        Left = roundHalfEven(line->X1());
        Top = roundHalfEven(line->Y1());
        Right = roundHalfEven(line->X2());
        Bottom = roundHalfEven(line->Y2());
        // The edges keep the drawn order: X1 50 and X2 10 give Left 50, Right 10 and ReversedX.
        if (Right < Left)
            m_flags |= ReversedX;
        if (Bottom < Top)
            m_flags |= ReversedY;
        return;
    }
    SetRectToGeometry(QRectF(ctl->geometry()));
}

void CRect::SetRectToGeometry(const QRectF &g)
{
    m_flags = 0;
    // The far edges are summed before rounding, so 10.5 + 10.5 gives 21.
    Left = roundHalfEven(g.x());
    Top = roundHalfEven(g.y());
    Right = roundHalfEven(g.x() + g.width());
    Bottom = roundHalfEven(g.y() + g.height());
}

void CRect::SetCtrlToRect(QWidget *ctl)
{
    if (!ctl)
        return;
    if (auto *line = qobject_cast<LineControl *>(ctl)) {
        // The flags are read against ordered edges: with Left 10, Right 50 and ReversedX, the line
        // runs from x 50 to x 10. The edges are ordered afterwards as well.
        const double x1 = (m_flags & ReversedX) ? Right : Left;
        const double x2 = (m_flags & ReversedX) ? Left : Right;
        const double y1 = (m_flags & ReversedY) ? Bottom : Top;
        const double y2 = (m_flags & ReversedY) ? Top : Bottom;
        line->setLine(x1, y1, x2, y2);
        NormalizeRect();
        return;
    }
    NormalizeRect();
    ctl->setGeometry(Left, Top, Right - Left, Bottom - Top);
}

void CRect::ScreenToTwips(const QWidget *, const QWidget *container)
{
    if (!container)
        return;
    // Each corner is mapped on its own; a null container leaves the edges untouched.
    const QPoint a = container->mapFromGlobal(QPoint(Left, Top));
    const QPoint b = container->mapFromGlobal(QPoint(Right, Bottom));
    Left = a.x();
    Top = a.y();
    Right = b.x();
    Bottom = b.y();
}

void CRect::TwipsToScreen(const QWidget *, const QWidget *container)
{
    if (!container)
        return;
    const QPoint a = container->mapToGlobal(QPoint(Left, Top));
    const QPoint b = container->mapToGlobal(QPoint(Right, Bottom));
    Left = a.x();
    Top = a.y();
    Right = b.x();
    Bottom = b.y();
}

void CRect::NormalizeRect()
{
    if (Left > Right)
        std::swap(Left, Right);
    if (Top > Bottom)
        std::swap(Top, Bottom);
}

bool CRect::PtInRect(float x, float y) const
{
    return double(Left) <= x && x < double(Right) && double(Top) <= y && y < double(Bottom);
}
