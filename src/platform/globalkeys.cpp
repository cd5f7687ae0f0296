#include "platform/globalkeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcKeys, "station.globalkeys")

// X11's macros of these names collide with Qt's.
namespace {
constexpr int kXKeyPress = KeyPress;
constexpr int kXKeyRelease = KeyRelease;
} // namespace
#undef KeyPress
#undef KeyRelease
#undef None

namespace {
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

qint64 keyClockNow()
{
    if (const std::function<qint64()> &clock = testClock())
        return clock();
    return QDeadlineTimer::current().deadlineNSecs();
}

void setKeyClockForTesting(std::function<qint64()> now)
{
    testClock() = std::move(now);
}

void ServerKeyClock::anchor(quint32 server, qint64 local)
{
    m_server = server;
    m_local = local;
    m_valid = true;
}

qint64 ServerKeyClock::local(quint32 server, qint64 read)
{
    constexpr qint64 kMs = 1000000;
    // A stamp further back than any reading delay: the pair is stale (the stamps wrapped or
    // the server restarted its clock); the key is taken as pressed when read.
    constexpr qint64 kStale = 60 * 1000 * kMs;
    // Signed: a stamp a little before the pair (a key pressed while it was taken) is before it.
    const qint64 at = m_valid ? m_local + qint64(qint32(server - m_server)) * kMs : read;
    if (!m_valid || at > read || at < read - kStale) {
        anchor(server, read);
        return read;
    }
    anchor(server, at);
    return at;
}

namespace {

enum KeyRole : unsigned char { Other = 0, Alt = 1, Named = 2 };

// The server's time now, by a round trip on `display`: a property changed on a window of our
// own answers with its stamp. False when no answer came.
bool serverNow(Display *display, quint32 *server, qint64 *local)
{
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const Window probe = XCreateWindow(display, root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, nullptr,
                                       CWEventMask, &attributes);
    if (!probe)
        return false;
    const Atom atom = XInternAtom(display, "_EXAMSTATION_TIME", False);
    XChangeProperty(display, probe, atom, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XSync(display, False);
    // The answer is in: it came before the sync's reply.
    *local = keyClockNow();
    XEvent event;
    const bool answered = XCheckTypedWindowEvent(display, probe, PropertyNotify, &event);
    if (answered)
        *server = quint32(event.xproperty.time);
    XDestroyWindow(display, probe);
    XSync(display, False);
    return answered;
}

} // namespace

// Two connections, as RECORD wants: the data connection is taken over by the blocking
// XRecordEnableContext in the reader thread, the control connection (GUI thread) makes,
// stops and frees the context. Key codes are turned into names through a table made once
// at start, because the data connection may not be used for anything else meanwhile.
struct GlobalKeys::X11Record {
    Display *control = nullptr;
    Display *data = nullptr;
    XRecordContext context = 0;
    std::thread reader;
    std::array<KeyRole, 256> role{};
    std::array<QString, 256> name;
    std::atomic<int> altDown{0};
    ServerKeyClock clock;   // read and moved by the reader thread only, once it runs
    GlobalKeys *owner = nullptr;
    std::mutex mutex;
    std::condition_variable startedCv;
    bool started = false;
    bool ended = false;

    static void onEvent(XPointer self, XRecordInterceptData *d)
    {
        auto *r = reinterpret_cast<X11Record *>(self);
        if (d->category == XRecordStartOfData) {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->started = true;
            r->startedCv.notify_all();
        } else if (d->category == XRecordFromServer && d->data) {
            const auto *ev = reinterpret_cast<const xEvent *>(d->data);
            const int type = ev->u.u.type & 0x7f;
            const unsigned code = ev->u.u.detail;
            if (code < 256) {
                if (r->role[code] == Alt) {
                    if (type == kXKeyPress)
                        r->altDown = 1;
                    else if (type == kXKeyRelease)
                        r->altDown = 0;
                } else if (r->role[code] == Named && type == kXKeyPress) {
                    const QString key = r->name[code];
                    const bool alt = r->altDown.load() != 0;
                    const qint64 read = keyClockNow();
                    const quint32 stamp = ev->u.keyButtonPointer.time;
                    const qint64 at = r->clock.local(stamp, read);
                    if (GlobalKeys *o = r->owner)
                        QMetaObject::invokeMethod(
                            o, [o, key, alt, at, stamp] { Q_EMIT o->keyPressed(key, alt, at, qint64(stamp)); },
                            Qt::QueuedConnection);
                }
            }
        }
        XRecordFreeData(d);
    }

