#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The server's standard output, written by a thread of its own so that a reader who stops
// reading never blocks the event loop. Lines wait in a bounded queue; a line that finds the queue
// full is dropped and counted, and the count is written once there is room again.
class OutputQueue {
public:
    static constexpr qsizetype kMaxQueuedBytes = 1024 * 1024;

    explicit OutputQueue(int fd);
    ~OutputQueue(); // waits for the queue to drain, up to a second, then gives up on it

    void post(const QString& line);

private:
    void run();
    bool writeAll(const QByteArray& bytes);

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<QByteArray> m_lines;
    qsizetype m_queuedBytes = 0;
    qint64 m_dropped = 0;
    bool m_stopping = false;
    bool m_writing = false;
    std::thread m_thread;
};
