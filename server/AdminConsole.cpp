#include "AdminConsole.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

AdminConsole::AdminConsole(int fd, QObject* parent)
    : QObject(parent)
    , m_fd(fd)
{
    if (fcntl(fd, F_GETFD) == -1) {
        // Started with that descriptor closed: there is nothing to read, ever.
        QMetaObject::invokeMethod(this, &AdminConsole::closed, Qt::QueuedConnection);
        return;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &AdminConsole::readSome);
}

AdminConsole::~AdminConsole() = default;

void AdminConsole::readSome()
{
    // One read per notification: the descriptor is readable, so it does not block, and the
    // descriptor's own flags (shared with the terminal) stay untouched.
    char chunk[4096];
    const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        finish();
        return;
    }
    if (n == 0) {
        finish();
        return;
    }
    m_pending.append(chunk, n);
    // Only what is new is searched: a long line without its end costs linear time.
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf('\n', m_scanFrom); end >= 0;
         end = m_pending.indexOf('\n', start)) {
        m_scanned += end + 1 - std::max(start, m_scanFrom);
        QByteArray line = m_pending.mid(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        Q_EMIT lineRead(QString::fromUtf8(line));
    }
    m_scanned += m_pending.size() - std::max(start, m_scanFrom);
    m_pending.remove(0, start);
    m_scanFrom = m_pending.size();
}

void AdminConsole::finish()
{
    delete m_notifier;
    m_notifier = nullptr;
    if (!m_pending.isEmpty()) {
        QByteArray line = m_pending;
        m_pending.clear();
        m_scanFrom = 0;
        if (line.endsWith('\r'))
            line.chop(1);
        Q_EMIT lineRead(QString::fromUtf8(line));
    }
    Q_EMIT closed();
}
