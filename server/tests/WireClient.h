#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>

#include <memory>
#include <optional>

// A protocol client for the server's tests: a real socket to 127.0.0.1 that sends framed
// Windows-1251 requests and cuts what comes back into messages (raw bytes, no terminator).
class WireClient {
public:
    WireClient();

    bool connectTo(quint16 port);
    void send(const QString& request); // framed and encoded
    void sendRaw(const QByteArray& bytes);
    // Waits until n messages in all have arrived since the start; false on time-out.
    bool waitForMessages(qsizetype n, int timeoutMs = 5000);
    // The next message, decoded; empty optional when none arrives in time.
    std::optional<QString> next(int timeoutMs = 5000);
    bool waitForDisconnect(int timeoutMs = 5000);
    // Stops taking data off the socket, as a client that never reads its answers.
    void pauseReading();
    void resumeReading();

    QList<QByteArray> messages; // every message received, in order
    QTcpSocket& socket() { return *m_socket; }

private:
    void collect();

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_pending;
    qsizetype m_taken = 0;
    bool m_paused = false;
};
