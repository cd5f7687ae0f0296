#pragma once
// The widget-free steps of the still pipeline: the special-capture scheme and its crop, oval
// mask and negative, the film crop region used while a clip is recorded, the resampling to
// the zoom viewer's size, and the video-settings password.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// The scheme that the window load reads: set.ini [特殊采图] and [采图方案], then the scheme
// file set_info/capsize/<name>.ini. Region keys that are missing come from canvas (the
// edit canvas): left + 1, top + 1, height − 1, width − 1.
struct CaptureScheme {
    bool on = false;
    QString name;            // "" when no scheme file was read
    bool negative = false;
    bool round = false;
    QRect region;
};
// on is false, and the other members untouched from previous, when the switch is not "ture",
// no scheme is named, the name is not a plain file name or the file is missing.
CaptureScheme readCaptureScheme(const QRect &canvas, const CaptureScheme &previous = {});

// set.ini [特殊采集] left-f, top-f, height-f, width-f; missing keys from canvas as above.
// Without set.ini the previous region is kept.
QRect readFilmCutRegion(const QRect &canvas, const QRect &previous);

// The region of frame copied to a picture of the region's size; with round every pixel
// outside the inscribed ellipse is white; with negative every kept pixel is inverted.
// Parts of the region outside the frame are white.
QImage composeSpecialCapture(const QImage &frame, const QRect &region, bool round, bool negative);

// The size a still is resampled to: set.ini [zoom样式] beginning with "当" turns it on,
// [放大大小] width and height are twips (15 to the pixel); a missing key keeps that
// dimension of previous. An empty size means: keep the still's size.
QSize zoomTargetSize(const QSize &previous, QSize *kept = nullptr);
// The whole picture stretched into size (smooth filter).
QImage resampleToSize(const QImage &picture, const QSize &size);

// The video-settings password: set.ini [视频设置] pwhash holds a hash of the station's one
// password routine (platform/password.h): Argon2id, or the older "sha256:<salt>:<hex>" with
// hex = SHA-256 of salt followed by the password (UTF-8). A missing key means the station's
// initial password. Only the hash is ever kept.
QString storedVideoPasswordHash();
bool videoPasswordMatches(const QString &answer);
