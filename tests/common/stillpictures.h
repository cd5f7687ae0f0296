#pragma once
// Stills for tests of sizes and speeds: a 1920 × 1080 picture that compresses like a real
// examination still (smooth shading with sensor noise), the same for the same seed.
#include <QImage>
#include <QRandomGenerator>

inline QImage fullHdStill(quint32 seed = 18)
{
    QRandomGenerator noise(seed);
    QImage still(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < still.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(still.scanLine(y));
        for (int x = 0; x < still.width(); ++x) {
            const int n = int(noise.bounded(12));
            line[x] = qRgb(qMin(255, 120 + x / 20 + n), qMin(255, 40 + y / 10 + n), qMin(255, 30 + (x + y) / 40 + n));
        }
    }
    return still;
}
