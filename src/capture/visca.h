#pragma once
// VISCA command packets to camera address 1 and the camera port setting, free of widgets.
#include <QByteArray>
#include <QString>

namespace visca {

// 81 01 04 <command> <parameter> FF: a camera command with one parameter byte.
QByteArray command(quint8 cmd, quint8 parameter);
// 81 01 04 3F <operation> <memory> FF: store (01) or reset (00) a camera memory.
QByteArray memory(quint8 operation, quint8 slot);

// The port number of set.ini [comset] shu: missing ("-1") 2, "串口1" 1, "串口2" 2, a whole
// number itself, any other text 0 (no port).
int cameraPortNumber(const QString &stored);

} // namespace visca
