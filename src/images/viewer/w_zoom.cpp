/*
 * Implements the zoom viewer and the full-screen view. w_zoom keeps the picture as given in the
 * hidden pic_temp and shows it in Picture1, either at natural size with the window fitted around
 * it or rescaled from pic_temp into a box that fills the window. Two checkable menu items pick the
 * mode, and they are read from and written to the settings file along with the window's place. An
 * event filter on Picture1 and on the lens Picture2 routes mouse input to the handlers, which fill
 * the lens by enlarging a square of Picture1's image. w_fullscreen takes pic_temp's picture and
 * centres it on black.
 */
#include "images/viewer/w_zoom.h"

#include "model/appstate.h"
#include "images/viewer/stillcanvas.h"
#include "images/viewer/zoomgeometry.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/screenfit.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

// Each pointer becomes null once its window is deleted, which WA_DeleteOnClose does after a close,
// so loaded() returns the live window or null.
QPointer<w_zoom> s_zoom;
QPointer<w_fullscreen> s_fullscreen;

const QString kStyle = QStringLiteral("zoom样式");
const QString kPlace = QStringLiteral("放大大小");
constexpr int kPictureLeft = 6;
constexpr int kMargin = 6;
// This is the lens's place before its first move; a press shows the lens wherever it last stood.
const QPoint kLensFirstPlace(196, 154);

QString setting(const QString &section, const char *key)
{
    return ini_read(section, QLatin1String(key), setIniPath());
}

void store(const QString &section, const char *key, const QString &value)
{
    ini_write(section, QLatin1String(key), value, setIniPath());
}

// A stored number of twips; false when missing, not a number, or beyond any screen (a
// damaged entry).
bool storedTwips(const QString &section, const char *key, double *value)
{
    const auto v = iniBoundedNumber(section, QLatin1String(key), setIniPath(), bounds::kScreenTwips);
    if (!v)
        return false;
    *value = *v;
    return true;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption, bool checkable)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(checkable);
    return a;
}

} // namespace

// ---- The zoom viewer --------------------------------------------------------------------------

w_zoom *w_zoom::open(const QImage &picture, QWidget *owner)
{
    // The previous viewer is closed, so its closeEvent stores its place. It is then deleted at
    // once, before the new viewer's constructor points s_zoom at itself.
    if (s_zoom) {
        s_zoom->close();               // stores its place
        delete s_zoom.data();
    }
    auto *zoom = new w_zoom(owner);
    zoom->setPicture(picture);
    // fitToMode runs again after show, and keepOnScreen runs last, so both work on the shown
    // window.
    zoom->show();
    zoom->fitToMode();
    screenfit::keepOnScreen(zoom);
    return zoom;
}

w_zoom *w_zoom::loaded()
{
    return s_zoom;
}

