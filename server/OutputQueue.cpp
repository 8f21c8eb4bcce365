#include "OutputQueue.h"

#include <cerrno>
#include <chrono>
#include <unistd.h>

OutputQueue::OutputQueue(int fd)
    : m_fd(fd)
    , m_thread([this] { run(); })
{
}

OutputQueue::~OutputQueue()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_wake.notify_one();
    const bool drained = m_drained.wait_for(lock, std::chrono::seconds(1),
                                            [this] { return m_lines.empty() && !m_writing; });
    lock.unlock();
    // A reader that never reads would keep the thread in write() for good: leave it to the
    // process's end rather than hang the exit.
    if (drained)
        m_thread.join();
    else
        m_thread.detach();
}

void OutputQueue::post(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes += '\n';
    const std::lock_guard lock(m_mutex);
    if (m_queuedBytes + bytes.size() > kMaxQueuedBytes) {
        ++m_dropped;
        return;
    }
    if (m_dropped > 0) {
        const QByteArray note = "dropped " + QByteArray::number(m_dropped) +
                                " lines of output: standard output was not read\n";
        m_queuedBytes += note.size();
        m_lines.push_back(note);
        m_dropped = 0;
    }
    m_queuedBytes += bytes.size();
    m_lines.push_back(std::move(bytes));
    m_wake.notify_one();
}

void OutputQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_lines.empty() || m_stopping; });
        if (m_lines.empty()) {
            m_drained.notify_all();
            if (m_stopping)
                return;
            continue;
        }
        QByteArray bytes = std::move(m_lines.front());
        m_lines.pop_front();
        m_writing = true;
        lock.unlock();
        writeAll(bytes);
        lock.lock();
        m_queuedBytes -= bytes.size();
        m_writing = false;
        if (m_lines.empty())
            m_drained.notify_all();
    }
}

bool OutputQueue::writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false; // a closed reader: the line is lost, the server goes on
        done += n;
    }
    return true;
}
