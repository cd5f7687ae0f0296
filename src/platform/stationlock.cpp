#include "platform/stationlock.h"

#include "platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One name per folder, however the program was reached (a link, a relative path).
QString socketName(const QString &folder)
{
    const QFileInfo info(folder);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    return QStringLiteral("examstation-")
        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString errnoText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// flock without waiting: 0, or the errno of the failure (EWOULDBLOCK: held elsewhere).
int lockNow(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

} // namespace

StationLock::StationLock(QObject *parent)
    : QObject(parent)
{
}

StationLock::~StationLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

StationLock::Claim StationLock::claim(const QString &folder, QString *error)
{
    auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return Claim::Failed;
    };
    if (m_fd >= 0)
        return Claim::Ours;
    // The folder first: a rename or a delete cannot take its lock away, and a start that finds
    // it held writes nothing (not even a lock file deleted under the holder). Close-on-exec on
    // both: a program the station starts (the designer, a player) must not keep the lock after
    // the station ends.
    const QByteArray folderPath = QFile::encodeName(folder);
    int folderFd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        const int code = lockNow(folderFd);
        if (code == EWOULDBLOCK) {
            ::close(folderFd);
            return Claim::HeldElsewhere;
        }
        if (code != 0) {
            qCWarning(lcPlatform).noquote() << "the station folder cannot be locked, its lock file alone holds it:"
                                            << folder << errnoText(code);
            ::close(folderFd);
            folderFd = -1;
        }
    }
    auto letFolderGo = [&folderFd] {
        if (folderFd >= 0)
            ::close(folderFd);
    };
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
    // A lock file another user made may be read-only to us; flock takes a read-only file as well.
    // A link at the name is never followed: it would make its target (outside the station
    // folder, wherever it points) and lock that. It is said like a folder at the name.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        letFolderGo();
        if (code == ELOOP && QFileInfo(QFile::decodeName(path)).isSymLink())
            return failed(QFile::decodeName(path) + QStringLiteral(": 是一个链接"));
        return failed(QFile::decodeName(path) + QStringLiteral(": ") + errnoText(code));
    }
    if (const int code = lockNow(fd)) {
        ::close(fd);
        letFolderGo();
        if (code == EWOULDBLOCK)
            return Claim::HeldElsewhere;
        return failed(QFile::decodeName(path) + QStringLiteral(": ") + errnoText(code));
    }
    m_folderFd = folderFd;
    m_fd = fd;
    m_folder = folder;
    return Claim::Ours;
}

bool StationLock::listen(QString *error)
{
    if (m_fd < 0 || m_server)
        return m_server != nullptr;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!m_server->listen(socketName(m_folder))) {
        if (error)
            *error = m_server->errorString();
        qCWarning(lcPlatform) << "a later start cannot call this station forward:" << m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        bool called = false;
        while (QLocalSocket *caller = m_server->nextPendingConnection()) {
            // The answer tells the caller that the call was taken.
            caller->write("1");
            caller->flush();
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            called = true;
        }
        if (called)
            Q_EMIT calledForward();
    });
    return true;
}

bool StationLock::callHolder(const QString &folder, int timeoutMs)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(socketName(folder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const bool taken = socket.waitForReadyRead(timeoutMs) && !socket.readAll().isEmpty();
    socket.disconnectFromServer();
    return taken;
}
