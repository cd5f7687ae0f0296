#pragma once
// The one password routine of the station: passwords are kept only as salted Argon2id hashes
// (libsodium's string form, interactive limits). Older stations kept a salted SHA-256
// ("sha256:<salt>:<hex>"), which is still accepted until that password is next set.
#include <QString>
#include <functional>

// A new salted hash of password; empty only when the hash could not be made (out of memory).
QString passwordHash(const QString &password);

// The cost of new hashes. The station always hashes at Interactive (64 MB, several passes);
// only a test fixture lowers it, by calling this, so that a suite does not spend seconds on
// every hash. A stored hash carries the cost it was made with, so verification is the same
// whatever the setting.
enum class PasswordCost { Interactive, TestMinimum };
void setPasswordCostForTests(PasswordCost cost);
// True when stored is a hash this routine can verify (Argon2id or the older SHA-256 form).
bool isPasswordHash(const QString &stored);
// True for an Argon2id hash whose costs are not the ones a hash of this routine can have
// (time 1 to 4, memory up to 256 MB, one lane) or cannot be read: a damaged or planted entry,
// which would otherwise hold every try for minutes. Such a hash is never tried.
bool passwordHashDamaged(const QString &stored);
// True when typed is the password behind the stored hash. A stored text that is no hash, or a
// damaged one, matches nothing.
bool passwordMatches(const QString &stored, const QString &typed);
// The older SHA-256 form: "sha256:" + salt + ":" + hex of SHA-256(salt + password).
QString legacySha256Hash(const QString &password, const QString &salt);

// Slows down guessing: after three wrong passwords each further try waits 1 s, 2 s, 4 s …
// up to 30 s from the last wrong one. The clock gives milliseconds (injectable for tests).
// The state can be kept and restored, so that a restart does not begin it again.
class PasswordBackoff {
public:
    using Clock = std::function<qint64()>;
    struct State {
        int failures = 0;
        qint64 lastFailure = 0;     // clock time of the last wrong password
    };
    explicit PasswordBackoff(Clock clock = {});
    // Milliseconds still to wait before the next try may be checked (0: may try now; also
    // when the last failure lies after now).
    qint64 waitMs() const;
    void failed();
    void succeeded();
    int failures() const { return m_state.failures; }
    State state() const { return m_state; }
    void restore(const State &state);

private:
    Clock m_clock;
    State m_state;
};
