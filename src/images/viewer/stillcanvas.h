#pragma once
// A picture box for the viewers and the editor: it holds one picture (its persistent image),
// paints it at its top-left corner or stretched over its whole size, and optionally takes the
// picture's size whenever a picture is given to it.
#include <QImage>
#include <QWidget>
#include <functional>

class StillCanvas : public QWidget {
    Q_OBJECT
public:
    explicit StillCanvas(QWidget *parent = nullptr, bool autoSize = true);

    QImage image() const { return m_image; }
    bool hasPicture() const { return !m_image.isNull(); }
    // Takes the picture (sized to it when auto-sized) and repaints.
    void setImage(const QImage &image);
    // The picture drawn over the whole box instead of at its natural size.
    void setStretch(bool on) { m_stretch = on; update(); }
    // Drawn over the picture (lines that are controls, never part of the picture).
    std::function<void(QPainter &)> overlay;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    bool m_autoSize;
    bool m_stretch = false;
};
