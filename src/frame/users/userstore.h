#pragma once
// The station's users, widget-free: winwnd.ddl lists the names (GBK, one a line, CR LF) and
// print32.dll keeps one section per user with the password hash under "height" and the eight
// rights under their bqx_* keys. No password is ever stored in clear: a clear "height" left by
// an older station is accepted once and replaced by its hash at that login.
#include "platform/password.h"

#include <QString>
#include <QStringList>
#include <array>

namespace users {

constexpr int kRightCount = 8;
using Rights = std::array<bool, kRightCount>;
// In the order of the check boxes of 用户设置: user admin, delete, report design, system
// settings, video settings, image settings, modify report, templates.
const QStringList &rightKeys();

QString adminName();          // "管理员"
QString initialPassword();    // the first password of the administrator and of added users
QString listPath();           // <app>/winwnd.ddl
QString rightsPath();         // <app>/print32.dll

// The names of winwnd.ddl in file order; only the administrator when the file is missing.
QStringList loadUserList();
bool saveUserList(const QStringList &names);

// When neither user file exists (a new station), creates both: the administrator alone, with
// the initial password (hashed) and every right. With one file present nothing is reset.
bool ensureUserFiles();

// The stored "height" text of a user ("-1" when missing).
QString storedPassword(const QString &name);
// True when typed is the user's password. A clear stored password that matches is rewritten as
// its hash. A user without a stored password matches nothing.
bool verifyPassword(const QString &name, const QString &typed);
// Stores the hash of password for the user; returns false when it could not be written.
bool setPassword(const QString &name, const QString &password);
// True while the user's stored password is still the initial one.
bool hasInitialPassword(const QString &name);

// True when the user's stored hash is damaged (costs no hash of the station has): the
// password cannot be checked and has to be set again by the administrator.
bool passwordEntryDamaged(const QString &name);
// A user's wrong passwords so far and when the last was typed, kept in the user's entry
// ("pw_fails", "pw_failed_at") so that a restart does not begin the back-off again.
PasswordBackoff::State loadBackoff(const QString &name);
bool saveBackoff(const QString &name, const PasswordBackoff::State &state);
// The listed name that picks the same entry of the rights file as name (letter case and edge
// blanks do not count there); empty when there is none.
QString sameEntry(const QStringList &listed, const QString &name);

// A missing key or a value that reads as 0 is not granted.
Rights readRights(const QString &name);
bool writeRights(const QString &name, const Rights &rights);

// Puts a logged-in user into the application state: name, stored hash and rights.
void applyLogin(const QString &name);

} // namespace users
