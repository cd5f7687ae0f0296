#pragma once
// System-wide hot keys. On X11 the RECORD extension watches every key press on the display,
// whatever program has the focus, on connections of its own and in a thread of its own; the
// keys pass on unchanged. Where there is no X11 (Wayland, the offscreen platform) an
// application-wide event filter stands in and sees the keys of this program's windows only.
// Either way keyPressed arrives in the thread of this object (the GUI thread).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// The clock keys, stills and questions are timed on: QDeadlineTimer's, in ns. The key reader's
// thread reads it too.
qint64 keyClockNow();
// Tests put their own clock in its place (an empty function gives the real one back); set it
// while no key reader runs.
void setKeyClockForTesting(std::function<qint64()> now);

// The X server stamps each key with its own clock (milliseconds, 32 bits, wrapping after 49
// days). A key reaches the reader later than it was pressed, by however long the server, the
// connection and the reader took: its stamp says when it was pressed. The stamp is carried to
// the key clock by a pair of moments known on both, moved along with every key; a key read
// before its estimate (a pair taken with some delay) gives a closer pair.
class ServerKeyClock {
public:
    // A moment on both clocks: server time `server` was at most `local` here.
    void anchor(quint32 server, qint64 local);
    // The moment on the key clock of server time `server`, for a key read at `read` there.
    qint64 local(quint32 server, qint64 read);

private:
    quint32 m_server = 0;
    qint64 m_local = 0;
    bool m_valid = false;
};

class GlobalKeys : public QObject {
    Q_OBJECT
public:
    enum class Source { None, X11Record, InApplication };

    explicit GlobalKeys(QObject *parent = nullptr);
    ~GlobalKeys() override;

    // Watches the X display named (empty: $DISPLAY). False, with *error, when the display or
    // its RECORD extension cannot be reached; nothing is watched then.
    bool startX11(const QByteArray &display = QByteArray(), QString *error = nullptr);
    // Watches the key presses that reach this application's windows.
    void startInApplication();
    void stop();
    Source source() const { return m_source; }

    // The names the station dispatches on: "Esc", "F1" … "F12"; empty for other keys.
    static QString keyName(int qtKey);

Q_SIGNALS:
    // A key down (repeats included). altHeld: an Alt key was down with it. pressedAt: on
    // keyClockNow's clock, when it was pressed (X11: the server's stamp of the key,
    // whatever held up its reading) or, in the application, when it was seen; it may arrive
    // later, behind other events. eventStamp: the key event's own stamp, the one the window
    // that takes the key sees too (X11: the server's time of the key, in ms).
    void keyPressed(const QString &name, bool altHeld, qint64 pressedAt, qint64 eventStamp);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct X11Record;
    std::unique_ptr<X11Record> m_x11;
    Source m_source = Source::None;
};
