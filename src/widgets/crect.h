#pragma once
// The rectangle behind the sizing frames: four edges taken from a control and put back into
// it, converted between a container's client coordinates and the screen, ordered, and
// tested for a point. A line control (LineControl) is read and written through its end points
// and remembers the direction it was drawn in.
#include <QRectF>
#include <QtGlobal>

class QWidget;

class CRect {
public:
    // Bits of reversalFlags().
    enum : quint16 { ReversedX = 1, ReversedY = 2 };

    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;

    qint32 Width() const { return Right - Left; }
    void setWidth(qint32 value) { Right = Left + value; }
    qint32 Height() const { return Bottom - Top; }
    void setHeight(qint32 value) { Bottom = Top + value; }

    // Takes the rectangle from the control (a LineControl through its end points).
    void SetRectToCtrl(const QWidget *ctl);
    // Takes the rectangle from a control's geometry given with fractions (left, top, width, height).
    void SetRectToGeometry(const QRectF &geometry);
    // Puts the rectangle into the control (a LineControl keeps its drawn direction).
    void SetCtrlToRect(QWidget *ctl);
    // Screen coordinates -> client coordinates of container. ctl is not used.
    void ScreenToTwips(const QWidget *ctl, const QWidget *container);
    // Client coordinates of container -> screen coordinates. ctl is not used.
    void TwipsToScreen(const QWidget *ctl, const QWidget *container);
    void NormalizeRect();
    // Left and top edges are inside, right and bottom edges outside.
    bool PtInRect(float x, float y) const;

    quint16 reversalFlags() const { return m_flags; }

    // Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4).
    static qint32 roundHalfEven(double v);

private:
    quint16 m_flags = 0;
};
