/*
 * Makes and checks stored password hashes with libsodium's Argon2id string form, still verifying
 * the older salted SHA-256 form, and counts wrong passwords to slow repeated guessing. A new hash
 * uses interactive limits unless a test has lowered the file-wide cost setting; verification reads
 * the cost from the stored string itself. passwordMatches refuses any text that isPasswordHash
 * does not recognise or that passwordHashDamaged flags before libsodium does any work on it.
 * PasswordBackoff reads time only through its clock, and its state can be saved and put back
 * across a restart.
 */
#include "platform/password.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // The function-local static runs sodium_init once, on the first call; every later call returns
    // that first outcome.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Sizes are compared first because sodium_memcmp needs equal lengths; its comparison of the
    // bytes takes the same time wherever they differ.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

PasswordCost g_cost = PasswordCost::Interactive;

} // namespace

void setPasswordCostForTests(PasswordCost cost)
{
    g_cost = cost;
}

QString passwordHash(const QString &password)
{
    if (!sodiumReady())
        return QString();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // TestMinimum selects libsodium's smallest permitted limits for both passes and memory; any
    // other setting selects its interactive limits.
    const bool least = g_cost == PasswordCost::TestMinimum;
    const unsigned long long ops = least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), ops, mem) != 0)
        return QString();
    // crypto_pwhash_str writes a NUL-terminated ASCII string into out, which fromLatin1 reads up
    // to that NUL.
    return QString::fromLatin1(out);
}

QString legacySha256Hash(const QString &password, const QString &salt)
{
    const QByteArray digest =
        QCryptographicHash::hash(salt.toUtf8() + password.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("sha256:") + salt + QLatin1Char(':') + QString::fromLatin1(digest);
}

bool isPasswordHash(const QString &stored)
{
    if (stored.startsWith(QLatin1String("$argon2id$")))
        return true;
    const QStringList parts = stored.split(QLatin1Char(':'));
    // Exactly three parts, so a salt holding ':' is not recognised; 64 characters is the hex form
    // of SHA-256's 32 bytes.
    return parts.size() == 3 && parts[0] == QLatin1String("sha256") && parts[2].size() == 64;
}

namespace {
// A decimal number of at most nine digits, else -1.
qint64 costNumber(const QString &text)
{
    // At most nine digits keeps the value below one billion, far from overflow; an empty text, a
    // sign or any other character gives -1.
    if (text.isEmpty() || text.size() > 9)
        return -1;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toLongLong();
}
} // namespace

bool passwordHashDamaged(const QString &stored)
{
    if (!stored.startsWith(QLatin1String("$argon2id$")))
        return false;
    // $argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Splitting on '$' yields an empty part before the leading '$', then the algorithm, version,
    // costs, salt and hash: six parts.
    if (parts.size() != 6)
        return true;
    const QStringList costs = parts[3].split(QLatin1Char(','));
    if (costs.size() != 3 || !costs[0].startsWith(QLatin1String("m=")) || !costs[1].startsWith(QLatin1String("t="))
        || !costs[2].startsWith(QLatin1String("p=")))
        return true;
    const qint64 m = costNumber(costs[0].mid(2)), t = costNumber(costs[1].mid(2)), p = costNumber(costs[2].mid(2));
    constexpr qint64 kMaxPasses = 4, kMaxKiB = 256 * 1024;
    // costNumber's -1 fails every test here. For example m=65536,t=2,p=1 passes, while m=1048576
    // (above 256 MiB in KiB) or p=4 is damaged.
    return m < 8 || m > kMaxKiB || t < 1 || t > kMaxPasses || p != 1;
}

bool passwordMatches(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored) || passwordHashDamaged(stored) || !sodiumReady())
        return false;
    const QByteArray pw = typed.toUtf8();
    if (stored.startsWith(QLatin1String("$argon2id$"))) {
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    // The salt is the field between the first and second colon.
    const QString salt = stored.section(QLatin1Char(':'), 1, 1);
    // The whole stored text is rebuilt from the typed password and compared in constant time, so a
    // hash that differs anywhere fails.
    return sameBytes(legacySha256Hash(typed, salt).toLatin1(), stored.toLatin1());
}

PasswordBackoff::PasswordBackoff(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

qint64 PasswordBackoff::waitMs() const
{
    if (m_state.failures < 3)
        return 0;
    // Doublings are capped at five so the shift stays small: failures 3 gives 1000 ms, 4 gives
    // 2000, 7 gives 16000, and 8 or more give 32000, which is cut to 30000.
    const int doublings = qMin(m_state.failures - 3, 5);
    const qint64 delay = qMin<qint64>(qint64(1000) << doublings, 30000);
    // A last failure later than now measures nothing (the clock was set back, or a kept entry
    // is damaged): it must not lock the user out until the clock gets there.
    const qint64 now = m_clock();
    if (m_state.lastFailure > now)
        return 0;
    const qint64 since = now - m_state.lastFailure;
    // For example with a 4000 ms delay and 1500 ms since the last failure, 2500 ms remain; once
    // the delay has passed the wait is 0.
    return since < delay ? delay - since : 0;
}

void PasswordBackoff::failed()
{
    // Past the longest wait more failures change nothing; the count stays far from overflow.
    m_state.failures = qMin(m_state.failures + 1, 1000);
    m_state.lastFailure = m_clock();
}

void PasswordBackoff::succeeded()
{
    m_state.failures = 0;
}

void PasswordBackoff::restore(const State &state)
{
    // A kept count is bounded to the same 0 to 1000 range failed() keeps, so a damaged entry
    // cannot give a negative count or a huge one.
    m_state.failures = qBound(0, state.failures, 1000);
    m_state.lastFailure = state.lastFailure;
}
