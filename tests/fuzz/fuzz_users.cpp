// The user files (winwnd.ddl, print32.dll): any pair reads without a fault and without
// hanging on a stored hash, whatever cost it asks for.
#include "fuzzsupport.h"

#include "frame/users/userstore.h"
#include "platform/password.h"

#include <QElapsedTimer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QByteArray input = fuzz::bytes(data, size);
    // The first line is the names file, the rest the rights file.
    const qsizetype cut = input.indexOf('\n');
    fuzz::put(QStringLiteral("winwnd.ddl"), cut < 0 ? input : input.left(cut));
    fuzz::put(QStringLiteral("print32.dll"), cut < 0 ? QByteArray() : input.mid(cut + 1));
    QStringList names = users::loadUserList();
    names << users::adminName();
    for (const QString &name : names.mid(0, 8)) {
        users::readRights(name);
        users::loadBackoff(name);
        const QString stored = users::storedPassword(name);
        QElapsedTimer t;
        t.start();
        if (!passwordHashDamaged(stored))
            users::hasInitialPassword(name);
        else
            fuzz::check(!passwordMatches(stored, QStringLiteral("869")), "a damaged hash matched");
        fuzz::check(t.elapsed() < 5000, "a stored hash took seconds", stored);
        users::sameEntry(names, name);
    }
    return 0;
}
