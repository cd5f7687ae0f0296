/*
 * Turns serial-line events of the foot switch into stills, timing them with a Ticker. TimerTicker
 * forwards a QTimer's timeout as tick. FootSwitch owns the LineSource and routes its events to
 * com1_OnComm, which starts the ticker and appends each event code to a text log. Each tick runs
 * Timer1_Timer, which reads and clears the log. When the window held a CTS change, it stops the
 * ticker and emits still with the time of that window's first change. footSwitchDevice turns the
 * setting text into a device path.
 */
#include "frame/input/footswitch.h"

#include "platform/globalkeys.h"
#include "platform/serial/linesource.h"
#include "platform/serial/portdevice.h"

#include <QTimer>

TimerTicker::TimerTicker(QTimer *timer, QObject *parent) : Ticker(parent), m_timer(timer)
{
    connect(timer, &QTimer::timeout, this, &Ticker::tick);
}

void TimerTicker::start()
{
    m_timer->start();
}

void TimerTicker::stop()
{
    m_timer->stop();
}

bool TimerTicker::isActive() const
{
    return m_timer->isActive();
}

FootSwitch::FootSwitch(Ticker *ticker, QObject *parent) : QObject(parent), m_ticker(ticker)
{
    connect(ticker, &Ticker::tick, this, &FootSwitch::Timer1_Timer);
}

FootSwitch::~FootSwitch() = default;

// The old line is closed and the window state reset first, even when the new line is null; that
// case returns false and leaves *error untouched.
bool FootSwitch::setLine(std::unique_ptr<LineSource> line, QString *error)
{
    closeLine();
    if (!line)
        return false;
    m_line = std::move(line);
    connect(m_line.get(), &LineSource::lineEvent, this, &FootSwitch::com1_OnComm);
    // When opening fails, the line is kept but is not open, so lineOpen() reports false.
    return m_line->open(error);
}

void FootSwitch::closeLine()
{
    if (m_line)
        m_line->close();
    m_line.reset();
    // The ticker, the log and the press time are all reset, so a later line starts with no open
    // window.
    m_ticker->stop();
    m_log.clear();
    m_pressedAt = -1;
}

bool FootSwitch::lineOpen() const
{
    return m_line && m_line->isOpen();
}

void FootSwitch::com1_OnComm(int code)
{
    // Only the first event starts the ticker; later ones do not restart it, so a window runs from
    // its first event.
    if (!m_ticker->isActive())
        m_ticker->start();
    m_log += QStringLiteral(" +") + QString::number(code);
    // Only the first CTS change of a window sets the time; later ones in the same window keep it.
    if (code == LineSource::CtsChanged && m_pressedAt < 0)
        m_pressedAt = keyClockNow();
}

void FootSwitch::Timer1_Timer()
{
    const bool cts = m_log.contains(QLatin1Char('3'));
    // Both values are read before being reset, so events after this tick start a fresh window.
    const qint64 pressedAt = m_pressedAt;
    m_log.clear();
    m_pressedAt = -1;
    // A window without a CTS change leaves the ticker running, and each tick then just empties the
    // log.
    if (cts) {
        m_ticker->stop();
        Q_EMIT still(pressedAt < 0 ? keyClockNow() : pressedAt);
    }
}

QString footSwitchDevice(const QString &setting, bool *ok)
{
    *ok = true;
    const QString text = setting.trimmed();
    // " -1 " is trimmed to "-1" and gives no device, with *ok true.
    if (text == QLatin1String("-1") || text.isEmpty() || text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return QString();
    if (text.startsWith(QLatin1Char('/')))
        return text;
    QString digits = text;
    // "串口3" becomes "3" and gives serialPortDevice(3); "0" or "abc" fails the test below and sets
    // *ok false.
    if (digits.startsWith(QStringLiteral("串口")))
        digits = digits.mid(2);
    bool isNumber = false;
    const int n = digits.toInt(&isNumber);
    if (isNumber && n >= 1)
        return serialPortDevice(n);
    *ok = false;
    return QString();
}
