/*
 * Received bytes gather in m_pending, and collect() cuts every terminated piece of them into
 * messages. next() walks that list by the index m_taken without removing anything, so
 * waitForMessages() counts from the first message, whatever next() has handed out.
 */
#include "WireClient.h"

#include "Codec1251.h"
#include "LoopbackPeer.h"
#include "RequestBuffer.h"

#include <QHostAddress>

WireClient::WireClient()
    : m_socket(std::make_unique<QTcpSocket>())
{
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(), [this] { collect(); });
}

bool WireClient::connectTo(quint16 port)
{
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::ConnectedState; });
}

void WireClient::send(const QString& request)
{
    sendRaw(codec1251::encode(request) + kWireTerminator.toByteArray());
}

void WireClient::sendRaw(const QByteArray& bytes)
{
    m_socket->write(bytes);
}

bool WireClient::waitForMessages(qsizetype n, int timeoutMs)
{
    return waitUntil([this, n] { return messages.size() >= n; }, timeoutMs);
}

std::optional<QString> WireClient::next(int timeoutMs)
{
    // With two messages taken, the third needs messages.size() >= 3.
    if (!waitForMessages(m_taken + 1, timeoutMs))
        return std::nullopt;
    return codec1251::decode(messages[m_taken++]);
}

bool WireClient::waitForDisconnect(int timeoutMs)
{
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; },
                     timeoutMs);
}

void WireClient::pauseReading()
{
    m_paused = true;
    m_socket->setReadBufferSize(
        4096); // the kernel's buffers fill up behind it, as for a stuck peer
}

void WireClient::resumeReading()
{
    m_paused = false;
    m_socket->setReadBufferSize(0);
    // Bytes that the socket buffered during the pause raise no new readyRead by themselves, so
    // they are cut up here.
    collect();
}

void WireClient::collect()
{
    if (m_paused)
        return;
    m_pending += m_socket->readAll();
    qsizetype start = 0;
    for (qsizetype at = m_pending.indexOf(kWireTerminator); at >= 0;
         at = m_pending.indexOf(kWireTerminator, start)) {
        messages.append(m_pending.mid(start, at - start));
        start = at + kWireTerminator.size();
    }
    // An unfinished tail stays for the next read, so a terminator split between two reads is still
    // found.
    m_pending.remove(0, start);
}
