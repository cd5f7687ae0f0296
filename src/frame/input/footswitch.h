#pragma once
// The foot switch: events of its serial line collected for one window of time; a window in
// which the CTS line changed (a press, a release, contact bounce) gives one still at its end.
// The window's timer is a Ticker, so that tests drive it without waiting.
#include <QObject>
#include <QString>
#include <memory>

class LineSource;
class QTimer;

class Ticker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
Q_SIGNALS:
    void tick();
};

// A Ticker over a timer of the station (its interval is the timer's).
class TimerTicker : public Ticker {
    Q_OBJECT
public:
    explicit TimerTicker(QTimer *timer, QObject *parent = nullptr);
    void start() override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer *m_timer;
};

class FootSwitch : public QObject {
    Q_OBJECT
public:
    // The ticker is not owned; it ticks every 600 ms while started.
    explicit FootSwitch(Ticker *ticker, QObject *parent = nullptr);
    ~FootSwitch() override;

    // Takes the line (owned from here on) and opens it. False, with *error, when it cannot be
    // opened; the switch then does nothing.
    bool setLine(std::unique_ptr<LineSource> line, QString *error = nullptr);
    void closeLine();
    bool lineOpen() const;

    // An event of the line: noted in the log, and the window opened when it is not.
    void com1_OnComm(int code);
    // The end of a window: a CTS change in it closes the window and gives one still; the
    // log starts afresh either way.
    void Timer1_Timer();
    QString eventLog() const { return m_log; }

Q_SIGNALS:
    // pressedAt: when the window's first CTS change came (keyClockNow's clock), the press the
    // still stands for; the still itself comes at the window's end.
    void still(qint64 pressedAt);

private:
    Ticker *m_ticker;
    std::unique_ptr<LineSource> m_line;
    QString m_log;
    qint64 m_pressedAt = -1;   // the window's first CTS change; -1: none yet
};

// The device of the [comset] jiao setting: "串口N" or a number N gives numbered port N, found as
// the camera's port is (serialPortDevice: /dev/ttyS<N-1> or the device ES_COM<N> names); a
// device path ("/dev/ttyUSB0") stands as it is; a missing key ("-1"), an empty text or "none" is a
// station without a foot switch: no device, *ok true. Any other text gives no device: *ok is
// false and the caller keeps the port it had.
QString footSwitchDevice(const QString &setting, bool *ok);
