#include "platform/password.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QStringList>

#include <sodium.h>

namespace {

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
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
    const bool least = g_cost == PasswordCost::TestMinimum;
    const unsigned long long ops = least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), ops, mem) != 0)
        return QString();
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
    return parts.size() == 3 && parts[0] == QLatin1String("sha256") && parts[2].size() == 64;
}

bool passwordMatches(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored) || !sodiumReady())
        return false;
    const QByteArray pw = typed.toUtf8();
    if (stored.startsWith(QLatin1String("$argon2id$"))) {
        const QByteArray hash = stored.toLatin1();
        return crypto_pwhash_str_verify(hash.constData(), pw.constData(), quint64(pw.size())) == 0;
    }
    const QString salt = stored.section(QLatin1Char(':'), 1, 1);
    return sameBytes(legacySha256Hash(typed, salt).toLatin1(), stored.toLatin1());
}

PasswordBackoff::PasswordBackoff(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

qint64 PasswordBackoff::waitMs() const
{
    if (m_failures < 3)
        return 0;
    const int doublings = qMin(m_failures - 3, 5);
    const qint64 delay = qMin<qint64>(qint64(1000) << doublings, 30000);
    const qint64 left = m_lastFailure + delay - m_clock();
    return left > 0 ? left : 0;
}

void PasswordBackoff::failed()
{
    ++m_failures;
    m_lastFailure = m_clock();
}

void PasswordBackoff::succeeded()
{
    m_failures = 0;
}
