#pragma once

#include "Receiver.h"
#include "ServerLog.h"
#include "ServerSocket.h"

#include <QObject>
#include <QString>

class Prompter;
class ServerCommandTarget;

// The client's one connection to the recipe server, apart from any window: the socket, the
// receive loop, the server log, sending, and the dispatch of each message to its handler. It
// answers the socket's events itself: the greeting request once connected, and the boxes for
// a lost or failed connection with their offers to connect again. Windows show and edit its
// state and follow connectionChanged().
class ServerLink : public QObject {
    Q_OBJECT
public:
    explicit ServerLink(Prompter& prompter, QObject* parent = nullptr);

    // Where connectToServer() goes: the address and port as the user gave them, unchecked.
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }
    QString port() const { return m_port; }
    void setPort(const QString& port) { m_port = port; }

    // Closes any connection and opens one to address() and port(), with its log line.
    void connectToServer();
    // Closes the connection at the user's request.
    void disconnectFromServer();
    // Closes without a word, as the program ends.
    void close() { m_socket.close(); }
    // Sends one command; a failure shows its own box and the command is dropped.
    void send(const QString& command);

    // Connecting or connected: what the tray menu offers at every press.
    bool isOpen() const { return m_socket.state() != ServerSocket::State::Closed; }
    // This machine's address, for the "Локально" button.
    QString localAddress() const { return m_socket.localAddress(); }

    ServerLog& log() { return m_log; }
    ServerSocket& socket() { return m_socket; }
    // The received text not dispatched yet.
    QString receiveBuffer() const { return m_receiver.pending(); }
    // Where server messages go; without a target they are not dispatched.
    void setCommandTarget(ServerCommandTarget* target) { m_target = target; }

Q_SIGNALS:
    // The connection opened (true), or the user or the server closed it (false): what the
    // connect and disconnect controls follow. A failed attempt changes nothing here.
    void connectionChanged(bool open);

private:
    void onConnected();
    void onServerClosed();
    void onSocketError(int number, const QString& description);

    Prompter& m_prompter;
    ServerLog m_log;
    ServerSocket m_socket;
    Receiver m_receiver;
    ServerCommandTarget* m_target = nullptr;
    QString m_address;
    QString m_port = QStringLiteral("400");
};
