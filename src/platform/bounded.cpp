#include "platform/bounded.h"

#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/notice.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cmath>

std::optional<double> boundedNumber(std::optional<double> value, double limit, const QString &file)
{
    if (!value)
        return std::nullopt;
    if (std::isfinite(*value) && std::abs(*value) <= limit)
        return value;
    sayDamagedFile(file);
    return std::nullopt;
}

std::optional<double> iniBoundedNumber(const QString &section, const QString &key, const QString &file,
                                       double limit)
{
    const QString text = ini_read(section, key, file).trimmed();
    if (text == QLatin1String("-1"))
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? boundedNumber(v, limit, file) : std::nullopt;
}

void sayDamagedFile(const QString &file)
{
    // Once per content: the same file read again (a page described for the window, then for
    // the printout) says nothing more; a file written anew is said again when it is damaged.
    // A file written aside and renamed into place is a new inode.
    const IniStamp stamp = ini_stamp(file);
    const QString content = QFileInfo(file).absoluteFilePath() + QLatin1Char('\n') + QString::number(stamp.inode)
                            + QLatin1Char(' ') + QString::number(stamp.size) + QLatin1Char(' ')
                            + QString::number(stamp.modifiedNs);
    static QMutex mutex;
    static QSet<QString> said;
    {
        QMutexLocker lock(&mutex);
        if (said.contains(content))
            return;
        said.insert(content);
    }
    platformNotice(QStringLiteral("文件“%1”中有损坏的项（数值超出页面或屏幕所能显示的范围），这些项已按未设定处理。")
                       .arg(file),
                   MB_EXCLAMATION);
}
