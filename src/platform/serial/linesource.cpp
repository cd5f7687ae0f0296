/*
 * Turns a serial port's modem-line changes and incoming data into lineEvent codes. While the port
 * is open, a 20 ms timer polls the modem lines, and each changed bit is reported. Incoming bytes
 * are thrown away and reported only as Receive. open records the lines as they stand, so only
 * later changes count. close stops the timer before closing the port, so poll never reads a closed
 * port.
 */
#include "platform/serial/linesource.h"

#include "platform/serial/portdevice.h"

#include <QSerialPort>
#include <QTimer>

SerialLineSource::SerialLineSource(const QString &device, QObject *parent)
    : LineSource(parent), m_device(device), m_port(new QSerialPort(this)), m_poll(new QTimer(this))
{
    m_port->setPortName(device);
    // A press lasts a tenth of a second or more; 20 ms sees each edge.
    m_poll->setInterval(20);
    connect(m_poll, &QTimer::timeout, this, &SerialLineSource::poll);
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        // The data is drained so that the buffer does not grow and readyRead keeps firing.
        m_port->readAll();
        Q_EMIT lineEvent(Receive);
    });
}

SerialLineSource::~SerialLineSource()
{
    close();
}

bool SerialLineSource::open(QString *error)
{
    close();
    if (!openSerialDevice(*m_port, m_device, error))
        return false;
    // The starting state, so the lines already raised at open send no event.
    m_lines = int(m_port->pinoutSignals());
    m_poll->start();
    return true;
}

void SerialLineSource::close()
{
    m_poll->stop();
    if (m_port->isOpen())
        m_port->close();
}

bool SerialLineSource::isOpen() const
{
    return m_port->isOpen();
}

void SerialLineSource::poll()
{
    const int now = int(m_port->pinoutSignals());
    // XOR keeps the changed bits, e.g. CTS|DSR before and CTS now leaves DSR, giving DsrChanged.
    const int changed = now ^ m_lines;
    m_lines = now;
    if (changed & QSerialPort::ClearToSendSignal)
        Q_EMIT lineEvent(CtsChanged);
    if (changed & QSerialPort::DataSetReadySignal)
        Q_EMIT lineEvent(DsrChanged);
    if (changed & QSerialPort::DataCarrierDetectSignal)
        Q_EMIT lineEvent(CdChanged);
    // Ring is reported only when the line rises, not when it falls.
    if ((changed & QSerialPort::RingIndicatorSignal) && (now & QSerialPort::RingIndicatorSignal))
        Q_EMIT lineEvent(Ring);
}
