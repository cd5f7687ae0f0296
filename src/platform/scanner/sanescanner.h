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

// The devices SANE finds now; an empty list with *error when SANE cannot start. The search
// takes seconds (every backend probes its buses): call it off the window thread.
QVector<ScannerDevice> scannerDevices(QString *error = nullptr);
// SANE stays started from its first use to the end of the run. Tests that change its
// configuration (SANE_CONFIG_DIR) end it, so that the next use starts it again and reads the
// new one; only while no scan runs and none has been cancelled since the last start (a backend
// may still be reading).
void restartScannersForTesting();

// Looks for the devices on a thread of its own; found arrives in the thread that owns the
// search.
class DeviceSearch : public QObject {
    Q_OBJECT
public:
    explicit DeviceSearch(QObject *parent = nullptr);
    // Waits for a search still running.
    ~DeviceSearch() override;
    void start();

Q_SIGNALS:
    void found(const QVector<ScannerDevice> &devices, const QString &error);

private:
    std::thread m_worker;
};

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
