#include "images/thumbgrid/thumbnailgrid.h"

#include "images/stilldrop.h"
#include "images/thumbgrid/thumbscale.h"
#include "model/appstate.h"
#include "model/imagestore.h"
#include "platform/bounded.h"
#include "platform/ini.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <QStyleOptionSlider>

namespace {

const QString kGridTip = QStringLiteral("图像可以按住鼠标左键拖动到报告单的图片框里");

// A still decoded straight at the thumbnail size (a JPEG decoder then scales while it decodes)
// so that a rebuilt grid never holds the full pictures. Shown on a still that cannot be
// loaded: an empty thumbnail keeps its place and name.
QPixmap loadThumbPicture(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.boundedTo(size));
    const QImage image = reader.read();
    if (!image.isNull())
        return QPixmap::fromImage(image);
    const QImage fallback = loadStill(path);
    return fallback.isNull() ? QPixmap() : QPixmap::fromImage(fallback.scaled(fallback.size().boundedTo(size)));
}

// Draws a tall scroll bar band by band, each on a picture of the band's rows put in place: the
// same pixels. Qt's raster engine hands a fill of about a hundred pixel rows or more (a box's
// outline counts each of its two sides) to its thread pool and waits for the threads; waking
// them cost a capture more than drawing the whole bar, which a capture draws as the list scrolls
// to the new still. A band is drawn on a device of its own height, not through a clip: the
// engine draws a clipped outline of a see-through pen with other pixels.
class BandedScrollBarStyle : public QProxyStyle {
public:
    static constexpr int kRows = 45;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control != CC_ScrollBar || !drawnInBands(option, painter, widget))
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    bool drawnInBands(const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
    {
        const QRect r = option->rect;
        QPaintDevice *device = painter->device();
        const QTransform &t = painter->worldTransform();
        if (r.height() <= kRows || !painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Raster
            || !device || device->devicePixelRatio() != 1 || t.type() > QTransform::TxTranslate
            || t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy()))
            return false;
        QImage band(r.width(), kRows, QImage::Format_ARGB32_Premultiplied);
        if (band.isNull())
            return false;
        // Only the bands that are being painted: a capture repaints the slider's places only.
        QRegion painted;
        const QRegion system = painter->paintEngine()->systemClip();
        if (!system.isEmpty())
            painted = painter->deviceTransform().inverted().map(system);
        if (painter->hasClipping())
            painted = painted.isEmpty() ? painter->clipRegion() : painted & painter->clipRegion();
        for (int y = r.top(); y <= r.bottom(); y += kRows) {
            if (!painted.isEmpty() && !painted.intersects(QRect(r.left(), y, r.width(), kRows)))
                continue;
            band.fill(Qt::transparent);
            {
                QPainter p(&band);
                p.setPen(painter->pen());
                p.setBrush(painter->brush());
                p.setFont(painter->font());
                p.setBackground(painter->background());
                p.setRenderHints(painter->renderHints());
                p.translate(-r.left(), -y);
                QProxyStyle::drawComplexControl(CC_ScrollBar, option, &p, widget);
            }
            painter->drawImage(QPoint(r.left(), y), band, QRect(0, 0, r.width(), qMin(kRows, r.bottom() + 1 - y)));
        }
        return true;
    }
};

