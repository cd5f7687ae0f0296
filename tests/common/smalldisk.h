// A disk with little room, for tests of a full disk: a tmpfs mounted over a folder in a child
// process's own mount namespace, so it goes with the child. Only root may mount it.
#pragma once

#include <QFile>
#include <QString>

#include <functional>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

enum class SmallDisk { Passed, Failed, Unavailable };

// Runs body in a child with folder on a tmpfs of size ("16k"): what it returned, or Unavailable
// when no such disk could be mounted. The child ends without returning into the test.
inline SmallDisk onSmallDisk(const QString &folder, const char *size, const std::function<bool()> &body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return SmallDisk::Failed;
    if (child == 0) {
        const QByteArray options = QByteArray("size=") + size;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(3);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return SmallDisk::Failed;
    if (WEXITSTATUS(status) == 3)
        return SmallDisk::Unavailable;
    return WEXITSTATUS(status) == 0 ? SmallDisk::Passed : SmallDisk::Failed;
}
