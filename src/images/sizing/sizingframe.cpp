/*
 * Lets the user drag or resize a control on a canvas through an event filter installed on the
 * canvas and on eight handle widgets. A press on a handle starts Resizing, and a left press inside
 * the visible editable control starts Moving. Either one puts frame_rect into screen pixels and
 * grabs the mouse. Each move hides the band, changes frame_rect and shows the band again. The left
 * release converts frame_rect back, applies it to the selected control, shows the handles, ends
 * the drag and runs on_frame_changed. frame_rect, drag_state and m_bandShown are shared by all
 * these steps and by the Band's painting.
 */
#include "images/sizing/sizingframe.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

// The band lies over the whole canvas, lets the mouse through and inverts the pixels under
// its outline; hiding it gives the canvas back untouched.
class SizingFrame::Band : public QWidget {
public:
    explicit Band(SizingFrame *frame, QWidget *canvas)
        : QWidget(canvas), m_frame(frame)
    {
        setObjectName(QStringLiteral("rubberBand"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The band paints no background of its own, so the canvas stays visible except under the
        // inverted outline.
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(canvas->rect());
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // During a drag frame_rect holds screen pixels, so both corners are mapped from global
        // coordinates. normalized() keeps the outline drawn when a resize drags one edge past the
        // opposite one.
        const CRect &r = m_frame->frame_rect;
        const QPoint a = mapFromGlobal(QPoint(r.Left, r.Top));
        const QPoint b = mapFromGlobal(QPoint(r.Right, r.Bottom));
        QPainter p(this);
        // This composition mode inverts the canvas pixels under the pen, so the outline shows on
        // both light and dark images.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(a, b).normalized());
    }

private:
    SizingFrame *m_frame;
};

namespace {

// Which edges a handle moves, in handle order 0..7 (clockwise from the top-left corner).
struct HandleEdges {
    bool left, top, right, bottom;
    Qt::CursorShape cursor;
};
// Handle 4, for example, is the bottom-right corner: it moves the right and bottom edges and shows
// a diagonal cursor.
constexpr HandleEdges kHandles[8] = {
    {true, true, false, false, Qt::SizeFDiagCursor},
    {false, true, false, false, Qt::SizeVerCursor},
    {false, true, true, false, Qt::SizeBDiagCursor},
    {false, false, true, false, Qt::SizeHorCursor},
    {false, false, true, true, Qt::SizeFDiagCursor},
    {false, false, false, true, Qt::SizeVerCursor},
    {true, false, false, true, Qt::SizeBDiagCursor},
    {true, false, false, false, Qt::SizeHorCursor},
};

} // namespace

SizingFrame::SizingFrame(QWidget *canvas, QObject *parent)
    : QObject(parent ? parent : canvas)
    , m_canvas(canvas)
{
    m_band = new Band(this, canvas);
    // Moves count whatever the buttons (a drag begun with the right button goes on after its
    // release), so the canvas hears the mouse without a button held too.
    canvas->setMouseTracking(true);
    canvas->installEventFilter(this);
}

SizingFrame::~SizingFrame() = default;

void SizingFrame::init_size_handles(int size, const QColor &color)
{
    // Any earlier handles are deleted first, so calling this again still leaves exactly eight.
    qDeleteAll(picHandle);
    picHandle.clear();
    for (int i = 0; i < 8; ++i) {
        auto *h = new QWidget(m_canvas);
        h->setObjectName(QStringLiteral("picHandle"));
        h->setAutoFillBackground(true);
        QPalette p = h->palette();
        p.setColor(QPalette::Window, color);
        h->setPalette(p);
        h->resize(size, size);
        h->setCursor(kHandles[i].cursor);
        h->setMouseTracking(true);
        // The filter on each handle is what routes its presses to handlePress.
        h->installEventFilter(this);
        h->hide();
        h->raise();
        picHandle << h;
    }
    selected_control = nullptr;
}

void SizingFrame::setSelectedControl(QWidget *control)
{
    selected_control = control;
    if (control)
        frame_rect.SetRectToCtrl(control);
}

void SizingFrame::ShowHandles(bool bShowHandles)
{
    if (picHandle.size() != 8)
        return;
    if (bShowHandles && selected_control) {
        const int hw = picHandle[0]->width() / 2;
        const int hh = picHandle[0]->height() / 2;
        const CRect &r = frame_rect;
        // Handles are centred on the corners and edge midpoints. With size 10, hw is 5, and Left
        // 20 with Width() 100 gives midX = 70 - 5 = 65.
        const int midX = qRound(r.Left + r.Width() / 2.0) - hw;
        const int midY = qRound(r.Top + r.Height() / 2.0) - hh;
        const QPoint at[8] = {
            {r.Left - hw, r.Top - hh}, {midX, r.Top - hh}, {r.Right - hw, r.Top - hh},
            {r.Right - hw, midY}, {r.Right - hw, r.Bottom - hh}, {midX, r.Bottom - hh},
            {r.Left - hw, r.Bottom - hh}, {r.Left - hw, midY},
        };
        for (int i = 0; i < 8; ++i)
            picHandle[i]->move(at[i]);
    }
    for (QWidget *h : picHandle) {
        h->setVisible(bShowHandles);
        if (bShowHandles)
            h->raise();
    }
}

void SizingFrame::draw_rubber_band()
{
    // Acts as a toggle: each call flips visibility, so a hide before a change and a show after it
    // bracket every update.
    m_bandShown = !m_bandShown;
    m_band->setGeometry(m_canvas->rect());
    m_band->setVisible(m_bandShown);
    if (m_bandShown)
        m_band->raise();
    m_band->update();
}

QPoint SizingFrame::confine(const QPoint &globalPos) const
{
    if (m_confineRect.isEmpty())
        return globalPos;
    // QRect::right() and bottom() are the last pixel inside, so a confined cursor never leaves the
    // rectangle.
    return QPoint(qBound(m_confineRect.left(), globalPos.x(), m_confineRect.right()),
                  qBound(m_confineRect.top(), globalPos.y(), m_confineRect.bottom()));
}

void SizingFrame::begin_frame_move(QWidget *control)
{
    if (m_bandShown)
        draw_rubber_band();          // a drag already under way gives up its band
    ShowHandles(false);
    selected_control = control;
    const QPoint cursor = confine(QCursor::pos());
    frame_rect.SetRectToCtrl(control);
    frame_rect.TwipsToScreen(control, m_canvas);
    // The offset keeps the grabbed point under the cursor during the move. canvasPress overwrites
    // it with the press position itself.
    grab_offset = cursor - QPoint(frame_rect.Left, frame_rect.Top);
    m_canvas->update();
    draw_rubber_band();
    drag_state = Moving;
    // The cursor stays on the canvas while it carries the control.
    m_confineRect = QRect(m_canvas->mapToGlobal(QPoint(0, 0)), m_canvas->size());
}

void SizingFrame::canvasPress(const QPoint &canvasPos, const QPoint &globalPos, Qt::MouseButton button)
{
    // A right or middle press neither selects nor clears anything.
    if (button != Qt::LeftButton)
        return;
    if (m_editable && m_editable->isVisibleTo(m_canvas)) {
        CRect r;
        r.SetRectToCtrl(m_editable);
        if (r.PtInRect(canvasPos.x(), canvasPos.y())) {
            begin_frame_move(m_editable);
            grab_offset = globalPos - QPoint(frame_rect.Left, frame_rect.Top);
            return;
        }
    }
    // A press outside the editable control drops the selection and hides the handles.
    selected_control = nullptr;
    ShowHandles(false);
}

void SizingFrame::handlePress(int index, const QPoint &globalPos)
{
    Q_UNUSED(globalPos);
    if (index < 0 || index > 7)
        return;
    if (m_bandShown)
        draw_rubber_band();
    if (selected_control)
        frame_rect.SetRectToCtrl(selected_control);
    frame_rect.TwipsToScreen(selected_control, m_canvas);
    drag_handle = index;
    ShowHandles(false);
    m_canvas->update();
    drag_state = Resizing;
    draw_rubber_band();
    // While resizing the cursor may roam over the whole host window, title bar included.
    m_confineRect = m_canvas->window()->frameGeometry();
}

void SizingFrame::mouseMove(const QPoint &globalPos)
{
    const QPoint cursor = confine(globalPos);
    if (drag_state == Moving) {
        // With moving disabled, the band is not even toggled, so it stays as the press left it.
        if (!m_moveEnabled)
            return;
        const int w = frame_rect.Width();
        const int h = frame_rect.Height();
        draw_rubber_band();
        // For example, with grab_offset (5,5) and the cursor at (100,80), Left becomes 95 and Top
        // 75. Width and height are kept.
        frame_rect.Left = cursor.x() - grab_offset.x();
        frame_rect.Top = cursor.y() - grab_offset.y();
        frame_rect.Right = frame_rect.Left + w;
        frame_rect.Bottom = frame_rect.Top + h;
        draw_rubber_band();
    } else if (drag_state == Resizing) {
        const HandleEdges &e = kHandles[drag_handle];
        draw_rubber_band();
        // Only the edges of the dragged handle follow the cursor, which may cross the opposite
        // edge.
        if (e.left)
            frame_rect.Left = cursor.x();
        if (e.right)
            frame_rect.Right = cursor.x();
        if (e.top)
            frame_rect.Top = cursor.y();
        if (e.bottom)
            frame_rect.Bottom = cursor.y();
        draw_rubber_band();
    }
}

void SizingFrame::endDrag()
{
    m_confineRect = QRect();
    // The grab is released only when the canvas holds it, so a grab owned by another widget is
    // left alone.
    if (m_canvas->mouseGrabber() == m_canvas)
        m_canvas->releaseMouse();
    drag_state = Idle;
}

void SizingFrame::canvasRelease(const QPoint &globalPos, Qt::MouseButton button)
{
    Q_UNUSED(globalPos);
    // Only a left release ends a drag; any other leaves it, and its confinement, in place.
    if (button != Qt::LeftButton || drag_state == Idle)
        return;
    // The band is hidden before frame_rect goes back to canvas units, so no outline is left on the
    // canvas.
    if (m_bandShown)
        draw_rubber_band();
    frame_rect.ScreenToTwips(selected_control, m_canvas);
    if (selected_control) {
        frame_rect.SetCtrlToRect(selected_control);
        ShowHandles(true);
    } else {
        // The selection was cleared during the drag: nothing to move, the drag still ends.
        frame_rect.NormalizeRect();
    }
    endDrag();
    if (on_frame_changed)
        on_frame_changed();
}

bool SizingFrame::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Resizes keep the band covering the whole canvas. Returning false lets the canvas handle the
    // event as usual.
    if (watched == m_canvas && type == QEvent::Resize) {
        m_band->setGeometry(m_canvas->rect());
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return QObject::eventFilter(watched, event);

    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint global = me->globalPosition().toPoint();
    auto *w = qobject_cast<QWidget *>(watched);
    const int handle = w ? int(picHandle.indexOf(w)) : -1;

    if (type == QEvent::MouseButtonPress) {
        if (handle >= 0) {
            handlePress(handle, global);
            // Grabbing sends later moves and the release to the canvas even when the cursor leaves
            // the small handle.
            if (m_canvas->isVisible())
                m_canvas->grabMouse();
            return true;
        }
        if (watched == m_canvas) {
            canvasPress(me->position().toPoint(), global, me->button());
            if (drag_state == Moving && m_canvas->isVisible())
                m_canvas->grabMouse();
            // Every canvas press is consumed, including one that starts nothing.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
    // Moves and releases count wherever they land while the canvas holds the mouse.
    if (handle < 0 && watched != m_canvas)
        return QObject::eventFilter(watched, event);
    if (type == QEvent::MouseMove)
        mouseMove(global);
    else
        canvasRelease(global, me->button());
    return true;
}
