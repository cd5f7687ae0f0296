#pragma once
// Moves and resizes one control lying on a canvas: a left press on the editable control starts
// a move, eight square handles around the selected control start a resize, a rubber band
// drawn in inverting colours follows the mouse, and on the left release the control takes the
// new rectangle and the handles come back around it. Each host window decides the canvas, the
// editable controls, whether moves count, the handle size and what follows a release.
#include "widgets/crect.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QVector>
#include <functional>

class QWidget;
class QMouseEvent;

class SizingFrame : public QObject {
    Q_OBJECT
public:
    enum DragState { Idle = 0, Moving = 1, Resizing = 2 };

    explicit SizingFrame(QWidget *canvas, QObject *parent = nullptr);
    ~SizingFrame() override;

    // Creates the eight handles (picHandle) on the canvas, size x size pixels, hidden, with
    // their size pointers; clears the selection. Call once when the host loads.
    void init_size_handles(int size = 10, const QColor &color = Qt::yellow);
    // Places the handles around frame_rect when a control is selected, then shows or hides
    // all eight (with nothing selected they reappear where they last stood).
    void ShowHandles(bool bShowHandles);
    // Starts moving control (press inside it).
    void begin_frame_move(QWidget *control);
    // Inverts the band's pixels; drawing it twice leaves the canvas as it was.
    void draw_rubber_band();

    // The control a canvas press looks for (only while it is visible).
    void setEditable(QWidget *control) { m_editable = control; }
    QWidget *editable() const { return m_editable; }
    // When false, moving changes nothing: the press still selects and the release still reports.
    void setMoveEnabled(bool on) { m_moveEnabled = on; }
    // Selects control without a press (the handles follow at the next ShowHandles(true)).
    void setSelectedControl(QWidget *control);
    // Run after every left release that ends a drag.
    std::function<void()> on_frame_changed;

    QWidget *canvas() const { return m_canvas; }
    QVector<QWidget *> picHandle;
    CRect frame_rect;                    // canvas pixels at rest, screen pixels during a drag
    QPointer<QWidget> selected_control;
    int drag_state = Idle;
    int drag_handle = 0;
    QPoint grab_offset;
    bool bandShown() const { return m_bandShown; }

    // The mouse, as the event handlers see it (positions are global screen pixels).
    void canvasPress(const QPoint &canvasPos, const QPoint &globalPos, Qt::MouseButton button);
    void handlePress(int index, const QPoint &globalPos);
    void mouseMove(const QPoint &globalPos);
    void canvasRelease(const QPoint &globalPos, Qt::MouseButton button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Band;
    QPoint confine(const QPoint &globalPos) const;
    void endDrag();

    QWidget *m_canvas;
    Band *m_band = nullptr;
    QPointer<QWidget> m_editable;
    bool m_moveEnabled = true;
    bool m_bandShown = false;
    QRect m_confineRect;                 // screen pixels; empty: not confined
};
