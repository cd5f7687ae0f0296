#pragma once
// Sizes, places and counts that a layout, template or settings file gives, read within what
// the page or the screen can show. A value beyond its bound (or no finite number) is a
// damaged entry: the reader takes it as absent, and the file is said to be damaged once for
// its content through the platform's notice, however many of its values are damaged and
// however often it is read.
#include <QString>

#include <optional>

namespace bounds {

// A report page is 753 x 1097 pixels. Nothing placed more than twice its height from its
// origin, or larger than that, can show on it; the largest picture a page then asks for
// (2200 x 2200) is 19 MB, where a planted 40000 x 40000 would be 6 GB.
inline constexpr double kPagePixels = 2200;
// A font taller than the page: 1097 pixels at 96 dpi are 822 points.
inline constexpr double kFontPoints = 822;
// A window, a thumbnail, a frame or a picture placed or sized on a screen: 8192 pixels either
// way, more than two 4K screens side by side.
inline constexpr double kScreenPixels = 8192;
inline constexpr double kScreenTwips = kScreenPixels * 15;

} // namespace bounds

// value when it is finite and no further from 0 than limit; otherwise null, and file is said
// to hold damaged entries (once for its content). An absent value (null) passes through as
// null without a word.
std::optional<double> boundedNumber(std::optional<double> value, double limit, const QString &file);

// The number a settings file keeps under section and key, within limit: null when the key is
// missing ("-1") or holds no number (decimal, "." as the point); beyond limit null too, and
// the file is said to be damaged.
std::optional<double> iniBoundedNumber(const QString &section, const QString &key, const QString &file,
                                       double limit);

// Says once for the file's present content that it holds damaged entries, which were read
// as absent.
void sayDamagedFile(const QString &file);
