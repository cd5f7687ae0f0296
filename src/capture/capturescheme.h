#pragma once
// Scheme files set_info/capsize/<name>.ini, section [特殊采集]: 负像, 形状, left, top,
// height, width. Read and written key by key, so a write changes only those keys.
#include "capture/capturepipeline.h"

#include <QRect>
#include <QString>

// A name that may only name a file in the scheme folder (no folder part, not hidden).
bool isSchemeName(const QString &name);
// <application folder>set_info/capsize/<name>.ini
QString schemeFilePath(const QString &name);
// The scheme of file; false when it does not exist. Keys that are missing: negative off,
// rectangle, and the region edges from canvas (left + 1, top + 1, height − 1, width − 1).
bool readSchemeFile(const QString &file, const QRect &canvas, CaptureScheme *scheme);
// Writes 负像, 形状, left, top, height, width in this order; false when a write failed.
bool writeSchemeFile(const QString &file, const CaptureScheme &scheme);

// The scheme the next capture crops by (g_cap_negative, g_cap_shape, g_cap_left, g_cap_top,
// g_cap_width, g_cap_height of the application state); on and name are not part of it.
CaptureScheme activeScheme();
void setActiveScheme(const CaptureScheme &scheme);
