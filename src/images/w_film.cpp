/*
 * Runs one clip-player window that is created on first use and reused after that. play() builds
 * the window or takes over the live one, gives it to the owner, lists the folder's .avi files and
 * plays the named clip. ClipView repaints on every frame the VideoPlayer delivers. The crop region
 * is read through filmHooks().cropRegion when the window is built. It is then edited with the
 * SizingFrame over a frame frozen by 截取设置, and every change is written to the settings ini and
 * kept in m_crop. cap_image passes the current frame and m_crop to filmHooks().storeGrab.
 */
#include "images/w_film.h"
#include "platform/savefile.h"

#include "model/appstate.h"
#include "images/sizing/cropshape.h"
#include "images/sizing/sizingframe.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/video/videoplayer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

// Weak pointer: the window deletes itself on close, so this reads null afterwards and the next
// play() builds a fresh window.
QPointer<w_film> s_instance;

constexpr int kColumn = 2200 / 15;   // room right of the player
constexpr int kBelow = 800 / 15;

} // namespace

FilmHooks &filmHooks()
{
    // One hook set for the whole program, created on first call; callers fill its entries before
    // the player needs them.
    static FilmHooks hooks;
    return hooks;
}

// ---- Player control and crop shape --------------------------------------------------------------

ClipView::ClipView(VideoPlayer *player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
{
    // paintEvent covers every pixel, either black or the frame, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A new frame only schedules a repaint; the frame itself is fetched in paintEvent.
    connect(player, &VideoPlayer::frameArrived, this, [this] { update(); });
}

void ClipView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // drawImage(rect(), …) scales the frame to the view; fitToPlayer sizes the view to the frame,
    // so the scale is normally 1:1.
    const QImage frame = m_player->currentFrame();
    if (frame.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(rect(), frame);
}

// ---- Window -------------------------------------------------------------------------------------

w_film *w_film::existing()
{
    return s_instance;
}

w_film::w_film(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_film"));
    setWindowTitle(QStringLiteral("动态回放"));
    setAttribute(Qt::WA_DeleteOnClose);

    player = new VideoPlayer(this);
    MCI = new ClipView(player, this);
    MCI->setObjectName(QStringLiteral("MCI"));
    MCI->setGeometry(0, 0, 320, 240);

    C_pause = new QPushButton(QStringLiteral("截取设置"), this);
    C_pause->setObjectName(QStringLiteral("C_pause"));
    C_Inter = new QPushButton(QStringLiteral("采集"), this);
    C_Inter->setObjectName(QStringLiteral("C_Inter"));
    ck1 = new QCheckBox(QStringLiteral("多功能播放器"), this);
    ck1->setObjectName(QStringLiteral("ck1"));
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));

    pic_videosize = new QWidget(this);
    pic_videosize->setObjectName(QStringLiteral("pic_videosize"));
    pic_videosize->setAutoFillBackground(true);
    pic_videosize->hide();
    // sp_size is a child of pic_videosize, so its geometry, and with it m_crop, is measured from
    // the frozen frame's top-left corner.
    sp_size = new CropShape(pic_videosize);
    sp_size->setObjectName(QStringLiteral("sp_size"));
    sizing = new SizingFrame(pic_videosize, this);
    sizing->init_size_handles(10, Qt::yellow);
    sizing->setEditable(sp_size);
    // Every move or resize of the crop frame goes through cropChanged, which saves the region at
    // once.
    sizing->on_frame_changed = [this] { cropChanged(); };

    // The crop region of this load; written back by the crop frame.
    if (filmHooks().cropRegion)
        m_crop = filmHooks().cropRegion();
    // Without a cropRegion hook m_crop stays empty, and cap_image refuses to grab until a crop
    // frame is drawn.
    sp_size->setGeometry(m_crop);

    connect(File1, &QListWidget::itemClicked, this, [this] { File1_Click(); });
    connect(ck1, &QCheckBox::clicked, this, [this] { ck1_Click(); });
    connect(C_pause, &QPushButton::clicked, this, &w_film::C_pause_Click);
    connect(C_Inter, &QPushButton::clicked, this, &w_film::C_Inter_Click);
    connect(player, &VideoPlayer::sizeChanged, this, &w_film::fitToPlayer);
    // Lays out for 320x240 until the player reports a real frame size.
    fitToPlayer();
}

w_film *w_film::play(const QString &folder, const QString &fileName, bool grabAllowed, QWidget *owner)
{
    // setParent with the current flags keeps the Tool window flags, which setParent would
    // otherwise reset.
    if (!s_instance)
        s_instance = new w_film(owner);
    else if (owner && s_instance->parentWidget() != owner)
        s_instance->setParent(owner, s_instance->windowFlags());
    w_film *w = s_instance;
    w->C_Inter->setVisible(grabAllowed);
    w->C_pause->setVisible(grabAllowed);
    w->setFolder(folder);
    w->show();
    w->raise();
    w->playFile(fileName);
    return w;
}

