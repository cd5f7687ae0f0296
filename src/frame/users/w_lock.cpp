/*
 * A full-screen, top-most lock over the station that shows a moving star field until the logged-in
 * user's password is typed again. While the lock exists, g_screen_locked is set and an
 * application-wide event filter drops input meant for other station windows, in addition to the
 * keyboard and mouse grabs. Timer1 moves the particles on an offscreen image every 15 ms and
 * repaints it. A click, or a key that gives a character, opens a password prompt that goes through
 * the same persistent back-off as the login. Only a right answer sets m_unlocked, which lets the
 * window close and delete itself.
 */
#include "frame/users/w_lock.h"

#include "frame/users/userstore.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/util.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <cmath>

QPointer<w_lock> w_lock::s_instance;

namespace {

// Rounding as the star field was always drawn: halves to the even value.
int roundEven(double v)
{
    // std::nearbyint follows the current rounding mode, to nearest with halves to even by default:
    // 540.5 gives 540 and 541.5 gives 542.
    return int(std::nearbyint(v));
}

int levelOf(double d)
{
    // Distance from the centre in pixels to a level from 1 to 5; for example, 79 gives 1, 80 gives
    // 2, and 250 or more gives 5.
    return d < 80 ? 1 : d < 150 ? 2 : d < 200 ? 3 : d < 250 ? 4 : 5;
}

const QList<QPoint> &footprint(int level)
{
    // Pixel offsets drawn for each level, growing from one pixel at level 1 to six at level 5; a
    // level outside 1 to 5 would index past the table.
    static const QList<QPoint> fp[] = {
        {{0, 0}},
        {{0, 0}, {-1, 0}},
        {{0, 0}, {-1, 0}, {-1, -1}},
        {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}},
        {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {0, -2}, {-1, -2}},
    };
    return fp[level - 1];
}

} // namespace

w_lock *w_lock::existing()
{
    return s_instance.data();
}

w_lock *w_lock::lockScreen(PasswordBackoff::Clock clock)
{
    // Only one lock at a time: a second call returns the open one and drops the clock it was
    // given.
    if (s_instance)
        return s_instance;
    s_instance = new w_lock(std::move(clock));
    return s_instance;
}

w_lock::w_lock(PasswordBackoff::Clock clock)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_backoff(std::move(clock))
    , m_rng(std::random_device{}())
{
    setObjectName(QStringLiteral("w_lock"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    Label1 = new QLabel(QStringLiteral("工作站已锁定，按任意键或点击鼠标解锁"), this);
    QFont f(QStringLiteral("楷体"));
    f.setPointSizeF(14.25);
    f.setItalic(true);
    Label1->setFont(f);
    QPalette p = Label1->palette();
    p.setColor(QPalette::WindowText, vbColor(0x0080FF));
    Label1->setPalette(p);
    Label1->move(twipsToPx(120), twipsToPx(120));
    Label1->adjustSize();

    // The flag is set before the window shows and is cleared again in the destructor, whichever
    // way the lock ends.
    appState().g_screen_locked = true;
    // The grabs alone fail when another program holds one; input for any other window of the
    // station is dropped here as well.
    qApp->installEventFilter(this);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    grabInput(true);
    // The canvas is sized from the geometry set just above; resizeEvent rebuilds it if the
    // full-screen size turns out different.
    init_particles();
    connect(&Timer1, &QTimer::timeout, this, &w_lock::Timer1_Timer);
    Timer1.start(15);
}

w_lock::~w_lock()
{
    qApp->removeEventFilter(this);
    appState().g_screen_locked = false;
}

bool w_lock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    default:
        return false;
    }
    // After the unlock nothing is filtered, so input reaches the station again while the window
    // closes.
    if (m_unlocked)
        return false;
    // The lock itself and the password prompt it owns take their input.
    for (const QObject *o = watched; o; o = o->parent())
        if (o == this)
            return false;
    // Events for the station's native windows reach their widgets next and are judged there;
    // a shortcut (a menu action's key) is no widget and never acts under the lock.
    if (watched->isWindowType())
        return false;
    // Any other input event, for a station widget or other object, is swallowed.
    return true;
}

void w_lock::grabInput(bool on)
{
    if (on) {
        grabKeyboard();
        grabMouse();
    } else {
        releaseKeyboard();
        releaseMouse();
    }
}

void w_lock::init_particles()
{
    m_w = width();
    m_h = height();
    // At least 1×1 so that a zero-sized widget still gives a valid image.
    m_canvas = QImage(qMax(m_w, 1), qMax(m_h, 1), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
    for (int i = 1; i <= kParticles; ++i)
        restart(m_p[i]);
}

void w_lock::restart(Particle &p)
{
    std::uniform_int_distribution<int> dxr(0, 28), dyr(0, 18);
    p.x = m_w / 2.0;
    // y is rounded so that it stays a whole number: dy is always whole, and Timer1 passes p.y +
    // o.y() to an int pixel coordinate.
    p.y = roundEven(m_h / 2.0);
    // dx is a difference of two draws, so it lies in −28..28 and dy in −18..18; zero is redrawn so
    // that every particle moves off the centre on both axes.
    do
        p.dx = dxr(m_rng) - dxr(m_rng);
    while (p.dx == 0);
    do
        p.dy = dyr(m_rng) - dyr(m_rng);
    while (p.dy == 0);
}

void w_lock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (width() != m_w || height() != m_h)
        init_particles();
}

