/*
 * Helpers for the settings screen. The port helpers convert between stored serial-port values and
 * the "comN" captions the screen shows. writeOnOff stores a key's on or off word under its
 * section. runSystemInit resets the station: it copies kv.mdb into the save folder under a
 * snapshot name, writes default settings into set.ini, deletes the other .mdb files in save, and
 * empties table zhu. It returns the failures as readable lines, and an empty list means every step
 * succeeded.
 */
#include "frame/settings/lookskeys.h"
#include "platform/savefile.h"

#include "platform/db.h"
#include "platform/dbcopy.h"
#include "platform/ini.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace looks {

namespace {
const QString kSnapshotPrefix = QStringLiteral("初始化前_");
}

// "-1" or empty gives the fallback. "串口1" gives "com1", and any other text is appended as it is,
// so "3" gives "com3".
QString portCaption(const QString &stored, const QString &fallback)
{
    if (stored == QLatin1String("-1") || stored.isEmpty())
        return fallback;
    QString n = stored;
    if (n == QStringLiteral("串口1"))
        n = QStringLiteral("1");
    else if (n == QStringLiteral("串口2"))
        n = QStringLiteral("2");
    return QStringLiteral("com") + n;
}

// Takes only the caption's last character, so "com2" gives "2". The no-port caption gives "none",
// and empty gives empty.
QString portValue(const QString &caption)
{
    if (caption == noPortCaption())
        return QStringLiteral("none");
    return caption.isEmpty() ? QString() : caption.right(1);
}

QString noPortCaption()
{
    return QStringLiteral("无");
}

QString footPortCaption(const QString &stored)
{
    const QString t = stored.trimmed();
    // Whitespace is trimmed first, and "none" in any case, such as " NONE ", also shows as no
    // port.
    if (t == QLatin1String("-1") || t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return noPortCaption();
    return portCaption(t, noPortCaption());
}

bool writeOnOff(const OnOff &k, bool on, const QString &iniPath)
{
    return ini_write(QString::fromLatin1(k.section), QStringLiteral("value"),
                     QString::fromLatin1(on ? k.on : k.off), iniPath);
}

QString sysInitConfirmWord()
{
    return QStringLiteral("初始化");
}

bool isSysInitSnapshot(const QString &fileName)
{
    return fileName.startsWith(kSnapshotPrefix) && fileName.endsWith(QLatin1String(".mdb"));
}

QStringList runSystemInit(const QString &appDir, QString *snapshot, QWidget *owner)
{
    QStringList failed;
    const QDir app(appDir);
    const QString saveDir = app.filePath(QStringLiteral("save"));
    // First a copy of everything that is about to go, kept apart from what is deleted below.
    // Two runs within one second must not share a name: the earlier copy would be replaced.
    QDir().mkpath(saveDir);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString keep = QDir(saveDir).filePath(kSnapshotPrefix + stamp + QStringLiteral(".mdb"));
    // An existing name gets a counter suffix, so a second run in the same second writes
    // stamp_2.mdb, then stamp_3.mdb.
    for (int n = 2; QFileInfo::exists(keep); ++n)
        keep = QDir(saveDir).filePath(QStringLiteral("%1%2_%3.mdb").arg(kSnapshotPrefix, stamp).arg(n));
    // If the copy fails, nothing is changed: the function returns this single failure and leaves
    // *snapshot untouched.
    if (!copy_file_shell(app.filePath(QStringLiteral("kv.mdb")), keep, owner)) {
        failed << QStringLiteral("数据库快照未能保存");
        return failed;
    }
    if (snapshot)
        *snapshot = keep;

    struct Default { const char *section, *key, *value; };
    static const Default kDefaults[] = {
        {"预采图窗口位置", "left", "1200"}, {"预采图窗口位置", "top", "1200"},
        {"病历管理窗口位置", "left", "300"}, {"病历管理窗口位置", "top", "1200"},
        {"病人信息当前", "left", "1200"}, {"病人信息当前", "top", "1200"},
        {"面板宽度", "value", "3450"}, {"特殊采图", "value", "-1"},
        {"视频位置", "默认", "true"}, {"comset", "jiao", "1"}, {"comset", "shu", "2"},
        {"tishi", "value", "-1"}, {"医院名称", "value", "某某医院"},
        {"录制设置", "压缩方式", "-1"},
    };
    const QString ini = app.filePath(QStringLiteral("set_info/set.ini"));
    // A settings file that cannot be written is said once, not once for every key.
    const bool writable = ini_writable(ini);
    if (!writable)
        failed << QStringLiteral("设置文件 %1 无法写入").arg(QDir::toNativeSeparators(ini));
    for (const Default &d : kDefaults) {
        // An unwritable file stops the loop at once, so only the one message above is reported.
        if (!writable)
            break;
        const QString section = QString::fromUtf8(d.section), key = QString::fromUtf8(d.key);
        if (!ini_write(section, key, QString::fromUtf8(d.value), ini))
            failed << QStringLiteral("设置 [%1] %2 未能写入").arg(section, key);
    }

    // The snapshots of this and of any earlier initialisation stay: each is the only copy of
    // the records it holds.
    const QFileInfoList copies = QDir(saveDir).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files);
    for (const QFileInfo &f : copies) {
        if (isSysInitSnapshot(f.fileName()))
            continue;
        // Only files directly in save that match *.mdb are considered here, and every non-snapshot
        // one is removed.
        if (!QFile::remove(childPath(saveDir, f.fileName())))
            failed << QStringLiteral("备份 %1 未能删除").arg(f.fileName());
    }

    QSqlQuery q(g_db_connection());
    // This runs even after earlier failures, and the database's error text goes into the message.
    if (!q.exec(QStringLiteral("DELETE FROM zhu")))
        failed << QStringLiteral("检查记录未能删除（%1）").arg(q.lastError().text());
    return failed;
}

} // namespace looks
