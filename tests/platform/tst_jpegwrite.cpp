// Frames written as JPEG straight from their pixels: they read back as the same picture with
// the resolution they carry; pictures the direct path does not take are refused untouched.
#include "platform/jpegwrite.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>
#include <turbojpeg.h>

class TestJpegWrite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesOrRefuses_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<bool>("taken");
        QTest::newRow("video frame") << QImage::Format_RGB32 << 255 << true;
        QTest::newRow("opaque premultiplied") << QImage::Format_ARGB32_Premultiplied << 255 << true;
        QTest::newRow("translucent premultiplied") << QImage::Format_ARGB32_Premultiplied << 128 << false;
        QTest::newRow("24-bit") << QImage::Format_RGB888 << 255 << false;
        QTest::newRow("grey") << QImage::Format_Grayscale8 << 255 << false;
    }
    void writesOrRefuses()
    {
        QFETCH(QImage::Format, format);
        QFETCH(int, alpha);
        QFETCH(bool, taken);
        QImage frame(320, 240, QImage::Format_ARGB32);
        frame.fill(QColor(30, 160, 220, alpha));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 160; ++x)
                frame.setPixel(x, y, qRgba(240, 200, 20, alpha));
        frame.setDotsPerMeterX(3937);   // 100 dpi
        frame.setDotsPerMeterY(3937);
        frame = frame.convertToFormat(format);
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(jpeg_write_rgb32(frame, &out, 75), taken);
        if (!taken) {
            QVERIFY(out.data().isEmpty());
            return;
        }
        QBuffer in(&out.buffer());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QImageReader reader(&in, "jpeg");
        const QImage back = reader.read();
        QCOMPARE(back.size(), frame.size());
        QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 100);
        auto near = [](QRgb a, QRgb b) {
            return qAbs(qRed(a) - qRed(b)) < 8 && qAbs(qGreen(a) - qGreen(b)) < 8 && qAbs(qBlue(a) - qBlue(b)) < 8;
        };
        QVERIFY(near(back.pixel(60, 120), qRgb(240, 200, 20)));
        QVERIFY(near(back.pixel(260, 120), qRgb(30, 160, 220)));
    }

    // The encoder keeps its buffer from one picture to the next: noise makes a JPEG larger than
    // that buffer (the encoder's own larger one takes over), and pictures after it, smaller and
    // as large again, still come out whole.
    void picturesLargerAndSmallerThanTheLastComeOutWhole()
    {
        QImage noise(400, 300, QImage::Format_RGB32);
        quint32 seed = 12345;
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                line[x] = 0xff000000u | (seed >> 8);
            }
        }
        QImage flat(400, 300, QImage::Format_RGB32);
        flat.fill(QColor(90, 90, 90));
        QList<qint64> sizes;
        for (const QImage &picture : {noise, flat, noise, flat}) {
            QBuffer out;
            QVERIFY(out.open(QIODevice::WriteOnly));
            QVERIFY(jpeg_write_rgb32(picture, &out, 95));
            sizes << out.size();
            QBuffer in(&out.buffer());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QImageReader reader(&in, "jpeg");
            const QImage back = reader.read();
            QVERIFY2(!back.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(back.size(), picture.size());
        }
        // Larger than the buffer kept for a picture of this size (half a byte a pixel and 64 KB).
        QVERIFY(sizes[0] > 400 * 300 / 2 + 65536);
        QCOMPARE(sizes[2], sizes[0]);
        QCOMPARE(sizes[3], sizes[1]);
    }

    // A frame large enough is encoded in pieces on several threads and joined with restart
    // markers: it reads back as exactly the picture one pass of the same encoder makes.
    void piecesReadBackAsOnePass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("pieces");
        QTest::newRow("capture card") << QSize(768, 576) << true;
        QTest::newRow("full HD, shorter last piece") << QSize(1920, 1080) << true;
        QTest::newRow("odd sizes") << QSize(641, 481) << true;
        QTest::newRow("small, one pass") << QSize(120, 90) << false;
    }
    void piecesReadBackAsOnePass()
    {
        QFETCH(QSize, size);
        QFETCH(bool, pieces);
        QImage frame(size, QImage::Format_RGB32);
        quint32 seed = 99;
        for (int y = 0; y < frame.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Edges and noise, so that every piece codes differently.
                line[x] = qRgb((x * 255) / frame.width(), (y * 7) & 255, (seed >> 24) & (x % 64 < 32 ? 255 : 15));
            }
        }
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(jpeg_write_rgb32(frame, &out, 75));
        QCOMPARE(out.data().contains(QByteArray("\xFF\xDD", 2)), pieces);   // a restart interval

        tjhandle tj = tjInitCompress();
        QVERIFY(tj);
        unsigned char *jpeg = nullptr;
        unsigned long jpegSize = 0;
        const int pixels = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
        const int rc = tjCompress2(tj, frame.constBits(), frame.width(), int(frame.bytesPerLine()), frame.height(),
                                   pixels, &jpeg, &jpegSize, TJSAMP_420, 75, TJFLAG_ACCURATEDCT);
        const QByteArray onePass(reinterpret_cast<const char *>(jpeg), qsizetype(jpegSize));
        tjFree(jpeg);
        tjDestroy(tj);
        QCOMPARE(rc, 0);

        const QImage joined = QImage::fromData(out.data(), "JPEG");
        const QImage reference = QImage::fromData(onePass, "JPEG");
        QCOMPARE(joined.size(), size);
        QVERIFY(joined == reference);
    }
};

QTEST_MAIN(TestJpegWrite)
#include "tst_jpegwrite.moc"