w_zoom::w_zoom(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    s_zoom = this;
    setObjectName(QStringLiteral("w_zoom"));
    setWindowTitle(QStringLiteral("图片放大-点击鼠标右键退出"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(828, 632);                             // 12420 x 9480 twips
    setCursor(Qt::CrossCursor);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    ZOOM = menuBar->addMenu(QStringLiteral("设置"));
    ZOOM->setObjectName(QStringLiteral("ZOOM"));
    // The four lens items give factors 2 to 5 in this order, and Picture2_MouseDown relies on that
    // order to check the current one.
    One = menuItem(ZOOM, "One", QStringLiteral("一倍镜"), true);
    TWE = menuItem(ZOOM, "TWE", QStringLiteral("二倍镜"), true);
    THREE = menuItem(ZOOM, "THREE", QStringLiteral("三倍镜"), true);
    FOUR = menuItem(ZOOM, "FOUR", QStringLiteral("四倍镜"), true);
    ZOOM->addSeparator();
    menu_usenow = menuItem(ZOOM, "menu_usenow", QStringLiteral("自定义大小"), true);
    menu_truesize = menuItem(ZOOM, "menu_truesize", QStringLiteral("实际大小"), true);
    ZOOM->addSeparator();
    M_EXIT = menuItem(ZOOM, "M_EXIT", QStringLiteral(" 退 出 "), false);
    connect(One, &QAction::triggered, this, [this] { setLensFactor(2); });
    connect(TWE, &QAction::triggered, this, [this] { setLensFactor(3); });
    connect(THREE, &QAction::triggered, this, [this] { setLensFactor(4); });
    connect(FOUR, &QAction::triggered, this, [this] { setLensFactor(5); });
    connect(menu_usenow, &QAction::triggered, this, &w_zoom::menu_usenow_Click);
    connect(menu_truesize, &QAction::triggered, this, &w_zoom::menu_truesize_Click);
    connect(M_EXIT, &QAction::triggered, this, &QWidget::close);

    // pic_temp is never shown. It only keeps the picture as given, which is the source for every
    // rescale and for the full-screen view.
    pic_temp = new StillCanvas(this);
    pic_temp->setObjectName(QStringLiteral("pic_temp"));
    pic_temp->hide();

    // Picture1 sizes itself to each picture. Mouse tracking delivers moves even with no button
    // held; Picture1_MouseMove ignores those.
    Picture1 = new StillCanvas(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setCursor(Qt::PointingHandCursor);
    Picture1->setMouseTracking(true);
    Picture1->installEventFilter(this);

    // The lens is a fixed 160-pixel square that stretches whatever image it gets, and it stays
    // hidden until a left press.
    Picture2 = new StillCanvas(this, false);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(QRect(kLensFirstPlace, QSize(zoomgeo::kLensSize, zoomgeo::kLensSize)));
    Picture2->setStretch(true);
    Picture2->setCursor(Qt::SizeAllCursor);
    Picture2->installEventFilter(this);
    Picture2->hide();

    Command1 = new QPushButton(QStringLiteral("全屏"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // The button sits right under the menu bar and takes no focus; the picture box starts below
    // it.
    Command1->move(0, menuHeight());
    Command1->resize(Command1->sizeHint());
    Command1->setFocusPolicy(Qt::NoFocus);
    Picture1->move(kPictureLeft, pictureTop());
    connect(Command1, &QPushButton::clicked, this, &w_zoom::Command1_Click);

    // form_load runs last because it needs the menu items and reads the stored mode and place.
    form_load();
}

w_zoom::~w_zoom()
{
    // This saves the place when the viewer is destroyed without having been closed; the flag stops
    // a second write after closeEvent.
    if (!m_placementSaved)
        save_zoom_placement();
}

int w_zoom::menuHeight() const
{
    // The menu bar is not in a layout, so its height comes from its size hint, and resizeEvent
    // gives it the window's width.
    return menuBar->sizeHint().height();
}

int w_zoom::pictureTop() const
{
    // Below the full-screen button, which would otherwise cover the picture's corner.
    return menuHeight() + Command1->height();
}

bool w_zoom::trueSize() const
{
    return menu_truesize->isChecked();
}

bool w_zoom::chosenSize() const
{
    return menu_usenow->isChecked();
}

void w_zoom::form_load()
{
    for (QAction *a : {One, TWE, THREE, FOUR})
        a->setChecked(false);
    // Every new viewer starts at factor 2, and all lens items start unchecked.
    lens_factor = 2;
    const QString mode = setting(kStyle, "value");
    // The stored text "-1", or text starting with 原, means true size; text starting with 当 means
    // chosen size. These match what the two click handlers store. Any other text leaves both items
    // unchecked, and fitToMode then only moves the picture box.
    if (mode == QLatin1String("-1"))
        menu_truesize->setChecked(true);
    else if (mode.startsWith(QStringLiteral("原")))
        menu_truesize->setChecked(true);
    else if (mode.startsWith(QStringLiteral("当")))
        menu_usenow->setChecked(true);
    load_zoom_placement();
}

void w_zoom::load_zoom_placement()
{
    QPoint at = pos();
    double v = 0;
    // Left and top go through storedPlace: 1500 twips gives 100 pixels, and a value below 0 or
    // above 8000 gives 0. A missing or damaged entry keeps the current coordinate.
    if (storedTwips(kPlace, "left", &v))
        at.setX(zoomgeo::storedPlace(v));
    if (storedTwips(kPlace, "top", &v))
        at.setY(zoomgeo::storedPlace(v));
    QSize size = this->size();
    // A negative height or width is ignored; other values are twips divided by 15 and rounded.
    if (storedTwips(kPlace, "height", &v) && v >= 0)
        size.setHeight(qRound(v / 15));
    if (storedTwips(kPlace, "width", &v) && v >= 0)
        size.setWidth(qRound(v / 15));
    resize(size);
    screenfit::moveFrameTo(this, at);
}

void w_zoom::save_zoom_placement()
{
    // The flag is set first, so the destructor that follows a close does not write again.
    m_placementSaved = true;
    store(kPlace, "left", QString::number(pos().x() * 15));
    store(kPlace, "top", QString::number(pos().y() * 15));
    // The size is written only in chosen-size mode. A true-size window, which fits its picture,
    // therefore never replaces the size the operator chose.
    if (chosenSize()) {
        store(kPlace, "height", QString::number(height() * 15));
        store(kPlace, "width", QString::number(width() * 15));
    }
}

void w_zoom::setPicture(const QImage &picture)
{
    // Picture1 takes the picture's size, and pic_temp keeps the same image as the source for later
    // rescales.
    Picture1->setImage(picture);
    pic_temp->setImage(Picture1->image());
    fitToMode();
}

void w_zoom::fitToMode()
{
    // The resize() below raises resizeEvent, which calls back here; the flag turns that nested
    // call into a no-op.
    if (m_fitting)
        return;
    m_fitting = true;
    Picture1->move(kPictureLeft, pictureTop());
    if (trueSize()) {
        // The window fits the picture box; a resize by the operator springs back. It is never
        // narrower than its title nor larger than the screen.
        const QSize picture(Picture1->x() + Picture1->width() + kMargin, Picture1->y() + Picture1->height() + kMargin);
        const QSize room = screenfit::availableArea(this).size().shrunkBy(screenfit::frameMargins(this));
        // Example: a 640 × 480 picture with a 20-pixel menu and a 24-pixel button puts the box at
        // (6, 44), so the window asks for 652 × 530. That is then widened to at least the title's
        // width and cut to the screen's free area less the frame.
        resize(picture.expandedTo(QSize(screenfit::titleWidth(this), 0)).boundedTo(room));
    } else if (chosenSize()) {
        // In chosen-size mode the box fills the window less its offset and the margin, never below
        // 0, and the picture is redrawn to fill it.
        Picture1->resize(qMax(0, width() - Picture1->x() - kMargin),
                         qMax(0, height() - Picture1->y() - kMargin));
        paintStretched();
    }
    m_fitting = false;
}

void w_zoom::paintStretched()
{
    if (!pic_temp->hasPicture())
        return;
    const QSize box = Picture1->size();
    // Each stretch starts again from pic_temp, so repeated resizes do not stack scaling losses. An
    // empty box gets a null image.
    const QImage stretched = box.isEmpty()
        ? QImage()
        : pic_temp->image().scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The box keeps its size: the stretched drawing becomes its persistent image.
    const QSize keep = Picture1->size();
    Picture1->setImage(stretched);
    // setImage sized the auto-sized box to the new image, or to 0 × 0 for a null one; this puts
    // the box's size back.
    Picture1->resize(keep);
}

void w_zoom::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    menuBar->setGeometry(0, 0, width(), menuHeight());
    fitToMode();
}

void w_zoom::menu_truesize_Click()
{
    // form_load reads text starting with 原 back as true size.
    store(kStyle, "value", QStringLiteral("原始"));
    menu_truesize->setChecked(true);
    menu_usenow->setChecked(false);
    if (pic_temp->hasPicture())
        Picture1->setImage(pic_temp->image());
    fitToMode();
}

void w_zoom::menu_usenow_Click()
{
    // form_load reads text starting with 当 back as chosen size.
    store(kStyle, "value", QStringLiteral("当前"));
    menu_usenow->setChecked(true);
    menu_truesize->setChecked(false);
    // The window keeps its size; its next resize fits the picture box to it.
    paintStretched();
}

void w_zoom::setLensFactor(int factor)
{
    // A factor outside 2 to 5 is clamped into that range.
    lens_factor = qBound(2, factor, 5);
}

void w_zoom::Command1_Click()
{
    // Full screen gets the picture as given, not the stretched copy.
    w_fullscreen::showPicture(pic_temp->image());
}

void w_zoom::fillLens(const QRect &source)
{
    // Where the square reaches past the picture the lens shows black.
    QImage square(source.size(), QImage::Format_RGB32);
    square.fill(Qt::black);
    if (Picture1->hasPicture()) {
        QPainter p(&square);
        // Only the overlap of source with the picture is copied. source is in Picture1's pixels,
        // so in chosen-size mode it comes from the stretched image.
        p.drawImage(QPoint(0, 0), Picture1->image(), source);
    }
    // Fast scaling turns each source pixel into a block: factor 4 gives a 40-pixel square, and
    // each of its pixels becomes 4 × 4.
    Picture2->setImage(square.scaled(zoomgeo::kLensSize, zoomgeo::kLensSize, Qt::IgnoreAspectRatio,
                                     Qt::FastTransformation));
}

void w_zoom::Picture1_MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    // A right press on the picture closes the viewer.
    if (button == Qt::RightButton) {
        close();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    Picture1->setCursor(Picture2->cursor());
    // At the press the square ends at the cursor. The lens appears where it last stood until the
    // first move centres it.
    fillLens(zoomgeo::lensSourceAtPress(pos, lens_factor));
    Picture2->show();
    Picture2->raise();
}

void w_zoom::Picture1_MouseMove(Qt::MouseButtons buttons, const QPoint &pos)
{
    // The handler acts only while the left button alone is held and the lens is up; once hidden,
    // the lens stays hidden until the next press.
    if (buttons != Qt::LeftButton || !Picture2->isVisible())
        return;
    // The lens is centred on the cursor in window coordinates and refilled from the square centred
    // on the cursor.
    Picture2->move(zoomgeo::lensPlaceAtMove(Picture1->pos(), pos));
    fillLens(zoomgeo::lensSourceAtMove(pos, lens_factor));
    if (zoomgeo::cursorOutside(pos, Picture1->size()))
        Picture2->hide();
}

void w_zoom::Picture1_MouseUp()
{
    Picture2->hide();
    Picture1->setCursor(Qt::PointingHandCursor);
}

void w_zoom::Picture2_MouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button != Qt::RightButton)
        return;
    const QVector<QAction *> items{One, TWE, THREE, FOUR};
    // Only the item for the current factor is checked: factor 2 checks One, and factor 5 checks
    // FOUR.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i + 2 == lens_factor);
    ZOOM->popup(globalPos);
}

bool w_zoom::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // Only these four mouse event kinds are handled here; every other event takes the default
    // path.
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease
        && t != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto *me = static_cast<QMouseEvent *>(event);
    if (watched == Picture1) {
        const QPoint p = me->position().toPoint();
        switch (t) {
        case QEvent::MouseButtonPress: Picture1_MouseDown(me->button(), p); break;
        case QEvent::MouseMove: Picture1_MouseMove(me->buttons(), p); break;
        case QEvent::MouseButtonRelease: Picture1_MouseUp(); break;
        default: close(); break;       // a double click closes the viewer
        }
        // Returning true keeps the event from the picture box itself.
        return true;
    }
    if (watched == Picture2) {
        if (t == QEvent::MouseButtonPress)
            Picture2_MouseDown(me->button(), me->globalPosition().toPoint());
        else if (t == QEvent::MouseButtonRelease)
            Picture1_MouseUp();
        else if (t == QEvent::MouseMove) {
            // The lens lies under the cursor while it follows it: pass the move on.
            Picture1_MouseMove(me->buttons(), Picture1->mapFromGlobal(me->globalPosition().toPoint()));
        }
        // Every mouse event on the lens is consumed, including a double click, which does nothing
        // there.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void w_zoom::closeEvent(QCloseEvent *event)
{
    // The place is stored once here, and the destructor then skips it.
    if (!m_placementSaved)
        save_zoom_placement();
    QWidget::closeEvent(event);
}

// ---- Full screen ------------------------------------------------------------------------------

w_fullscreen *w_fullscreen::showPicture(const QImage &picture)
{
    // A window closed earlier has been deleted and its pointer cleared, so a new one is made;
    // otherwise the open window takes the new picture.
    if (!s_fullscreen)
        s_fullscreen = new w_fullscreen;
    s_fullscreen->setPicture(picture);
    s_fullscreen->showFullScreen();
    s_fullscreen->raise();
    return s_fullscreen;
}

w_fullscreen *w_fullscreen::loaded()
{
    return s_fullscreen;
}

w_fullscreen::w_fullscreen(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("w_fullscreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Black shows wherever the fitted picture leaves space.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setAutoFillBackground(true);

    // The picture box is not auto-sized; its geometry always comes from fitPicture.
    Image1 = new StillCanvas(this, false);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setStretch(true);

    Command1 = new QPushButton(QStringLiteral("关闭"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(6, 6, 55, 28);
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
}

void w_fullscreen::setPicture(const QImage &picture)
{
    Image1->setImage(picture);          // a copy of its own
    fitPicture();
}

void w_fullscreen::fitPicture()
{
    // fullScreenRect fits the picture inside the window, keeps its proportions and centres it;
    // with no picture the box is empty.
    Image1->setGeometry(zoomgeo::fullScreenRect(size(), Image1->image().size()));
    // The button is raised after each fit so the picture never covers it.
    Command1->raise();
}

void w_fullscreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Fitting on resize and on show picks up the full-screen size, which showFullScreen sets after
    // setPicture has already fitted once.
    fitPicture();
}

void w_fullscreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitPicture();
}
