/*
 * Keeps the station's users in two files: a name list, and an INI-style rights file with one
 * section per user. loadUserList and saveUserList handle the list; every other function reads or
 * writes the user's section through ini_read and ini_write. Passwords are checked against a stored
 * hash, and a clear entry is turned into its hash on its first successful check. The back-off
 * counters live in the same section so that they survive a restart. applyLogin is the step that
 * copies a checked user into the application state.
 */
#include "frame/users/userstore.h"

#include "model/appstate.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "platform/util.h"

#include <QFile>

namespace users {

// Built once on first call; index i here is index i of Rights and of the r[i] mapping in
// applyLogin, so the three must change together.
const QStringList &rightKeys()
{
    static const QStringList keys = {
        QStringLiteral("bqx_user"), QStringLiteral("bqx_del"), QStringLiteral("bqx_dsgn"),
        QStringLiteral("bqx_xtset"), QStringLiteral("bqx_vdset"), QStringLiteral("bqx_imset"),
        QStringLiteral("bqx_xgbg"), QStringLiteral("bqx_mb")};
    return keys;
}

QString adminName() { return QStringLiteral("管理员"); }
QString initialPassword() { return QStringLiteral("869"); }
QString listPath() { return appPath(QStringLiteral("winwnd.ddl")); }
QString rightsPath() { return appPath(QStringLiteral("print32.dll")); }

QStringList loadUserList()
{
    // A missing list is not created here; the administrator-only list exists in memory until
    // saveUserList writes one.
    if (!QFile::exists(listPath()))
        return {adminName()};
    return readGbkLines(listPath());
}

bool saveUserList(const QStringList &names)
{
    // Every name, the last included, is followed by CR LF; an empty list writes an empty file.
    QString text;
    for (const QString &n : names)
        text += n + QStringLiteral("\r\n");
    return writeGbkFile(listPath(), text);
}

bool ensureUserFiles()
{
    // Either file counts as an existing station, so a lost winwnd.ddl does not reset the passwords
    // kept in print32.dll.
    if (QFile::exists(listPath()) || QFile::exists(rightsPath()))
        return true;
    Rights all;
    all.fill(true);
    // The && chain stops at the first failed write, so the name list is written only after the
    // password and rights were stored.
    return setPassword(adminName(), initialPassword()) && writeRights(adminName(), all)
           && saveUserList({adminName()});
}

QString storedPassword(const QString &name)
{
    return ini_read(name, QStringLiteral("height"), rightsPath());
}

bool verifyPassword(const QString &name, const QString &typed)
{
    const QString stored = storedPassword(name);
    // A missing ("-1") or empty entry refuses every typed text, the empty one included.
    if (stored == QLatin1String("-1") || stored.isEmpty())
        return false;
    if (isPasswordHash(stored))
        return passwordMatches(stored, typed);
    // A clear password of an older station: accepted this once and replaced by its hash.
    if (stored != typed)
        return false;
    setPassword(name, typed);
    return true;
}

bool setPassword(const QString &name, const QString &password)
{
    const QString hash = passwordHash(password);
    // An empty hash is taken as a failure and nothing is written.
    return !hash.isEmpty() && ini_write(name, QStringLiteral("height"), hash, rightsPath());
}

bool hasInitialPassword(const QString &name)
{
    const QString stored = storedPassword(name);
    // Works for both kinds of entry: a hash is compared by passwordMatches, a clear entry by plain
    // text.
    return isPasswordHash(stored) ? passwordMatches(stored, initialPassword()) : stored == initialPassword();
}

bool passwordEntryDamaged(const QString &name)
{
    return passwordHashDamaged(storedPassword(name));
}

namespace {
const QString kFails = QStringLiteral("pw_fails");
const QString kFailedAt = QStringLiteral("pw_failed_at");
}

PasswordBackoff::State loadBackoff(const QString &name)
{
    PasswordBackoff::State s;
    const QHash<QString, QString> entry = ini_section_values(name, rightsPath());
    bool ok = false;
    // Both keys must parse; otherwise the State stays default-constructed, so one damaged key
    // drops both values.
    const int fails = entry.value(kFails).toInt(&ok);
    bool okAt = false;
    const qint64 at = entry.value(kFailedAt).toLongLong(&okAt);
    if (ok && okAt) {
        s.failures = fails;
        s.lastFailure = at;
    }
    return s;
}

bool saveBackoff(const QString &name, const PasswordBackoff::State &state)
{
    // Only for a user the file has: a name typed for no one gets no entry.
    if (storedPassword(name) == QLatin1String("-1"))
        return false;
    const PasswordBackoff::State kept = loadBackoff(name);
    // An unchanged state causes no write; for example, repeated successes with no failures never
    // touch the file.
    if (kept.failures == state.failures && kept.lastFailure == state.lastFailure)
        return true;
    // The failure count is written first; if that write fails, the time is not written.
    return ini_write(name, kFails, QString::number(state.failures), rightsPath())
           && ini_write(name, kFailedAt, QString::number(state.lastFailure), rightsPath());
}

QString sameEntry(const QStringList &listed, const QString &name)
{
    // The first match in list order is returned, even if a later entry would also match.
    for (const QString &n : listed)
        if (ini_same_name(n, name))
            return n;
    return QString();
}

Rights readRights(const QString &name)
{
    Rights r;
    for (int i = 0; i < kRightCount; ++i) {
        const QString v = ini_read(name, rightKeys().at(i), rightsPath());
        // Any value other than "-1" whose vbVal is nonzero grants the right; a missing key is
        // never a grant.
        r[i] = v != QLatin1String("-1") && vbVal(v) != 0;
    }
    return r;
}

bool writeRights(const QString &name, const Rights &rights)
{
    bool ok = true;
    // The write comes before "&& ok", so every key is still written after a failure, and the
    // result is false if any write failed.
    for (int i = 0; i < kRightCount; ++i)
        ok = ini_write(name, rightKeys().at(i), rights[i] ? QStringLiteral("1") : QStringLiteral("0"), rightsPath())
             && ok;
    return ok;
}

void applyLogin(const QString &name)
{
    AppState &s = appState();
    const Rights r = readRights(name);
    s.g_user_name = name;
    // This is the stored text (a hash once verifyPassword has replaced a clear entry); w_lock
    // checks the unlock password against it.
    s.g_user_password = storedPassword(name);
    s.g_login_off = false;
    s.g_right_user_admin = r[0];
    s.g_right_delete = r[1];
    s.g_right_report_design = r[2];
    s.g_right_settings = r[3];
    s.g_right_video_settings = r[4];
    s.g_right_image_settings = r[5];
    s.g_right_modify_report = r[6];
    s.g_right_templates = r[7];
}

} // namespace users
