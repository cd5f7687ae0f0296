/*
 * Lists SANE devices and scans one page on worker threads, so the calling thread never waits on a
 * backend. Each SANE call except sane_cancel runs under the process-wide saneLock, and startSane
 * starts SANE on first use. A device search and a scan therefore wait for each other. ScanJob's
 * worker and cancel() share m_handle and m_cancelled under m_mutex, which lets cancel reach a read
 * already under way. Results come back through queued invokeMethod calls, so found and finished
 * are emitted in the object's own thread.
 */
#include "platform/scanner/sanescanner.h"

#include "platform/scanner/dib.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <cstring>

#include <sane/sane.h>

namespace {

// SANE is started once, at its first use, and stays started for the rest of the run (one use
// at a time). Ending it between uses unloads the backends: one still reading after a
// cancelled scan would run on unloaded code, and backends kept loaded across an end and a new
// start free their old device lists twice. A scanner plugged in later is still found: the
// device list is asked for afresh at each use.
QMutex &saneLock()
{
    static QMutex m;
    return m;
}
bool g_saneStarted = false;   // guarded by saneLock

QString statusText(SANE_Status s)
{
    return QString::fromLocal8Bit(sane_strstatus(s));
}

// With saneLock held.
bool startSane(QString *error)
{
    // Later calls return at once; a failed sane_init leaves g_saneStarted false, so the next use
    // tries again.
    if (g_saneStarted)
        return true;
    SANE_Int version = 0;
    const SANE_Status s = sane_init(&version, nullptr);
    if (s != SANE_STATUS_GOOD) {
        if (error)
            *error = statusText(s);
        return false;
    }
    g_saneStarted = true;
    return true;
}

} // namespace

QString ScannerDevice::label() const
{
    // A missing vendor or model leaves a stray space that trimmed removes, e.g. vendor "V", model
    // "" and name "test:0" give "V (test:0)"; with neither, only the name is shown.
    const QString what = QStringList{vendor, model}.join(QLatin1Char(' ')).trimmed();
    return what.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(what, name);
}

QVector<ScannerDevice> scannerDevices(QString *error)
{
    QMutexLocker lock(&saneLock());
    QVector<ScannerDevice> out;
    if (!startSane(error))
        return out;
    const SANE_Device **list = nullptr;
    // SANE owns the list, and it holds only until the next listing or exit, so its strings are
    // copied while the lock is still held; a failed listing gives an empty vector and leaves
    // *error untouched.
    if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list) {
        for (int i = 0; list[i]; ++i) {
            const SANE_Device *d = list[i];
            out.append({QString::fromLocal8Bit(d->name), QString::fromLocal8Bit(d->vendor),
                        QString::fromLocal8Bit(d->model), QString::fromLocal8Bit(d->type)});
        }
    }
    return out;
}

void restartScannersForTesting()
{
    QMutexLocker lock(&saneLock());
    if (!g_saneStarted)
        return;
    // Runs with saneLock held, so no listing or scan is inside SANE while it exits.
    sane_exit();
    g_saneStarted = false;
}

DeviceSearch::DeviceSearch(QObject *parent)
    : QObject(parent)
{
}

DeviceSearch::~DeviceSearch()
{
    if (m_worker.joinable())
        m_worker.join();
}

void DeviceSearch::start()
{
    // The previous search must be joined before m_worker is replaced, since assigning over a
    // joinable std::thread terminates the program; this waits for that search to end.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([this] {
        QString error;
        const QVector<ScannerDevice> devices = scannerDevices(&error);
        // devices and error are captured by value, and the queued call runs in this object's
        // thread, so found is emitted there.
        QMetaObject::invokeMethod(
            this, [this, devices, error] { Q_EMIT found(devices, error); }, Qt::QueuedConnection);
    });
}

ScanJob::ScanJob(QObject *parent)
    : QObject(parent)
{
}