// A capture lengthens the range and moves the slider to its end: only the slider's old and new
// places are drawn again (and an arrow, which a style may draw greyed at its end of the range),
// not the whole bar. The bar fills its own background, band by band as the style is drawn
// (BandedScrollBarStyle), instead of leaving the grid to fill it in one piece.
class ThumbScrollBar : public QScrollBar {
public:
    ThumbScrollBar(Qt::Orientation orientation, QWidget *parent)
        : QScrollBar(orientation, parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void sliderChange(SliderChange change) override
    {
        if (change == SliderOrientationChange || !m_shown.valid) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A style may draw the slider's outline a pixel or two outside its rectangle.
        QRegion changed = part(QStyle::SC_ScrollBarSlider).united(m_shown.slider).adjusted(0, -3, 0, 3);
        if ((value() == minimum()) != m_shown.atMinimum)
            changed += part(QStyle::SC_ScrollBarSubLine);
        if ((value() == maximum()) != m_shown.atMaximum)
            changed += part(QStyle::SC_ScrollBarAddLine);
        update(changed);
    }
    void paintEvent(QPaintEvent *event) override
    {
        if (const QWidget *under = parentWidget()) {
            QPainter painter(this);
            const QBrush background = under->palette().brush(under->backgroundRole());
            for (const QRect &r : event->region())
                for (int y = r.top(); y <= r.bottom(); y += BandedScrollBarStyle::kRows)
                    painter.fillRect(QRect(r.left(), y, r.width(), qMin(BandedScrollBarStyle::kRows, r.bottom() + 1 - y)),
                                     background);
        }
        QScrollBar::paintEvent(event);
        m_shown = {true, part(QStyle::SC_ScrollBarSlider), value() == minimum(), value() == maximum()};
    }
    void changeEvent(QEvent *event) override
    {
        // A new style, palette or state may draw every part anew.
        m_shown.valid = false;
        QScrollBar::changeEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override
    {
        m_shown.valid = false;
        QScrollBar::resizeEvent(event);
    }

private:
    QRect part(QStyle::SubControl control) const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, control, this);
    }
    // What the bar last drew; not valid: draw it whole.
    struct {
        bool valid = false;
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
    } m_shown;
};

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

