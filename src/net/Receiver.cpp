/*
 * Moves bytes from the server socket through the framer to the dispatch callback. Socket signals
 * lead to readSocket(), then receive() and dispatchWaiting(), which takes out one message at a
 * time. Re-entry is expected: a callback can run an event loop that enters dispatchWaiting()
 * again, and each such loop draws from the same framer. Two posted flags keep at most one zero
 * timer pending for resumed reading and one for continued dispatching.
 */
#include "Receiver.h"

#include "NetLogging.h"
#include "ServerLog.h"
#include "ServerSocket.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// The server log line for a dropped message.
QString droppedLine(qsizetype limit)
{
    constexpr qsizetype kMiB = 1024 * 1024;
    // Whole mebibytes get the short form: 2097152 gives 2 МиБ, while 2097153 is written out in
    // bytes.
    const QString size = limit >= kMiB && limit % kMiB == 0
                             ? QStringLiteral("%1 МиБ").arg(limit / kMiB)
                             : QStringLiteral("%1 байт").arg(limit);
    return QStringLiteral("Сообщение сервера длиннее %1 отброшено").arg(size);
}

} // namespace

Receiver::Receiver(ServerSocket& socket, ServerLog& log, Dispatch dispatch, QObject* parent,
                   qsizetype limit)
    : QObject(parent)
    , m_socket(socket)
    , m_log(log)
    , m_dispatch(std::move(dispatch))
    , m_framer(limit)
{
    connect(&m_socket, &ServerSocket::readyRead, this, [this] { readSocket(ReadWhen::Room); });
    connect(&m_socket, &ServerSocket::connected, this, [this] { startConnection(); });
    // What the server sent before it closed is all there is: it is read whatever waits.
    connect(&m_socket, &ServerSocket::closedByPeer, this, [this] { readSocket(ReadWhen::Always); });
}

void Receiver::readSocket(ReadWhen when)
{
    if (when == ReadWhen::Room && m_framer.waiting() >= m_waitingLimit) {
        if (!m_readingHeld)
            qCDebug(lcNet) << "holding the socket:" << m_framer.waiting() << "characters wait";
        m_readingHeld = true;
        return;
    }
    m_readingHeld = false;
    receive(m_socket.readAll());
}

void Receiver::readOnLater()
{
    // The read is posted, not made here, because dispatchWaiting() calls this while holding a
    // message it has taken but not yet dispatched. Reading at once would start a nested loop that
    // dispatches later messages ahead of that one.
    if (!m_readingHeld || m_readOnPosted || m_framer.waiting() >= m_waitingLimit)
        return;
    m_readOnPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_readOnPosted = false;
        // The hold may have ended before the timer fires, for instance through the read on
        // closedByPeer.
        if (m_readingHeld)
            readSocket(ReadWhen::Room);
    });
}

void Receiver::receive(QByteArrayView windows1251)
{
    qCDebug(lcNet) << "received" << windows1251.size() << "bytes";
    m_framer.appendBytes(windows1251);
    dispatchWaiting();
}

void Receiver::startConnection()
{
    // Whatever the previous connection left unfinished can never be completed: glued to this
    // connection's first message it would spoil it.
    if (const qsizetype dropped = m_framer.dropUnfinished(); dropped > 0) {
        m_log.addLine(
            QStringLiteral("Отброшен незавершённый остаток сообщения (знаков: %1)").arg(dropped));
    }
    // Dropping the remainder can bring the waiting count below the limit without a dispatch, so a
    // held read is resumed from here too.
    readOnLater();
}

void Receiver::dispatchWaiting()
{
    if (m_nesting >= kMaxNesting) {
        // The loop that reached the bound goes on once its box closes.
        qCDebug(lcNet) << "nesting bound reached, messages wait";
        return;
    }
    // Restores the depth on every way out, including an exception from the callback.
    struct Nesting {
        int& depth;
        explicit Nesting(int& d)
            : depth(++d)
        {
        }
        ~Nesting() { --depth; }
    } nesting(m_nesting);

    QElapsedTimer slice;
    slice.start();
    for (;;) {
        const std::optional<FramedMessage> message = m_framer.takeMessage();
        // Runs before the test for a message, so a drop is logged even when nothing complete is
        // left to dispatch.
        logDropped();
        if (!message)
            return;
        readOnLater();
        qCDebug(lcNet) << "dispatching" << message->length << "characters at depth" << m_nesting;
        m_dispatch(*message);
        // Tested after the dispatch, so even a zero slice makes progress by one message per run.
        // Time spent in a box opened by the callback counts towards the slice.
        if (slice.elapsed() >= m_slice.count()) {
            continueLater();
            return;
        }
    }
}

void Receiver::continueLater()
{
    if (m_continuationPosted)
        return;
    m_continuationPosted = true;
    qCDebug(lcNet) << "yielding to the event loop";
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so that this run can post the next continuation if its own slice runs
        // out.
        m_continuationPosted = false;
        dispatchWaiting();
    });
}

void Receiver::logDropped()
{
    for (qsizetype n = m_framer.takeDropped(); n > 0; --n)
        m_log.addLine(droppedLine(m_framer.limit()));
}
