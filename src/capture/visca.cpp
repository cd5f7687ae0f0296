/*
 * Builds fixed-length VISCA byte packets from the bytes given, and turns the stored camera port
 * setting into a port number, where 0 means no port.
 */
#include "capture/visca.h"

namespace visca {

QByteArray command(quint8 cmd, quint8 parameter)
{
    const char bytes[] = {char(0x81), 0x01, 0x04, char(cmd), char(parameter), char(0xFF)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray memory(quint8 operation, quint8 slot)
{
    const char bytes[] = {char(0x81), 0x01, 0x04, 0x3F, char(operation), char(slot), char(0xFF)};
    return QByteArray(bytes, sizeof bytes);
}

int cameraPortNumber(const QString &stored)
{
    const QString t = stored.trimmed();
    if (t == QLatin1String("-1"))
        return 2;
    if (t == QStringLiteral("串口1"))
        return 1;
    if (t == QStringLiteral("串口2"))
        return 2;
    bool ok = false;
    const int n = t.toInt(&ok);
    // Zero and negative numbers also give 0, so "0" or "-3" read as no port, the same as
    // unreadable text.
    return ok && n > 0 ? n : 0;
}

} // namespace visca
