// Scanners: the packed-bitmap arithmetic of the BMP file, and pages from SANE's test
// backend through a private configuration folder, also a scan cancelled half-way.
#include "platform/scanner/dib.h"
#include "platform/scanner/sanescanner.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Builds the 40-byte info header of a BMP in little-endian order: header size 40, width, height,
// one plane, bits per pixel and the count of colours used, with every other field left zero.
QByteArray header(int width, int height, int bitCount, int clrUsed)
{
    QByteArray h(40, '\0');
    qToLittleEndian<quint32>(40, h.data());
    qToLittleEndian<qint32>(width, h.data() + 4);
    qToLittleEndian<qint32>(height, h.data() + 8);
    qToLittleEndian<quint16>(1, h.data() + 12);
    qToLittleEndian<quint16>(quint16(bitCount), h.data() + 14);
    qToLittleEndian<quint32>(quint32(clrUsed), h.data() + 32);
    return h;
}

// Reads the little-endian 32-bit value that starts at byte i, as the BMP file header stores bfSize
// and bfOffBits.
quint32 at32(const QByteArray &b, int i)
{
    return qFromLittleEndian<quint32>(b.constData() + i);
}

// True only when the file opened and every byte of text went into it.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

// Every test shares m_config, and initTestCase must run first, since it points SANE at that folder
// before configure fills it.
class TestScanner : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;

    // SANE reads its configuration when it starts: a new one needs a new start.
    void configure(const QByteArray &testConf, const QByteArray &dll = "test\n")
    {
        // Only backends named in dll.conf are loaded, so "test" loads SANE's test backend alone
        // and a blank line loads none.
        QVERIFY(writeFile(m_config.filePath(QStringLiteral("dll.conf")), dll));
        QVERIFY(writeFile(m_config.filePath(QStringLiteral("test.conf")), testConf));
        restartScannersForTesting();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Set before any scanner call, because SANE reads its configuration folder only when it
        // starts.
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(m_config.path()));
    }

    void layout_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("colours");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("offset");
        // No colour count at 8 bits means 256 entries of 4 bytes, 1024; each 4-byte row is already
        // a multiple of 4, so 2 rows take 8; the pixels start at 14 + 40 + 1024 = 1078.
        QTest::newRow("8-bit grey, no colour count") << header(4, 2, 8, 0) << true << qint64(1024) << qint64(40 + 1024 + 8) << qint64(1078);
        // A 303-byte row pads to 304, times 10 rows is 3040, plus the 40-byte header is 3080; with
        // no colour table the pixels start at 14 + 40 = 54.
        QTest::newRow("24-bit 101 x 10") << header(101, 10, 24, 0) << true << qint64(0) << qint64(3080) << qint64(54);
        // Two colours take 8 bytes; 9 bits fill 2 bytes, padded to 4, so 3 rows take 12; the
        // offset is 14 + 40 + 8 = 62.
        QTest::newRow("1-bit 9 x 3") << header(9, 3, 1, 0) << true << qint64(8) << qint64(40 + 8 + 12) << qint64(62);
        // A colour count of 16 replaces the 256 entries, giving 64 bytes, and 118 = 14 + 40 + 64.
        QTest::newRow("8-bit, 16 colours used") << header(3, 1, 8, 16) << true << qint64(64) << qint64(40 + 64 + 4) << qint64(118);
        QTest::newRow("rows overflow 32 bits") << header(0x7FFFFFFF, 4, 24, 0) << false << qint64(0) << qint64(0) << qint64(0);
        // 40000 bits × 1017739978 × 576381467 wraps 64 bits to a size that looked valid.
        QTest::newRow("rows overflow 64 bits") << header(0x3CA97ACA, 0x225AE21B, 40000, 0) << false << qint64(0) << qint64(0) << qint64(0);
        // A bitmap with no rows is refused as well as an overflowing one.
        QTest::newRow("no rows") << header(10, 0, 24, 0) << false << qint64(0) << qint64(0) << qint64(0);
        // Twelve bytes cannot hold the 40-byte header.
        QTest::newRow("short header") << QByteArray(12, '\x28') << false << qint64(0) << qint64(0) << qint64(0);
    }
    void layout()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, valid);
        DibLayout l;
        QCOMPARE(dibLayout(head, &l), valid);
        if (!valid) {
            QVERIFY(dibToBmp(head).isEmpty());
            return;
        }
        QTEST(l.colourTableBytes, "colours");
        QTEST(l.packedSize, "size");
        QTEST(l.pixelOffset, "offset");
        // The file is the packed bitmap behind the 14-byte file header.
        QCOMPARE(l.fileSize, l.packedSize + 14);
        // The file: "BM", bfSize, reserved 0, bfOffBits, then exactly the packed bitmap.
        QByteArray packed = head + QByteArray(int(l.packedSize - 40), '\x7F');
        // The nine extra bytes past the size the header gives are dropped, so the file ends
        // exactly where the packed bitmap does.
        const QByteArray file = dibToBmp(packed + QByteArray(9, '\0'));
        QCOMPARE(file.left(2), QByteArray("BM"));
        QCOMPARE(qint64(at32(file, 2)), l.fileSize);
        QCOMPARE(at32(file, 6), 0u);
        QCOMPARE(qint64(at32(file, 10)), l.pixelOffset);
        QCOMPARE(file.mid(14), packed);
        // A bitmap shorter than its header says is no file.
        QVERIFY(dibToBmp(packed.left(packed.size() - 1)).isEmpty());
    }

    void packedLinesMakeTheSamePicture()
    {
        // 3 × 2 colour lines, top row first, and the same in grey and in one bit.
        const QByteArray rgb("\xFF\x00\x00" "\x00\xFF\x00" "\x00\x00\xFF"
                             "\x10\x20\x30" "\x40\x50\x60" "\x70\x80\x90", 18);
        // The first line given comes out as the picture's top row, so red is found at (0, 0).
        QImage img = QImage::fromData(dibToBmp(packDib(rgb, 3, 2, 8, 3)), "BMP");
        QCOMPARE(img.size(), QSize(3, 2));
        QCOMPARE(img.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(img.pixel(2, 0), qRgb(0, 0, 255));
        QCOMPARE(img.pixel(1, 1), qRgb(0x40, 0x50, 0x60));
        // In grey each pixel is one byte: 0x80 is the middle pixel of the top row and 0x10 begins
        // the second row.
        img = QImage::fromData(dibToBmp(packDib(QByteArray("\x00\x80\xFF\x10\x20\x30", 6), 3, 2, 8, 1)), "BMP");
        QCOMPARE(qGray(img.pixel(1, 0)), 0x80);
        QCOMPARE(qGray(img.pixel(0, 1)), 0x10);
        // 0xA0 is 10100000, so the top row reads black, white, black; 0x40 sets only the second
        // pixel of the lower row.
        img = QImage::fromData(dibToBmp(packDib(QByteArray("\xA0\x40", 2), 3, 2, 1, 1)), "BMP");
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));         // 1 is black
        QCOMPARE(img.pixel(1, 0), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(1, 1), qRgb(0, 0, 0));
        // Sixteen bits per sample gives no bitmap, and neither do 10 bytes where 3 × 2 × 3 = 18
        // are needed.
        QVERIFY(packDib(rgb, 3, 2, 16, 3).isEmpty());
        QVERIFY(packDib(rgb.left(10), 3, 2, 8, 3).isEmpty());
    }

    void scanFromTheTestBackend_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("colour");
        QTest::newRow("colour") << QByteArray("Color") << true;
        QTest::newRow("grey") << QByteArray("Gray") << false;
    }
    void scanFromTheTestBackend()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, colour);
        // Two devices, test:0 and test:1, each giving the colour pattern at 50 dpi.
        configure("number_of_devices 2\nmode " + mode + "\ndepth 8\nresolution 50.0\ntest-picture \"Color pattern\"\n");
        QString error;
        const QVector<ScannerDevice> devices = scannerDevices(&error);
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].name, QStringLiteral("test:0"));
        QVERIFY(devices[1].label().contains(QStringLiteral("test:1")));

        ScanJob job;
        QSignalSpy done(&job, &ScanJob::finished);
        QVERIFY(job.start(QStringLiteral("test:1")));
        QVERIFY(!job.start(QStringLiteral("test:1")));   // one scan at a time
        QVERIFY(done.wait(20000));
        // The finished signal carries success, the bitmap and a message, and the message is shown
        // when the scan failed.
        QVERIFY2(done[0][0].toBool(), qPrintable(done[0][2].toString()));
        QVERIFY(!job.isRunning());
        const QImage page = QImage::fromData(dibToBmp(done[0][1].toByteArray()), "BMP");
        // 80 × 100 mm at 50 dpi.
        QCOMPARE(page.size(), QSize(157, 196));
        // The middle row is searched for any pixel whose channels differ, which a grey scan never
        // gives.
        bool coloured = false;
        for (int x = 0; x < page.width() && !coloured; ++x) {
            const QRgb p = page.pixel(x, page.height() / 2);
            coloured = qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
        }
        QCOMPARE(coloured, colour);
    }

    void noScanner()
    {
        // With no backend loaded there is no device to find.
        configure("", "\n");
        QVERIFY(scannerDevices().isEmpty());
        // Asked again without a new start, as the station does.
        DeviceSearch search;
        QSignalSpy found(&search, &DeviceSearch::found);
        search.start();
        QVERIFY(found.wait(20000));
        QVERIFY(found[0][0].value<QVector<ScannerDevice>>().isEmpty());
        ScanJob job;
        QSignalSpy done(&job, &ScanJob::finished);
        // An empty device name with no scanner present still ends in a finished signal that
        // reports failure.
        job.start(QString());
        QVERIFY(done.wait(20000));
        QCOMPARE(done[0][0].toBool(), false);
    }
    // Last: after a cancelled scan a backend may still be reading, so SANE is not started
    // anew behind it.
    void cancelledScan()
    {
        // A slow device: every read waits.
        configure("number_of_devices 1\nmode Color\nresolution 300.0\nread-limit true\nread-limit-size 64\n"
                  "read-delay true\nread-delay-duration 20000\n");
        ScanJob job;
        QSignalSpy done(&job, &ScanJob::finished);
        QVERIFY(job.start(QString()));
        // Waits until the scan is really reading, so the cancel stops a running read rather than a
        // scan not yet begun.
        QTRY_VERIFY(job.isRunning());
        job.cancel();
        QVERIFY(done.wait(20000));
        QCOMPARE(done[0][0].toBool(), false);
        // A cancelled scan delivers no partial bitmap.
        QVERIFY(done[0][1].toByteArray().isEmpty());
    }

};

QTEST_GUILESS_MAIN(TestScanner)
#include "tst_scanner.moc"
