#pragma once
// The crop region of a special capture or a clip's frame grab, drawn over its canvas; mouse
// presses go through to the canvas, whose sizing frame moves and resizes it.
#include <QWidget>

// The special-capture crop region drawn as a green outline 3 pixels wide.
class CropShape : public QWidget {
    Q_OBJECT
public:
    enum Shape { Rectangle = 0, Oval = 2 };
    explicit CropShape(QWidget *parent = nullptr);
    Shape shape() const { return m_shape; }
    void setShape(Shape s) { m_shape = s; update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape = Rectangle;
};
