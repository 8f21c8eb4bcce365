/*
 * Runs one listening socket on the local host and keeps a guarded pointer to each accepted
 * connection; the newest one still alive is the client that the waits, sends and closes act on.
 * Its bytes gather in a single buffer, which a new connection empties. Nothing is accepted or
 * recorded until the event loop turns, so a test calls listen() first and then lets one of the
 * waits spin the loop.
 */
#include "LoopbackPeer.h"

#include "Codec1251.h"

#include <QHostAddress>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

LoopbackPeer::LoopbackPeer(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            m_clients.append(s);
            m_received.clear();
            // An older socket is still drained, but its late bytes are dropped so that they don't
            // mix with the newer client's.
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                if (s == client())
                    m_received += s->readAll();
                else
                    s->readAll();
            });
        }
    });
}

bool LoopbackPeer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackPeer::port() const
{
    return m_server.serverPort();
}

bool LoopbackPeer::waitForClient(int timeoutMs)
{
    return QTest::qWaitFor(
        [this] { return client() && client()->state() == QAbstractSocket::ConnectedState; },
        timeoutMs);
}

bool LoopbackPeer::waitForBytes(qsizetype n, int timeoutMs)
{
    // Counts from the latest connection or clearReceived(), whichever came last.
    return QTest::qWaitFor([this, n] { return m_received.size() >= n; }, timeoutMs);
}

QTcpSocket* LoopbackPeer::client() const
{
    // A QPointer turns null when its socket is deleted, so with the last of three gone the second
    // becomes the client again.
    for (qsizetype i = m_clients.size() - 1; i >= 0; --i) {
        if (m_clients[i])
            return m_clients[i];
    }
    return nullptr;
}

QByteArray LoopbackPeer::received() const
{
    return m_received;
}

void LoopbackPeer::clearReceived()
{
    m_received.clear();
}

void LoopbackPeer::send(const QByteArray& bytes)
{
    if (QTcpSocket* s = client()) {
        s->write(bytes);
        s->flush();
    }
}

void LoopbackPeer::sendText(const QString& text)
{
    send(codec1251::encode(text));
}

void LoopbackPeer::closeClient()
{
    if (QTcpSocket* s = client()) {
        s->flush();
        s->disconnectFromHost();
    }
}

void LoopbackPeer::resetClient()
{
    QTcpSocket* s = client();
    if (!s)
        return;
#ifdef Q_OS_UNIX
    // A zero linger time makes the close a reset.
    const linger now{1, 0};
    ::setsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
#endif
    // Unlike disconnectFromHost(), this drops unsent data and closes at once.
    s->abort();
}

quint16 LoopbackPeer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), because a server that isn't listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