ThumbnailGrid::ThumbnailGrid(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("picFrame"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setToolTip(kGridTip);
    setFocusPolicy(Qt::ClickFocus);

    picSlide = new QWidget(this);
    picSlide->setObjectName(QStringLiteral("picSlide"));
    picSlide->setAutoFillBackground(true);
    // The slide only grows and shrinks at its bottom and right, and its thumbnails are widgets
    // of their own: a resize draws only the part that appears, and a scroll moves the pixels
    // already drawn, so a capture draws its new thumbnail and not every one shown.
    picSlide->setAttribute(Qt::WA_StaticContents);
    picSlide->setToolTip(kGridTip);

    vsbSlide = new ThumbScrollBar(Qt::Vertical, this);
    vsbSlide->setObjectName(QStringLiteral("vsbSlide"));
    auto *barStyle = new BandedScrollBarStyle;
    barStyle->setParent(vsbSlide);
    vsbSlide->setStyle(barStyle);
    connect(vsbSlide, &QScrollBar::valueChanged, this, [this](int v) {
        picSlide->move(0, -v);
        setFocus();
    });

    shpSel = new QFrame(picSlide);
    shpSel->setObjectName(QStringLiteral("shpSel"));
    shpSel->setStyleSheet(QStringLiteral("QFrame#shpSel { border: 2px solid #00ff00; background: transparent; }"));
    shpSel->setAttribute(Qt::WA_TransparentForMouseEvents);
    shpSel->hide();

    img_image << makeThumb(0);
    img_image[0]->resize(kDesignWidth, kDesignHeight);
    img_image[0]->show();
    picSlide->resize(kDesignWidth, kDesignHeight);
}

QLabel *ThumbnailGrid::makeThumb(int index)
{
    auto *t = new QLabel(picSlide);
    t->setObjectName(QStringLiteral("img_image"));
    t->setScaledContents(true);
    t->setFrameShape(QFrame::Box);
    t->setLineWidth(1);
    t->setToolTip(QStringLiteral("第 ") + QString::number(index + 1) + QStringLiteral(" 幅"));
    if (!img_image.isEmpty())
        t->resize(img_image[0]->size());
    t->installEventFilter(this);
    t->hide();
    return t;
}

bool ThumbnailGrid::isEmpty() const
{
    return img_image.size() == 1 && img_image[0]->pixmap().isNull();
}

QString ThumbnailGrid::fileName(int index) const
{
    return index >= 0 && index < img_image.size() ? stillTag(img_image[index]) : QString();
}

QSize ThumbnailGrid::thumbSize() const
{
    return img_image[0]->size();
}

void ThumbnailGrid::setThumbSize(int width, int height)
{
    for (QLabel *t : img_image)
        t->resize(qMax(0, width), qMax(0, height));
}

void ThumbnailGrid::readThumbSize()
{
    const QString ini = setIniPath();
    QSize s = thumbSize();
    // A thumbnail larger than any screen is damaged and keeps the size it has.
    const QString sec = QStringLiteral("图片框大小");
    if (const auto v = iniBoundedNumber(sec, QStringLiteral("height"), ini, bounds::kScreenPixels); v && *v >= 0)
        s.setHeight(qRound(*v));
    if (const auto v = iniBoundedNumber(sec, QStringLiteral("width"), ini, bounds::kScreenPixels); v && *v >= 0)
        s.setWidth(qRound(*v));
    setThumbSize(s.width(), s.height());
}

void ThumbnailGrid::clearSelection()
{
    m_selected = -1;
    m_pressIndex = -1;
    shpSel->hide();
}

void ThumbnailGrid::showSelection(int index)
{
    if (!m_markSelection || index < 0 || index >= img_image.size())
        return;
    shpSel->setGeometry(img_image[index]->geometry());
    shpSel->show();
    shpSel->raise();
}

void ThumbnailGrid::clear_image()
{
    clearSelection();
    QLabel *first = img_image[0];
    first->clear();
    setStillTag(first, QString());
    while (img_image.size() > 1)
        delete img_image.takeLast();
    change_size();
    Q_EMIT gridReset();
}

void ThumbnailGrid::setFolder(const QString &path)
{
    m_folder = path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

void ThumbnailGrid::CreateThumbs(const QString &path)
{
    // A rebuild asked for while one runs (from the events let through below) is done after it.
    if (m_building) {
        m_pendingPath = path;
        m_pending = true;
        return;
    }
    m_building = true;
    WaitCursor wait;
    setFolder(path);
    picSlide->setGeometry(0, 0, thumbSize().width(), thumbSize().height());
    picSlide->hide();
    clear_image();
    // Let a pending paint of the emptied grid through before the stills load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // A missing folder lists nothing: the grid must never go on showing another
    // examination's stills.
    const QStringList stills = lister ? lister(m_folder) : ImageStore(m_folder).stills();
    for (int j = 0; j < stills.size(); ++j) {
        // A still appended meanwhile left its thumbnail: reuse it rather than stack another.
        if (j >= img_image.size())
            img_image << makeThumb(j);
        QLabel *t = img_image[j];
        setStillTag(t, stills[j]);
        t->setPixmap(loadThumbPicture(m_folder + stills[j], thumbPixels()));
        t->show();
    }
    while (img_image.size() > qMax<qsizetype>(1, stills.size()))
        delete img_image.takeLast();
    if (stills.isEmpty()) {
        img_image[0]->clear();
        setStillTag(img_image[0], QString());
    }
    change_size();
    picSlide->show();
    m_building = false;
    if (m_pending) {
        m_pending = false;
        CreateThumbs(m_pendingPath);
    }
}

QSize ThumbnailGrid::thumbPixels() const
{
    // Inside the thumbnail's frame: a picture of that size is drawn as it is, not scaled again.
    const QSize s = img_image[0]->contentsRect().size();
    return QSize(qMax(1, s.width()), qMax(1, s.height()));
}

QPixmap ThumbnailGrid::thumbPicture(const QImage &picture) const
{
    if (picture.isNull())
        return QPixmap();
    return QPixmap::fromImage(shrinkForThumb(picture, thumbPixelsFor(picture.size())));
}

QSize ThumbnailGrid::thumbPixelsFor(const QSize &picture) const
{
    return picture.boundedTo(thumbPixels());
}

QPixmap ThumbnailGrid::stillPicture(const QLabel *thumb)
{
    if (!thumb)
        return QPixmap();
    const QWidget *slide = thumb->parentWidget();
    const auto *grid = slide ? qobject_cast<const ThumbnailGrid *>(slide->parentWidget()) : nullptr;
    const QString name = stillTag(thumb);
    if (grid && !name.isEmpty()) {
        const QImage still = loadStill(grid->folder() + name);
        if (!still.isNull())
            return QPixmap::fromImage(still);
    }
    return thumb->pixmap();
}

void ThumbnailGrid::appendThumb(const QImage &still, const QString &fileName, bool scrollToEnd)
{
    appendThumbPicture(thumbPicture(still), fileName, scrollToEnd);
}

void ThumbnailGrid::appendThumbPicture(const QPixmap &picture, const QString &fileName, bool scrollToEnd)
{
    fillRoom(makeRoom(scrollToEnd), picture, fileName);
}

QLabel *ThumbnailGrid::makeRoom(bool scrollToEnd)
{
    QLabel *room = nullptr;
    if (!isEmpty()) {
        room = makeThumb(int(img_image.size()));
        img_image << room;
        // Only the new thumbnail is placed: the others keep their places. The layout shows the
        // top of the grid, except that a grid about to show its end is not scrolled to the top
        // and back (that would repaint every thumbnail shown).
        const QWidget *host = window();
        if (host && host->isMinimized()) {
            change_size();
        } else {
            placeThumb(int(img_image.size()) - 1);
            fitSlide();
            if (!scrollToEnd) {
                vsbSlide->setValue(0);
                picSlide->move(0, 0);
            }
        }
    }
    if (scrollToEnd)
        vsbSlide->setValue(vsbSlide->maximum());
    return room;
}

void ThumbnailGrid::fillRoom(QLabel *room, const QPixmap &picture, const QString &fileName)
{
    QLabel *t = room ? room : img_image[0];
    t->setPixmap(picture);
    t->show();
    setStillTag(t, fileName);
    if (countLabel)
        countLabel->setText(QString::number(img_image.size()));
}

int ThumbnailGrid::columns() const
{
    const int tw = qMax(1, thumbSize().width());
    return qMax(1, (contentsRect().width() - vsbSlide->sizeHint().width()) / tw);
}

void ThumbnailGrid::fitSlide()
{
    const int tw = qMax(1, thumbSize().width());
    const int th = qMax(1, thumbSize().height());
    const int cols = columns();
    const int rows = (int(img_image.size()) + cols - 1) / cols;
    picSlide->resize(cols * tw, rows * th);
    const int innerH = contentsRect().height();
    const int maximum = picSlide->height() - innerH;
    if (maximum <= 0) {
        vsbSlide->setMaximum(0);
        vsbSlide->setEnabled(false);
    } else {
        vsbSlide->setMaximum(maximum);
        vsbSlide->setEnabled(true);
        vsbSlide->setSingleStep(th);
        vsbSlide->setPageStep(innerH);
    }
}

void ThumbnailGrid::placeThumb(int index)
{
    const int cols = columns();
    img_image[index]->move(qMax(1, thumbSize().width()) * (index % cols),
                           (index / cols) * qMax(1, thumbSize().height()));
}

void ThumbnailGrid::change_size()
{
    const QWidget *host = window();
    if (!(host && host->isMinimized())) {
        const int innerW = contentsRect().width();
        const int innerH = contentsRect().height();
        const int barW = vsbSlide->sizeHint().width();
        vsbSlide->setGeometry(innerW - barW, 0, barW, innerH);
        for (int i = 0; i < img_image.size(); ++i)
            placeThumb(i);
        vsbSlide->setValue(0);
        picSlide->move(0, 0);
        fitSlide();
        vsbSlide->raise();
        if (m_selected >= 0)
            showSelection(m_selected);
    }
    if (countLabel)
        countLabel->setText(isEmpty() ? QStringLiteral("0") : QString::number(img_image.size()));
}

void ThumbnailGrid::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    change_size();
}

void ThumbnailGrid::startDrag(int index)
{
    QLabel *t = img_image.value(index);
    if (!t || t->pixmap().isNull() || stillTag(t).isEmpty())
        return;
    auto *drag = new QDrag(t);
    drag->setMimeData(makeStillMime(m_folder, stillTag(t)));
    drag->setPixmap(t->pixmap().scaled(t->size().boundedTo(QSize(96, 96)), Qt::KeepAspectRatio));
    drag->exec(Qt::CopyAction);
}

bool ThumbnailGrid::eventFilter(QObject *watched, QEvent *event)
{
    auto *label = qobject_cast<QLabel *>(watched);
    const int index = label ? int(img_image.indexOf(label)) : -1;
    if (index < 0)
        return QFrame::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        m_selected = index;
        showSelection(index);
        m_pressIndex = me->button() == Qt::LeftButton ? index : -1;
        m_pressPos = me->position().toPoint();
        Q_EMIT thumbPressed(index, me->button(), me->globalPosition().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_dragEnabled && m_pressIndex == index && (me->buttons() & Qt::LeftButton)
            && (me->position().toPoint() - m_pressPos).manhattanLength()
                   >= QApplication::startDragDistance()) {
            m_pressIndex = -1;
            startDrag(index);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressIndex = -1;
        return true;
    case QEvent::MouseButtonDblClick:
        m_selected = index;
        showSelection(index);
        Q_EMIT thumbDoubleClicked(index);
        return true;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