    void buildTable()
    {
        const struct { KeySym sym; const char *name; } named[] = {
            {XK_Escape, "Esc"}, {XK_F1, "F1"}, {XK_F2, "F2"}, {XK_F3, "F3"}, {XK_F4, "F4"}, {XK_F5, "F5"},
            {XK_F6, "F6"}, {XK_F7, "F7"}, {XK_F8, "F8"}, {XK_F9, "F9"}, {XK_F10, "F10"}, {XK_F11, "F11"},
            {XK_F12, "F12"},
        };
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(control, &minCode, &maxCode);
        for (int code = minCode; code <= maxCode && code < 256; ++code) {
            const KeySym sym = XkbKeycodeToKeysym(control, KeyCode(code), 0, 0);
            if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R) {
                role[code] = Alt;
                continue;
            }
            for (const auto &n : named) {
                if (sym == n.sym) {
                    role[code] = Named;
                    name[code] = QString::fromLatin1(n.name);
                }
            }
        }
    }

    void shutdown()
    {
        if (context && control) {
            XRecordDisableContext(control, context);
            // Without this the disable never reaches the server and the reader never returns.
            XSync(control, False);
        }
        if (reader.joinable())
            reader.join();
        if (context && control)
            XRecordFreeContext(control, context);
        context = 0;
        if (data)
            XCloseDisplay(data);
        if (control)
            XCloseDisplay(control);
        data = control = nullptr;
    }
};

GlobalKeys::GlobalKeys(QObject *parent) : QObject(parent) {}

GlobalKeys::~GlobalKeys()
{
    stop();
}

bool GlobalKeys::startX11(const QByteArray &display, QString *error)
{
    stop();
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcKeys) << why;
        return false;
    };
    auto r = std::make_unique<X11Record>();
    r->owner = this;
    const char *name = display.isEmpty() ? nullptr : display.constData();
    r->control = XOpenDisplay(name);
    if (!r->control)
        return fail(QStringLiteral("cannot open display %1").arg(QString::fromLocal8Bit(display)));
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(r->control, &major, &minor)) {
        r->shutdown();
        return fail(QStringLiteral("the display has no RECORD extension"));
    }
    r->data = XOpenDisplay(name);
    if (!r->data) {
        r->shutdown();
        return fail(QStringLiteral("cannot open a second connection to the display"));
    }
    r->buildTable();

    XRecordRange *range = XRecordAllocRange();
    if (!range) {
        r->shutdown();
        return fail(QStringLiteral("out of memory"));
    }
    range->device_events.first = kXKeyPress;
    range->device_events.last = kXKeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    r->context = XRecordCreateContext(r->control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!r->context) {
        r->shutdown();
        return fail(QStringLiteral("cannot create a record context"));
    }
    // The context must be known to the server before the data connection enables it.
    XSync(r->control, False);
    // Without this pair the first key's pair is taken when it is read.
    quint32 serverTime = 0;
    qint64 localTime = 0;
    if (serverNow(r->control, &serverTime, &localTime))
        r->clock.anchor(serverTime, localTime);

    X11Record *raw = r.get();
    r->reader = std::thread([raw] {
        if (!XRecordEnableContext(raw->data, raw->context, &X11Record::onEvent, reinterpret_cast<XPointer>(raw)))
            qCWarning(lcKeys) << "record context could not be enabled";
        std::lock_guard<std::mutex> lock(raw->mutex);
        raw->ended = true;
        raw->startedCv.notify_all();
    });
    // Keys pressed from here on are seen: the server has started sending (or given up).
    bool started = false;
    {
        std::unique_lock<std::mutex> lock(r->mutex);
        r->startedCv.wait_for(lock, std::chrono::seconds(5), [raw] { return raw->started || raw->ended; });
        started = r->started;
    }
    if (!started) {
        r->shutdown();
        return fail(QStringLiteral("the record context did not start"));
    }
    m_x11 = std::move(r);
    m_source = Source::X11Record;
    return true;
}

void GlobalKeys::startInApplication()
{
    stop();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_source = Source::InApplication;
}

void GlobalKeys::stop()
{
    if (m_x11) {
        m_x11->shutdown();
        m_x11.reset();
    }
    if (m_source == Source::InApplication) {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    m_source = Source::None;
}

QString GlobalKeys::keyName(int qtKey)
{
    if (qtKey == Qt::Key_Escape)
        return QStringLiteral("Esc");
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
    return QString();
}

bool GlobalKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A key press reaches the window first and is then handed down to the focused widget;
    // the window sees each press once.
    if (event->type() == QEvent::KeyPress && qobject_cast<QWindow *>(watched)) {
        const auto *k = static_cast<QKeyEvent *>(event);
        const QString name = keyName(k->key());
        if (!name.isEmpty())
            Q_EMIT keyPressed(name, k->modifiers().testFlag(Qt::AltModifier), keyClockNow(),
                              qint64(k->timestamp()));
    }
    return false;
}
