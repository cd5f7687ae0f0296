#pragma once
// A line drawn on a container, placed by its end points in the parent's coordinates (pixels).
// The widget keeps its own geometry just large enough to cover the line and its pen, so it
// can sit among other child controls like any of them.
#include <QPen>
#include <QWidget>

class LineControl : public QWidget {
    Q_OBJECT
public:
    explicit LineControl(QWidget *parent = nullptr);
    LineControl(double x1, double y1, double x2, double y2, QWidget *parent = nullptr);

    double X1() const { return m_x1; }
    double Y1() const { return m_y1; }
    double X2() const { return m_x2; }
    double Y2() const { return m_y2; }
    // Sets all four end points at once (one geometry update).
    void setLine(double x1, double y1, double x2, double y2);
    QLineF line() const { return QLineF(m_x1, m_y1, m_x2, m_y2); }

    QPen pen() const { return m_pen; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void place();

    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    QPen m_pen;
};
