#include "Receiver.h"

#include "ServerLog.h"
#include "SocketComponent.h"

Receiver::Receiver(SocketComponent& socket, ServerLog& log, Dispatch dispatch, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_log(log)
    , m_dispatch(std::move(dispatch))
{
    connect(&m_socket, &SocketComponent::DataArrival, this, [this] { onDataArrival(); });
}

void Receiver::onDataArrival() { receive(m_socket.GetData()); }

void Receiver::receive(QStringView text)
{
    m_framer.append(text);
    drain();
}

void Receiver::drain()
{
    // Each message leaves the buffer before it is dispatched; a nested arrival during the
    // dispatch finds only what is still undispatched.
    while (auto message = m_framer.takeMessage())
        m_dispatch(*message);
    if (m_framer.takeOverflowNotice())
        m_log.LogStatus(QStringLiteral("Слишком длинное сообщение сервера (больше %1 МиБ) отброшено")
                            .arg(Framer::kDefaultLimit / (1024 * 1024)));
}
