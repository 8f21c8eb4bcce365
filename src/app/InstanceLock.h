#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The running program's claim on a lock file, held for the whole run. On Unix it is the file
// held with flock(): the system lets go of it when the process ends, however it ends, so a lock
// left by a crash never needs taking over, and nothing about it has to reach the disk (the file
// stays behind, free for the next start). Its first line names the holder's process id. Other
// systems use QLockFile.
class InstanceLock {
public:
    enum class Result { Locked, HeldByAnother, Unusable };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. Unusable: the file cannot be made or locked there.
    Result tryLock();
    void unlock();

private:
    QString m_path;
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    std::unique_ptr<QLockFile> m_file;
#endif
};
