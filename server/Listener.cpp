/*
 * Opens a non-blocking TCP socket and hands its connections out in batches the caller asks for. A
 * successful listen() ties the descriptor to a notifier, which emits pending() from the event
 * loop; the caller then calls accept(), since nothing is accepted on its own. A descriptor of -1
 * means closed, and close(), accept() and setWatching() then do nothing. Two free functions report
 * how many descriptors the process holds and may hold.
 */
#include "Listener.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Listener::Listener(QObject* parent)
    : QObject(parent)
{
}

Listener::~Listener()
{
    close();
}

// Drops any earlier socket first. The descriptor is stored only after every step has succeeded, so
// a failure leaves the object closed with the reason in m_error.
bool Listener::listen(const QHostAddress& address, quint16 port, int backlog)
{
    close();
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(v4);
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        length = sizeof(sockaddr_in6);
    } else {
        m_error = QStringLiteral("not an IP address");
        return false;
    }

    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    // A restarted server gets its port back while old connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
        ::listen(fd, backlog) != 0) {
        // Read before the close below, which may overwrite errno.
        m_error = systemError(errno);
        ::close(fd);
        return false;
    }
    // With port 0 the kernel picks the port, so the real one is asked for here.
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    m_address.setAddress(reinterpret_cast<sockaddr*>(&bound));
    m_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &Listener::pending);
    return true;
}

void Listener::close()
{
    if (m_fd < 0)
        return;
    // The notifier goes first, so it never watches a closed or reused descriptor number.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
}

// Each listen() makes a new, enabled notifier, so a pause does not outlast it.
void Listener::setWatching(bool on)
{
    if (m_notifier)
        m_notifier->setEnabled(on);
}

// With five waiting and `most` 3, three are returned and two stay queued. An error ends the batch
// but keeps the descriptors already accepted.
Listener::Batch Listener::accept(int most)
{
    Batch batch;
    while (m_fd >= 0 && batch.descriptors.size() < most) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            batch.descriptors.append(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue; // a connection that gave up while queued
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            batch.error = errno;
        break;
    }
    return batch;
}

int openDescriptorCount()
{
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    // Entries ".", "..", 0, 1, 2 and 3 count as 4, giving 3.
    int count = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count - 1; // the directory's own descriptor
}

int descriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > rlim_t(INT_MAX))
        return INT_MAX;
    return int(limit.rlim_cur);
}
