#pragma once
// What the case browser needs of windows above it in the layers, connected in frame/wiring.
// An unset hook leaves its button saying that the window is not there yet.
#include <QString>
#include <functional>

class QWidget;

namespace cases {

struct CaseHooks {
    // 播放: plays the clip file (full path) in the clip player, modeless, with its grab and
    // crop buttons hidden so that it only plays; owner is the browser.
    std::function<void(const QString &clipFile, QWidget *owner)> playClip;
    // 统计: shows the statistics window, modeless and without owner.
    std::function<void()> showStatistics;
};

CaseHooks &caseHooks();

} // namespace cases
