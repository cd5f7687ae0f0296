#pragma once
// Settings of a V4L2 capture card that live outside the stream: input, video standard,
// picture adjustments and signal status. Each call opens the device briefly; a device that
// is missing or lacks the setting answers false.
#include <QString>

namespace v4l2 {
// Input by index (0 S-Video, 1 AV1, 2 AV2 on the usual cards).
bool setInput(const QString &device, int index);
// 0 NTSC, 1 PAL, 2 SECAM.
bool setStandard(const QString &device, int standard);
enum class Picture { Brightness, Contrast, Hue, Saturation };
// value 0 … 10000 spread over the control's own range; a negative value is left alone.
bool setPicture(const QString &device, Picture control, int value);
// True when the current input reports a signal (a device without status counts as one).
bool signalPresent(const QString &device);

// What the device holds now; -1 when it cannot tell.
int input(const QString &device);
int standard(const QString &device);
// The control's value spread back over 0 … 10000.
int picture(const QString &device, Picture control);
// True when the device takes frames of width × height (it would not change the size).
bool acceptsSize(const QString &device, int width, int height);
}
