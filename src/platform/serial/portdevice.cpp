/*
 * Maps a port number to a device path and opens it. A number is looked up first in the in-process
 * replacement map, then in the ES_COM<n> environment variable, and last falls back to
 * /dev/ttyS<n-1>. openNumberedPort combines that lookup with openSerialDevice and then fixes the
 * line settings.
 */
#include "platform/serial/portdevice.h"

#include <QHash>
#include <QSerialPort>

namespace {
QHash<int, QString> &replaced()
{
    static QHash<int, QString> map;
    return map;
}
} // namespace

QString serialPortDevice(int n)
{
    if (n < 1)
        return QString();
    // A replacement set by setSerialPortDevice wins over the environment.
    if (const auto it = replaced().constFind(n); it != replaced().constEnd())
        return *it;
    const QByteArray env = qgetenv("ES_COM" + QByteArray::number(n));
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // Ports count from 1, devices from 0: port 1 is /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

void setSerialPortDevice(int n, const QString &path)
{
    if (path.isEmpty())
        replaced().remove(n);
    else
        replaced().insert(n, path);
}

bool openSerialDevice(QSerialPort &port, const QString &device, QString *error)
{
    // An open port is closed first, so the new name takes effect on the open below.
    if (port.isOpen())
        port.close();
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite)) {
        if (error)
            *error = port.errorString();
        return false;
    }
    return true;
}

bool openNumberedPort(QSerialPort &port, int n, int baud, QString *error)
{
    if (port.isOpen())
        port.close();
    const QString device = serialPortDevice(n);
    if (device.isEmpty()) {
        if (error)
            *error = QStringLiteral("no port %1").arg(n);
        return false;
    }
    if (!openSerialDevice(port, device, error))
        return false;
    // The && chain stops at the first setter that fails, leaving that setter's reason in
    // errorString.
    const bool set = port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8)
                     && port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop)
                     && port.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        if (error)
            *error = port.errorString();
        // On failure the port is closed, so the caller never holds an open port with partial
        // settings.
        port.close();
        return false;
    }
    return true;
}