void w_lock::Timer1_Timer()
{
    const double cx = m_w / 2.0, cy = m_h / 2.0;
    const QPoint centre(roundEven(cx), roundEven(cy));
    auto setPixel = [this](int x, int y, QRgb c) {
        if (x >= 0 && y >= 0 && x < m_canvas.width() && y < m_canvas.height())
            m_canvas.setPixel(x, y, c);
    };
    for (int i = 1; i <= kParticles; ++i) {
        Particle &p = m_p[i];
        setPixel(centre.x(), centre.y(), qRgb(0x40, 0x40, 0x40));
        const double hd = std::abs(cx - p.x), vd = std::abs(cy - p.y);
        // The larger level of the two axes decides; for example, hd 100 and vd 30 give max(2, 1) =
        // 2, a grey of 0x80 and a two-pixel footprint.
        const int level = qMax(levelOf(hd), levelOf(vd));
        QRgb c;
        switch (level) {
        case 1: c = hd < 20 ? qRgb(0, 0, 0) : qRgb(0x40, 0x40, 0x40); break;
        case 2: c = qRgb(0x80, 0x80, 0x80); break;
        case 3: c = qRgb(0xC0, 0xC0, 0xC0); break;
        default: c = qRgb(0xFF, 0xFF, 0xFF); break;
        }
        setPixel(centre.x(), centre.y(), c);
        // The old footprint is erased in black before the new one is drawn at the next position,
        // which leaves no trail.
        for (const QPoint &o : footprint(level))
            setPixel(roundEven(p.x + o.x()), p.y + o.y(), qRgb(0, 0, 0));
        for (const QPoint &o : footprint(level))
            setPixel(roundEven(p.x + p.dx + o.x()), p.y + p.dy + o.y(), c);
        p.x += p.dx;
        p.y += p.dy;
        const auto sign = [](int v) { return v > 0 ? 1 : -1; };
        // Speed grows away from the centre: a dx of 3 at level 2 gives 3.4, which rounds back to
        // 3, while at level 3 it gives 3.6, which rounds to 4. Only levels 3 and above speed a
        // particle up.
        p.dx = roundEven(p.dx + sign(p.dx) * level / 5.0);
        p.dy = roundEven(p.dy + sign(p.dy) * level / 5.0);
        // A particle that leaves the widget starts again from the centre with new speeds.
        if (p.x < 0 || p.x > width() || p.y > height() || p.y < 0)
            restart(p);
    }
    update();
}

void w_lock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(0, 0, m_canvas);
}

void w_lock::mousePressEvent(QMouseEvent *)
{
    ask_unlock();
}

void w_lock::keyPressEvent(QKeyEvent *event)
{
    // Only a key that gives a character asks (Enter and Esc too; Shift, arrows, F-keys do not).
    if (!event->text().isEmpty())
        ask_unlock();
}

void w_lock::closeEvent(QCloseEvent *event)
{
    // Alt+F4 or the window manager do not open the station.
    if (!m_unlocked)
        event->ignore();
    else
        event->accept();
}

bool w_lock::ask_unlock()
{
    // A click or key while the prompt is open must not open a second prompt; during that time the
    // current unlock state is returned.
    if (m_asking || m_unlocked)
        return m_unlocked;
    m_asking = true;
    // The prompt needs the keyboard; the lock takes it back whatever the answer.
    grabInput(false);
    bool ok = false;
    const QString answer = inputbox(QStringLiteral("请输入您的登陆密码："), QStringLiteral("解锁"), QString(), &ok, true, this);
    bool right = false;
    if (ok && !answer.isEmpty()) {
        // The back-off of the user who locked, the same one the login keeps.
        const QString user = appState().g_user_name;
        // The back-off is read from the user's entry at each try, so failures from the login or an
        // earlier lock count too. Without a user name it stays in memory only.
        if (!user.isEmpty())
            m_backoff.restore(users::loadBackoff(user));
        const qint64 wait = m_backoff.waitMs();
        if (wait > 0) {
            // The wait is rounded up to whole seconds, for example 1500 ms gives (1500 + 999) /
            // 1000 = 2.
            msgbox(QStringLiteral("密码错误次数过多，请 %1 秒后再试。").arg((wait + 999) / 1000), MB_OK,
                   MB_EXCLAMATION, QString(), this);
        } else if (passwordMatches(appState().g_user_password, answer)) {
            right = true;
            m_backoff.succeeded();
            if (!user.isEmpty())
                users::saveBackoff(user, m_backoff.state());
        } else {
            m_backoff.failed();
            if (!user.isEmpty())
                users::saveBackoff(user, m_backoff.state());
            msgbox(QStringLiteral("密码错误！"), MB_OK, MB_NOICON, QString(), this);
        }
    }
    m_asking = false;
    if (!right) {
        // The grabs are taken back only while the lock is still shown.
        if (isVisible())
            grabInput(true);
        return false;
    }
    // Set before close() so that closeEvent accepts. WA_DeleteOnClose then deletes the lock, which
    // clears s_instance, and the next lockScreen builds a new one.
    m_unlocked = true;
    Timer1.stop();
    appState().g_screen_locked = false;
    close();
    return true;
}
