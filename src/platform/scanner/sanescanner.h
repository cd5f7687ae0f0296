#pragma once
// Scanners through SANE: the list of devices, and one page scanned in a worker thread into a
// packed bitmap. The worker hands its result to the thread that owns the job by a queued
// signal; a scan can be cancelled at any time.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <thread>

struct ScannerDevice {
    QString name;      // what SANE opens ("test:0", "epson2:libusb:001:004" …)
    QString vendor, model, type;
    QString label() const;
};

// The devices SANE finds now; an empty list with *error when SANE cannot start.
QVector<ScannerDevice> scannerDevices(QString *error = nullptr);

class ScanJob : public QObject {
    Q_OBJECT
public:
    explicit ScanJob(QObject *parent = nullptr);
    // Cancels a scan still running and waits for the worker.
    ~ScanJob() override;

    // Starts scanning one page on device (empty: the first device found). False when a scan
    // of this job is already running.
    bool start(const QString &device);
    // Asks the device to stop; finished follows with ok false.
    void cancel();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // dib: the page as a packed bitmap (see dib.h) when ok.
    void finished(bool ok, const QByteArray &dib, const QString &error);

private:
    void run(const QString &device);
    std::thread m_worker;
    bool m_running = false;
    QMutex m_mutex;
    void *m_handle = nullptr;   // SANE_Handle while a scan runs, guarded by m_mutex
    bool m_cancelled = false;   // guarded by m_mutex
};
