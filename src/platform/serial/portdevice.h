#pragma once
// The numbered serial ports of the settings ("串口1", "3" …) as Linux devices: port n is
// /dev/ttyS<n-1> unless the environment variable ES_COM<n> names another device (a USB
// adapter such as /dev/ttyUSB0). Tests point a number at one end of a pseudo-terminal pair.
#include <QString>

class QSerialPort;

// The device of port n; empty for a number below 1.
QString serialPortDevice(int n);
// Test seam: replaces the device of port n for this process (an empty path removes the
// replacement); a run takes the devices from the environment.
void setSerialPortDevice(int n, const QString &path);
// Opens a serial device for reading and writing, leaving its line settings as they are. False,
// with the reason in *error, when it does not exist or is in use.
bool openSerialDevice(QSerialPort &port, const QString &device, QString *error = nullptr);
// Opens port n at the given line settings (8 data bits, no parity, 1 stop bit, no flow
// control). False, with the reason in *error, when the port does not exist or is in use.
bool openNumberedPort(QSerialPort &port, int n, int baud, QString *error = nullptr);
