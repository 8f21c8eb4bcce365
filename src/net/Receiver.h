#pragma once

#include "Framer.h"

#include <QObject>

#include <chrono>
#include <functional>

class ServerLog;
class ServerSocket;

// The receive loop. On every arrival the socket's bytes are decoded into the framer's buffer,
// and each complete message is dispatched, taken off the buffer first: a dispatch may open a
// modal box whose event loop delivers further arrivals, and those dispatch only what is still
// undispatched, so every message is dispatched exactly once, in arrival order.
//
// Two bounds keep a busy or hostile server from taking the client over: past kMaxNesting
// dispatches nested in open boxes further messages wait until a box closes, and after
// kDispatchSlice of dispatching the loop lets the event loop run (paint, input) before it goes
// on. Past kWaitingLimit characters received and not dispatched, the loop stops reading: the
// bytes stay in the socket, whose buffer is small, and TCP's flow control holds the server back
// until boxes close and the waiting messages go; then it reads on, and nothing is lost. A
// message longer than the framer's limit is dropped with one line in the server log; a new
// connection drops the unfinished message the previous one left, with one line too.
class Receiver : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(const FramedMessage& message)>;

    static constexpr int kMaxNesting = 16;
    static constexpr std::chrono::milliseconds kDispatchSlice{20};
    static constexpr qsizetype kWaitingLimit = 32 * 1024 * 1024; // characters (= wire bytes)

    Receiver(ServerSocket& socket, ServerLog& log, Dispatch dispatch, QObject* parent = nullptr,
             qsizetype limit = Framer::kDefaultLimit);

    // Long messages that wantedWhole turns down are kept as their first keep characters only
    // (see Framer); by default every message is kept whole.
    void abridgeLongMessages(qsizetype keep, Framer::WantedWhole wantedWhole)
    {
        m_framer.abridgeLongMessages(keep, std::move(wantedWhole));
    }

    // The text received and not dispatched yet: the unfinished message, and any complete ones
    // still waiting for their turn.
    QString pending() const { return m_framer.pending(); }
    // How many characters that is, without copying them.
    qsizetype waiting() const { return m_framer.waiting(); }
    // Handles Windows-1251 bytes as if they had just arrived; arrivals come through here.
    void receive(QByteArrayView windows1251);
    // How long one run dispatches before the event loop's turn (kDispatchSlice unless set).
    void setDispatchSlice(std::chrono::milliseconds slice) { m_slice = slice; }
    // How much may wait undispatched before reading stops (kWaitingLimit unless set).
    void setWaitingLimit(qsizetype characters) { m_waitingLimit = characters; }
    // Whether the socket is left unread until waiting messages go.
    bool isReadingHeld() const { return m_readingHeld; }

private:
    // Room: only while less than the waiting limit waits; Always: whatever waits.
    enum class ReadWhen { Room, Always };
    void readSocket(ReadWhen when);
    void readOnLater();
    void startConnection();
    void dispatchWaiting();
    void continueLater();
    void logDropped();

    ServerSocket& m_socket;
    ServerLog& m_log;
    Dispatch m_dispatch;
    Framer m_framer;
    int m_nesting = 0; // dispatch loops running, one inside another's box
    bool m_continuationPosted = false;
    bool m_readingHeld = false;
    bool m_readOnPosted = false;
    std::chrono::milliseconds m_slice = kDispatchSlice;
    qsizetype m_waitingLimit = kWaitingLimit;
};
