#pragma once
// The modem lines of a serial port as events, for a foot switch wired to CTS. QSerialPort
// reports no change of a modem line, so the lines are polled. The source is an interface
// because a pseudo-terminal has no modem lines: tests give the station a source of their own.
// The device comes from the numbered-port lookup (platform/serial/portdevice.h), as every
// serial port of the station does.
#include <QObject>
#include <QString>

class QSerialPort;
class QTimer;

class LineSource : public QObject {
    Q_OBJECT
public:
    // The event codes of the classic communications control.
    enum Event { Send = 1, Receive = 2, CtsChanged = 3, DsrChanged = 4, CdChanged = 5, Ring = 6 };

    using QObject::QObject;
    virtual bool open(QString *error = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

Q_SIGNALS:
    void lineEvent(int code);
};

// A serial device ("/dev/ttyS0", "/dev/ttyUSB0" …), opened as openSerialDevice opens one; the
// line settings are the port's own.
class SerialLineSource : public LineSource {
    Q_OBJECT
public:
    explicit SerialLineSource(const QString &device, QObject *parent = nullptr);
    ~SerialLineSource() override;
    bool open(QString *error = nullptr) override;
    void close() override;
    bool isOpen() const override;
    QString device() const { return m_device; }

private:
    void poll();

    QString m_device;
    QSerialPort *m_port = nullptr;
    QTimer *m_poll = nullptr;
    int m_lines = 0;
};
