/*
 * Platform notices go to one process-wide callback set by setPlatformNoticeShower. While that
 * callback is empty, the text is logged as a warning in station.notice.
 */
#include "platform/notice.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotice, "station.notice")

namespace {
std::function<void(const QString &, int)> &shower()
{
    static std::function<void(const QString &, int)> s;
    return s;
}
} // namespace

void setPlatformNoticeShower(std::function<void(const QString &text, int icon)> s)
{
    shower() = std::move(s);
}

void platformNotice(const QString &text, int icon)
{
    if (shower())
        shower()(text, icon);
    else
        qCWarning(lcNotice).noquote() << text;
}
