#pragma once
// One program per station folder. The program that runs on a folder holds an advisory lock
// (flock) on the folder itself, and one on <folder>/examstation.lock for a program that knows
// only the file; the system lets go of both with the process however that ends (a kill -9, a
// power cut), so no lock outlives its program and none has to be judged stale. The lock on the
// folder holds whatever becomes of the file's name (deleted, or a file renamed over it by a
// clean-up or a copy tool): a later start locks the folder first. The file itself stays. A later
// start on the folder finds the lock held and can ask the holder to come forward through a
// local socket named after the folder's canonical path (in the abstract namespace: no file,
// gone with the process).
#include <QObject>
#include <QString>

class QLocalServer;

class StationLock : public QObject {
    Q_OBJECT
public:
    enum class Claim { Ours, HeldElsewhere, Failed };

    explicit StationLock(QObject *parent = nullptr);
    ~StationLock() override;   // lets go of the lock

    static QString fileName() { return QStringLiteral("examstation.lock"); }

    // Takes the lock of folder without waiting. The lock file is made when missing; nothing
    // else is written, and nothing at all when another program holds the folder. Failed: the
    // file cannot be opened or locked, or a link or a folder stands at its name (*error says
    // why; a link is never followed). A file system that cannot lock a
    // folder leaves the file's lock alone to hold it.
    Claim claim(const QString &folder, QString *error = nullptr);
    // While the lock is ours: a later start's call tells calledForward. False (*error) when
    // the socket cannot be set up; the lock holds all the same.
    bool listen(QString *error = nullptr);

    // Asks the program that holds folder's lock to come forward; true once it took the call.
    static bool callHolder(const QString &folder, int timeoutMs = 3000);

Q_SIGNALS:
    // A later start on the folder asked this program to come forward.
    void calledForward();

private:
    int m_folderFd = -1;
    int m_fd = -1;
    QString m_folder;
    QLocalServer *m_server = nullptr;
};
