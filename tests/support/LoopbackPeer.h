#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>

// A scripted TCP server on 127.0.0.1 for tests: accepts connections, records what each client
// sends, and sends or closes on request.
class LoopbackPeer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackPeer(QObject* parent = nullptr);

    bool listen(); // on a free port of 127.0.0.1
    quint16 port() const;
    QString portText() const { return QString::number(port()); }

    // Waits (spinning the event loop) until a client is connected / has sent n bytes in all.
    bool waitForClient(int timeoutMs = 5000);
    bool waitForBytes(qsizetype n, int timeoutMs = 5000);

    QTcpSocket* client() const;                               // the latest accepted client
    int clientCount() const { return int(m_clients.size()); } // accepted so far
    QByteArray received() const;                              // everything the latest client sent
    void clearReceived();
    void send(const QByteArray& bytes);
    void sendText(const QString& text); // Windows-1251
    void closeClient();
    // Ends the latest client's connection with a reset (RST) instead of a close (FIN).
    void resetClient();

    // A port on 127.0.0.1 where nothing listens.
    static quint16 closedPort();

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_clients;
    QByteArray m_received;
};

// The server's tests still wait through this name; everything else calls QTest::qWaitFor.
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000)
{
    return QTest::qWaitFor(pred, timeoutMs);
}
