#include "Receiver.h"

#include "ServerLog.h"
#include "SocketComponent.h"

namespace {

// The server log line for a dropped message.
QString droppedLine(qsizetype limit)
{
    constexpr qsizetype kMiB = 1024 * 1024;
    const QString size = limit >= kMiB && limit % kMiB == 0
                             ? QStringLiteral("%1 МиБ").arg(limit / kMiB)
                             : QStringLiteral("%1 байт").arg(limit);
    return QStringLiteral("Сообщение сервера длиннее %1 отброшено").arg(size);
}

} // namespace

Receiver::Receiver(SocketComponent& socket, ServerLog& log, Dispatch dispatch, QObject* parent,
                   qsizetype limit)
    : QObject(parent)
    , m_socket(socket)
    , m_log(log)
    , m_dispatch(std::move(dispatch))
    , m_framer(limit)
{
    connect(&m_socket, &SocketComponent::DataArrival, this, [this] { onDataArrival(); });
}

void Receiver::onDataArrival()
{
    receive(m_socket.GetData());
}

void Receiver::receive(QStringView text)
{
    m_framer.append(text);
    // The framer hands out each message only after removing it, and the loop asks it again
    // after every dispatch, so a nested arrival finds only what is still undispatched.
    for (;;) {
        const std::optional<QString> message = m_framer.takeMessage();
        for (qsizetype n = m_framer.takeDropped(); n > 0; --n)
            m_log.addLine(droppedLine(m_framer.limit()));
        if (!message)
            return;
        m_dispatch(*message);
    }
}
