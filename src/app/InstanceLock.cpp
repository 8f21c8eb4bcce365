#include "InstanceLock.h"

#include <QFile>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

InstanceLock::InstanceLock(QString path)
    : m_path(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    unlock();
}

#ifdef Q_OS_UNIX

InstanceLock::Result InstanceLock::tryLock()
{
    unlock();
    const QByteArray name = QFile::encodeName(m_path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Unusable;
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Result::HeldByAnother : Result::Unusable;
    }
    // Who holds it, for whoever looks. Not synced: the lock lives in the process, not the file,
    // and a sync waits for the disk, the whole start-up with it.
    const QByteArray owner = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        // The lock holds whatever the file says.
        [[maybe_unused]] const ssize_t written =
            ::write(fd, owner.constData(), size_t(owner.size()));
    }
    m_fd = fd;
    return Result::Locked;
}

void InstanceLock::unlock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

#else

InstanceLock::Result InstanceLock::tryLock()
{
    m_file = std::make_unique<QLockFile>(m_path);
    // Held for the whole run: only a gone process makes it stale, never its age.
    m_file->setStaleLockTime(0);
    // tryLock takes over a lock whose process is gone.
    if (m_file->tryLock(0))
        return Result::Locked;
    const bool held = m_file->error() == QLockFile::LockFailedError;
    m_file.reset();
    return held ? Result::HeldByAnother : Result::Unusable;
}

void InstanceLock::unlock()
{
    m_file.reset();
}

#endif