void w_film::setFolder(const QString &folder)
{
    // Example: "exam/avi" becomes "exam/avi/", so childPath joins file names onto a folder that
    // ends in a slash.
    m_folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    File1->clear();
    // The list is rebuilt on each play(). It holds only *.avi files, sorted by name.
    File1->addItems(QDir(m_folder).entryList({QStringLiteral("*.avi")}, QDir::Files, QDir::Name));
}

void w_film::playFile(const QString &fileName)
{
    player->stop();
    // A name that is not in the list leaves the selection unchanged, but the file is still handed
    // to the player.
    const auto found = File1->findItems(fileName, Qt::MatchExactly);
    if (!found.isEmpty())
        File1->setCurrentItem(found.first());
    player->setFileName(childPath(m_folder, fileName));
    // A clip that cannot be played leaves the player black; the list stays usable.
    player->play();
}

void w_film::File1_Click()
{
    if (const QListWidgetItem *it = File1->currentItem())
        playFile(it->text());
}

void w_film::ck1_Click()
{
    const QListWidgetItem *it = File1->currentItem();
    if (!it)
        return;
    player->stop();
    const QString path = childPath(m_folder, it->text());
    // The player is already stopped here, so an empty path ends with nothing playing and nothing
    // opened.
    if (path.isEmpty())
        return;
    // The path goes as one argument to the desktop's own opener: no shell reads it.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void w_film::C_pause_Click()
{
    // The frame on screen, frozen under the crop frame.
    const QImage frame = player->currentFrame();
    QPalette p = pic_videosize->palette();
    p.setBrush(QPalette::Window, QBrush(frame));
    pic_videosize->setPalette(p);
    // The canvas sits over the player at the frame's own size, or at the player's size when there
    // is no frame yet.
    pic_videosize->setGeometry(QRect(MCI->pos(), frame.isNull() ? MCI->size() : frame.size()));
    // Toggle: the first click shows the canvas and flips 采集 to disabled; the next click hides the
    // canvas and flips 采集 back.
    const bool show = pic_videosize->isHidden();
    pic_videosize->setVisible(show);
    if (show)
        pic_videosize->raise();
    C_Inter->setEnabled(!C_Inter->isEnabled());
    player->pause();
    // g_cap_shape "round" gives an oval crop; any other value gives a rectangle.
    sp_size->setShape(appState().g_cap_shape == QLatin1String("round") ? CropShape::Oval : CropShape::Rectangle);
}

void w_film::cropChanged()
{
    const QRect r = sp_size->geometry();
    const QString ini = setIniPath();
    const QString section = QStringLiteral("特殊采集");
    // Each edge is stored as a float's text, for example 120 is written as "120".
    ini_write(section, QStringLiteral("left-f"), QString::number(float(r.left())), ini);
    ini_write(section, QStringLiteral("top-f"), QString::number(float(r.top())), ini);
    ini_write(section, QStringLiteral("height-f"), QString::number(float(r.height())), ini);
    ini_write(section, QStringLiteral("width-f"), QString::number(float(r.width())), ini);
    m_crop = r;
}

bool w_film::cap_image()
{
    // The frame the player shows, never the clipboard.
    const QImage frame = player->currentFrame();
    // Nothing on screen yet: false, with no message.
    if (frame.isNull())
        return false;
    if (m_crop.width() <= 0 || m_crop.height() <= 0) {
        msgbox(QStringLiteral("截取区域为空，请先用“截取设置”设定截取框！"), MB_OK, MB_INFORMATION, QString(), this);
        return false;
    }
    // An unset storeGrab hook counts as nothing stored.
    return filmHooks().storeGrab && filmHooks().storeGrab(frame, m_crop);
}

void w_film::fitToPlayer()
{
    const QSize frame = player->frameSize().isEmpty() ? QSize(320, 240) : player->frameSize();
    MCI->setGeometry(QRect(QPoint(0, 0), frame));
    const int right = MCI->x() + MCI->width() + 10;
    C_pause->setGeometry(right, 8, 70, 26);
    C_Inter->setGeometry(right + C_pause->width(), 8, 60, 26);
    ck1->setGeometry(right, 40, 130, 22);
    // Example with a 320x240 frame: kColumn is 146 and kBelow is 53, so the list is 130 wide and
    // max(80, 240+53-76) = 217 high, and the window is 466x293.
    File1->setGeometry(right, 66, kColumn - 16, qMax(80, frame.height() + kBelow - 76));
    const QSize size(frame.width() + kColumn, frame.height() + kBelow);
    setFixedSize(size);
    // The window is re-centred on the primary screen's free area after every refit.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->availableGeometry();
        move(s.x() + (s.width() - size.width()) / 2, s.y() + (s.height() - size.height()) / 2);
    }
}

void w_film::closeEvent(QCloseEvent *event)
{
    // Playback stops before the window closes and deletes itself.
    player->stop();
    event->accept();
}
