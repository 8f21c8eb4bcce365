#pragma once

#include <QString>

#include <memory>
#include <thread>

// The server's standard output, written by a thread of its own so that a reader who stops
// reading never blocks the event loop. Lines wait in a bounded queue; a line that finds the queue
// full is dropped and counted, and the count is written once there is room again. What the
// thread works on is shared with it, never owned by this object alone: a thread stuck in
// write() for good may outlive the queue and the process's end without touching freed memory.
class OutputQueue {
public:
    static constexpr qsizetype kMaxQueuedBytes = 1024 * 1024;
    // How long finish() waits for the queued lines, then for the count and the last line.
    static constexpr int kDrainMs = 1000;
    static constexpr int kLastLinesMs = 2000;

    explicit OutputQueue(int fd);
    ~OutputQueue(); // finish() without a last line, if not done before
    OutputQueue(const OutputQueue&) = delete;
    OutputQueue& operator=(const OutputQueue&) = delete;

    void post(const QString& line);
    // Ends the output: the queued lines get drainMs to be written, those still waiting then are
    // dropped and counted, and the count and lastLine (unless empty) get lastLinesMs more. A
    // writer still blocked after that is left behind. Later lines are ignored.
    void finish(const QString& lastLine, int drainMs = kDrainMs, int lastLinesMs = kLastLinesMs);

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