ScanJob::~ScanJob()
{
    // Cancelling first ends a read still under way, so the join below need not wait for a whole
    // page.
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

bool ScanJob::start(const QString &device)
{
    // m_running is cleared only by the queued call at the end of run, so it stays true until
    // finished is delivered.
    if (m_running)
        return false;
    if (m_worker.joinable())
        m_worker.join();
    {
        QMutexLocker lock(&m_mutex);
        m_cancelled = false;
    }
    m_running = true;
    m_worker = std::thread([this, device] { run(device); });
    return true;
}

void ScanJob::cancel()
{
    QMutexLocker lock(&m_mutex);
    // The flag is set even with no handle open, so run sees it at its next check or replays it
    // once it opens the device.
    m_cancelled = true;
    // The standard allows a cancel while another call of the same handle is under way.
    if (m_handle)
        sane_cancel(static_cast<SANE_Handle>(m_handle));
}

void ScanJob::run(const QString &requested)
{
    QByteArray dib;
    QString error;
    {
        // The whole page is scanned under saneLock, so a device search started meanwhile waits
        // until the scan ends.
        QMutexLocker sane(&saneLock());
        SANE_Status s = SANE_STATUS_GOOD;
        SANE_Handle h = nullptr;
        if (startSane(&error)) {
            QByteArray name = requested.toLocal8Bit();
            if (name.isEmpty()) {
                const SANE_Device **list = nullptr;
                if (sane_get_devices(&list, SANE_FALSE) == SANE_STATUS_GOOD && list && list[0])
                    name = list[0]->name;
            }
            if (name.isEmpty())
                error = QStringLiteral("no scanner");
            else if ((s = sane_open(name.constData(), &h)) != SANE_STATUS_GOOD)
                error = statusText(s);
        }
        if (h) {
            {
                QMutexLocker lock(&m_mutex);
                m_handle = h;
                // A cancel that came before the handle existed is passed on to the device here.
                if (m_cancelled)
                    sane_cancel(h);
            }
            // One page: a grey or colour frame, or three colour frames one after another.
            QByteArray lines, red, green, blue;
            SANE_Parameters p{};
            int width = 0, height = 0, depth = 0, channels = 1;
            bool done = false;
            while (!done && error.isEmpty()) {
                {
                    QMutexLocker lock(&m_mutex);
                    if (m_cancelled) {
                        error = QStringLiteral("cancelled");
                        break;
                    }
                }
                s = sane_start(h);
                if (s == SANE_STATUS_GOOD)
                    s = sane_get_parameters(h, &p);
                if (s != SANE_STATUS_GOOD) {
                    error = statusText(s);
                    break;
                }
                QByteArray frame;
                // One 64 KiB buffer serves every read of a frame; each read appends only the len
                // bytes it got.
                QByteArray buf(64 * 1024, Qt::Uninitialized);
                for (;;) {
                    SANE_Int len = 0;
                    s = sane_read(h, reinterpret_cast<SANE_Byte *>(buf.data()), SANE_Int(buf.size()), &len);
                    if (s == SANE_STATUS_EOF)
                        break;
                    if (s != SANE_STATUS_GOOD) {
                        error = statusText(s);
                        break;
                    }
                    frame.append(buf.constData(), len);
                }
                if (!error.isEmpty())
                    break;
                width = p.pixels_per_line;
                depth = p.depth;
                // qMax keeps the division below from dividing by zero when a backend reports no
                // line length.
                const int bpl = qMax(1, p.bytes_per_line);
                // With the line count unknown, height comes from the data, e.g. 1,000,000 bytes at
                // 2,550 bytes per line give 392 rows.
                height = p.lines > 0 ? p.lines : int(frame.size() / bpl);
                // Lines as packDib wants them: no padding beyond the pixels, 16 bits cut to 8.
                const int channelsHere = p.format == SANE_FRAME_RGB ? 3 : 1;
                QByteArray packed;
                if (depth == 16) {
                    const int samples = width * channelsHere;
                    packed.resize(qint64(samples) * height);
                    for (int y = 0; y < height; ++y)
                        for (int i = 0; i < samples; ++i) {
                            // Each 16-bit sample is read in machine order and only its high byte
                            // is kept, e.g. 0xABCD becomes 0xAB; samples past the end of a short
                            // frame become 0.
                            const qint64 at = qint64(y) * bpl + i * 2;
                            quint16 v = 0;
                            if (at + 1 < frame.size())
                                memcpy(&v, frame.constData() + at, 2);
                            packed[qint64(y) * samples + i] = char(v >> 8);
                        }
                    depth = 8;
                } else {
                    // Rows are copied without the line padding: at 1 bit a 10-pixel row keeps 2
                    // bytes, at 8-bit RGB it keeps width times 3.
                    const int row = depth == 1 ? (width + 7) / 8 : width * channelsHere;
                    for (int y = 0; y < height; ++y)
                        packed.append(frame.mid(qint64(y) * bpl, row));
                }
                switch (p.format) {
                case SANE_FRAME_GRAY: lines = packed; channels = 1; break;
                case SANE_FRAME_RGB: lines = packed; channels = 3; break;
                case SANE_FRAME_RED: red = packed; break;
                case SANE_FRAME_GREEN: green = packed; break;
                case SANE_FRAME_BLUE: blue = packed; break;
                default: error = QStringLiteral("unknown frame format"); break;
                }
                // Three-pass scanners send red, green and blue frames in turn; only the last one
                // sets last_frame.
                done = p.last_frame;
            }
            // The three single-colour frames are interleaved into RGB; n is the shortest frame, so
            // a short frame cuts the page.
            if (error.isEmpty() && lines.isEmpty() && !red.isEmpty()) {
                // Three single-colour frames make one colour page.
                const qint64 n = qMin(red.size(), qMin(green.size(), blue.size()));
                lines.resize(n * 3);
                for (qint64 i = 0; i < n; ++i) {
                    lines[i * 3] = red[i];
                    lines[i * 3 + 1] = green[i];
                    lines[i * 3 + 2] = blue[i];
                }
                channels = 3;
            }
            {
                // m_handle is cleared under m_mutex before the handle closes, so cancel never
                // reaches a closed handle; a late cancel still makes the result "cancelled".
                QMutexLocker lock(&m_mutex);
                m_handle = nullptr;
                if (m_cancelled)
                    error = QStringLiteral("cancelled");
            }
            // The scan is ended on the device before the handle is closed, whether or not it
            // completed.
            sane_cancel(h);
            sane_close(h);
            if (error.isEmpty()) {
                // packDib returns an empty array for a layout it cannot pack, which becomes the
                // error here.
                dib = packDib(lines, width, height, depth, channels);
                if (dib.isEmpty())
                    error = QStringLiteral("unsupported picture format");
            }
        }
    }
    const bool ok = error.isEmpty();
    // m_running is cleared in the job's thread just before finished, so a slot may start a new
    // scan at once.
    QMetaObject::invokeMethod(
        this,
        [this, ok, dib, error] {
            m_running = false;
            Q_EMIT finished(ok, dib, error);
        },
        Qt::QueuedConnection);
}
