/*
 * Scanner selection and scanning through SANE. Each waits in a local event loop behind a
 * window-modal progress box, so the window keeps drawing. The chosen device's name is stored in
 * set.ini [扫描外设] value and read by each scan. The int functions return 0 on success and 1
 * otherwise. twain_capture scans into a private temporary folder and hands the page to the capture
 * window.
 */
#include "capture/twainscan.h"

#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "platform/scanner/dib.h"
#include "platform/scanner/sanescanner.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QProgressDialog>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcScan, "examstation.capture.scan")

namespace twain {

namespace {
const QString kSection = QStringLiteral("扫描外设");
// Set while a search or scan waits in its loop; a call that arrives from an event handled there
// returns 1 at once.
bool s_busy = false;
} // namespace

namespace {
// The devices SANE finds; the search runs off the window thread (it takes seconds) while a
// box says that it looks, and the window goes on drawing.
QVector<ScannerDevice> searchDevices(QWidget *parent, QString *error)
{
    DeviceSearch search;
    // An empty cancel text gives the box no cancel button: the loop ends only when found arrives.
    QProgressDialog progress(QStringLiteral("正在查找扫描设备……"), QString(), 0, 0, parent);
    progress.setObjectName(QStringLiteral("scanSearch"));
    progress.setWindowTitle(QStringLiteral("选择外设"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    QVector<ScannerDevice> devices;
    QObject::connect(&search, &DeviceSearch::found, &loop,
                     [&](const QVector<ScannerDevice> &found, const QString &why) {
                         devices = found;
                         *error = why;
                         loop.quit();
                     });
    search.start();
    progress.show();
    loop.exec();
    progress.hide();
    return devices;
}
} // namespace

int twain_select_source(QWidget *parent)
{
    if (s_busy)
        return 1;
    s_busy = true;
    QString error;
    const QVector<ScannerDevice> devices = searchDevices(parent, &error);
    s_busy = false;
    // An empty result also covers a failed search; its reason is only logged.
    if (devices.isEmpty()) {
        qCInfo(lcScan) << "no scanner" << error;
        msgbox(QStringLiteral("未找到扫描设备！"), MB_OK, MB_INFORMATION, QStringLiteral("选择外设"), parent);
        return 1;
    }
    const QString stored = ini_read(kSection, QStringLiteral("value"), setIniPath());
    QStringList labels;
    int current = 0;
    for (const ScannerDevice &d : devices) {
        // The stored device is preselected; if it is not found, the first one is.
        if (d.name == stored)
            current = int(labels.size());
        labels << d.label();
    }
    bool ok = false;
    const QString chosen = inputitem(QStringLiteral("请选择扫描设备："), QStringLiteral("选择外设"), labels, current, &ok, parent);
    if (!ok)
        return 1;
    // The chosen label is mapped back to its device by the first equal label.
    const QString name = devices.at(labels.indexOf(chosen)).name;
    return ini_write(kSection, QStringLiteral("value"), name, setIniPath()) ? 0 : 1;
}

int twain_acquire_to_file(const QString &path, QWidget *parent)
{
    if (path.isEmpty() || s_busy)
        return 1;
    s_busy = true;
    // The old file goes first, so after a failed scan nothing is left at path; twain_capture
    // judges by the file's existence.
    QFile::remove(path);
    QString device = ini_read(kSection, QStringLiteral("value"), setIniPath());
    // A stored "-1" is passed as an empty device name.
    if (device == QLatin1String("-1"))
        device.clear();

    ScanJob job;
    QProgressDialog progress(QStringLiteral("正在扫描……"), QStringLiteral("取消"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("scanProgress"));
    progress.setWindowTitle(QStringLiteral("Twain采图"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop loop;
    bool ok = false;
    QByteArray dib;
    QObject::connect(&job, &ScanJob::finished, &loop, [&](bool done, const QByteArray &page, const QString &error) {
        ok = done;
        dib = page;
        if (!done)
            qCInfo(lcScan) << "scan ended without a page:" << error;
        loop.quit();
    });
    // Cancel asks the job to stop; the loop still ends only on finished.
    QObject::connect(&progress, &QProgressDialog::canceled, &job, &ScanJob::cancel);
    job.start(device);
    progress.show();
    // The window keeps drawing and the scan can be cancelled while the page comes in.
    loop.exec();
    progress.hide();
    s_busy = false;
    if (!ok)
        return 1;
    const QByteArray file = dibToBmp(dib);
    return !file.isEmpty() && writeFileAside(path, file) ? 0 : 1;
}

bool twain_capture(CaptureWindow *cw, QWidget *parent)
{
    if (!cw)
        return false;
    // A private folder: no other program or user can put a picture in the scan's place.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return false;
    const QString path = tmp.filePath(QStringLiteral("scan.bmp"));
    // The return value is not used: the scan counts as done only if the file exists.
    twain_acquire_to_file(path, parent);
    if (!QFile::exists(path))
        return false;
    const QImage page(path);
    cw->pic_cap->setPicture(page);
    // Catches a file that did not load as a picture.
    if (!cw->pic_cap->hasPicture())
        return false;
    // The temporary folder and scan.bmp are removed when tmp goes out of scope, after scan_image
    // has worked from pic_cap.
    return cw->scan_image();
}

} // namespace twain
