#pragma once
// Input that reaches the station outside its windows' own events: the hot keys Esc and F4 to
// F9 (system-wide on X11, in the station's own windows elsewhere) and the foot switch. Both
// end in commands of the main window. One command at a time: a hot key or foot-switch still
// that comes while a hot-key command, the quit or a restore runs is carried out after it, in
// the order they came; while any question waits for its answer, or while the lock screen is
// up, they are dropped, also when the key reader hands them over only after the answer (judged by
// their stamp against the question they were pressed under). A key pressed before the question came up, or so soon after that the
// operator cannot have seen it (kReactionNs), was typed ahead, not meant for the question: it
// is kept and carried out once the question is answered, whatever the answer; unless the
// question's window took it as its answer (Esc: 取消), when it was the answer and nothing else.
#include <QByteArray>
#include <QObject>
#include <QQueue>
#include <QString>
#include <functional>
#include <memory>

class FootSwitch;
class GlobalKeys;
class LineSource;
class QTimer;
class Ticker;

// Held while a command runs that another hot key or the foot switch must not interrupt.
class StationBusy {
public:
    StationBusy();
    ~StationBusy();
    StationBusy(const StationBusy &) = delete;
    StationBusy &operator=(const StationBusy &) = delete;
    // A command holds the station, a question of the station is open, or the screen is locked.
    static bool active();
    // A command holds the station.
    static bool held();
    // A question of the station waits for its answer, or the screen is locked.
    static bool refusing();
};

// Windows that the hot keys reach and that may not exist (connected in frame/wiring); an
// unset entry makes its key do nothing.
struct InputHooks {
    std::function<void()> selectorEscape;  // Esc: the template selector sends while shown
    std::function<void()> recorderToggle;  // F5: opens the recorder and records, or stops
    // Test seam, unset in a run: the foot switch's line for a device path (default: the
    // serial port).
    std::function<std::unique_ptr<LineSource>(const QString &device)> openLine;
};
InputHooks &inputHooks();

class StationInput : public QObject {
    Q_OBJECT
public:
    // Less than anyone takes to see a question and react: a key or still pressed within this
    // time after a question came up (its first drawing) was typed ahead, not an answer.
    static constexpr qint64 kReactionNs = 300 * 1000 * 1000;

    static StationInput *instance();

    // The keyboard hook of the start: the X11 display the station shows on when it runs on
    // X11, else the station's own windows.
    void installKeyboardHook();
    // Watches the keys of another X11 display (a test's virtual display).
    bool listenOn(const QByteArray &display, QString *error = nullptr);
    GlobalKeys *keys() const { return m_keys; }

    // A key from the hook: dropped with Alt held on an F-key, while the screen is locked, while
    // a question waits that came up kReactionNs or more before the key was pressed (pressedAt,
    // on keyClockNow's clock; -1: now), and when a question's window took it as its answer
    // (eventStamp, the key event's stamp; -1: none known); kept for later while a command
    // runs, a question waits or keys kept before it wait; otherwise its name goes to the main
    // window's txt_km and its command runs.
    void keyPressed(const QString &name, bool altHeld, qint64 pressedAt = -1, qint64 eventStamp = -1);
    // The command of a key name.
    void dispatch(const QString &name);

    // Opens the foot-switch port of [comset] jiao (none set: no foot switch, nothing said); a
    // port that cannot be opened is said once, in a notice that does not wait.
    void comset();
    void closecom();
    FootSwitch *footSwitch() const { return m_foot; }
    // The foot switch's window timer, for tests that drive it.
    void setFootTicker(Ticker *ticker);

    // A command ended: what came while it ran is carried out next.
    void commandEnded();

private:
    StationInput();
    ~StationInput() override;
    void footStill(qint64 pressedAt);
    // A key (its name and its event's stamp) or, for an empty name, a foot-switch still: run
    // now, kept, or dropped.
    void arrived(const QString &key, qint64 pressedAt, qint64 eventStamp = -1);
    void run(const QString &key);
    void runKept();

    GlobalKeys *m_keys = nullptr;
    Ticker *m_ticker = nullptr;
    FootSwitch *m_foot = nullptr;
    QString m_device;
    QString m_reportedDevice;
    struct Kept {
        QString key;              // empty: a foot-switch still
        qint64 eventStamp = -1;
    };
    QQueue<Kept> m_kept;          // keys and stills that came during a command or before a question
    bool m_runPosted = false;
    QTimer *m_answerWait = nullptr;   // asks again for what was kept while a question waits
};
