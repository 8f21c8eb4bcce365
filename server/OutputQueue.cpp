#include "OutputQueue.h"

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unistd.h>

struct OutputQueue::State {
    explicit State(int descriptor)
        : fd(descriptor)
    {
    }

    // Queues the count of dropped lines, if any; the mutex is held.
    void noteDropped()
    {
        if (dropped == 0)
            return;
        QByteArray note = "dropped " + QByteArray::number(dropped) +
                          " lines of output: standard output was not read\n";
        queuedBytes += note.size();
        lines.push_back(std::move(note));
        dropped = 0;
    }

    bool idle() const { return lines.empty() && !writing; }

    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable progress;
    std::deque<QByteArray> lines;
    qsizetype queuedBytes = 0;
    qint64 dropped = 0;
    bool finished = false; // no more lines are taken
    bool stopping = false; // the writer ends once the queue is empty
    bool writing = false;
    bool done = false; // the writer has ended
};

namespace {

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a closed reader: the line is lost, the server goes on
        written += n;
    }
}
} // namespace

OutputQueue::OutputQueue(int fd)
    : m_state(std::make_shared<State>(fd))
    , m_thread([state = m_state] { run(state); })
{
}

OutputQueue::~OutputQueue()
{
    finish(QString());
}

void OutputQueue::post(const QString& line)
{
    QByteArray bytes = line.toUtf8();
    bytes += '\n';
    State& s = *m_state;
    const std::lock_guard lock(s.mutex);
    if (s.finished)
        return;
    if (s.queuedBytes + bytes.size() > kMaxQueuedBytes) {
        ++s.dropped;
        return;
    }
    s.noteDropped();
    s.queuedBytes += bytes.size();
    s.lines.push_back(std::move(bytes));
    s.wake.notify_one();
}

void OutputQueue::finish(const QString& lastLine, int drainMs, int lastLinesMs)
{
    if (!m_thread.joinable())
        return;
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    s.finished = true;
    if (!s.progress.wait_for(lock, std::chrono::milliseconds(drainMs), [&s] { return s.idle(); })) {
        // The reader is stuck: what waits is given up, so that the end still gets through
        // if the reader comes back in time.
        s.dropped += qint64(s.lines.size());
        for (const QByteArray& line : s.lines)
            s.queuedBytes -= line.size();
        s.lines.clear();
    }
    s.noteDropped();
    if (!lastLine.isEmpty()) {
        s.lines.push_back(lastLine.toUtf8() + '\n');
        s.queuedBytes += s.lines.back().size();
    }
    s.stopping = true;
    s.wake.notify_one();
    const bool ended =
        s.progress.wait_for(lock, std::chrono::milliseconds(lastLinesMs), [&s] { return s.done; });
    lock.unlock();
    // A writer blocked in write() for good would hang the exit: it is left to the process's
    // end, holding its share of the state.
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

void OutputQueue::run(const std::shared_ptr<State>& state)
{
    State& s = *state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.wake.wait(lock, [&s] { return !s.lines.empty() || s.stopping; });
        if (s.lines.empty()) {
            s.done = true;
            s.progress.notify_all();
            return;
        }
        QByteArray bytes = std::move(s.lines.front());
        s.lines.pop_front();
        s.writing = true;
        lock.unlock();
        writeAll(s.fd, bytes);
        lock.lock();
        s.queuedBytes -= bytes.size();
        s.writing = false;
        s.progress.notify_all();
    }
}
