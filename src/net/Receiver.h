#pragma once

#include "Framer.h"

#include <QObject>

#include <functional>

class ServerLog;
class SocketComponent;

// The receive loop: on every arrival it reads what is waiting, appends it to the buffer and
// dispatches each complete message, taking it off the buffer first so that a nested arrival
// (inside a modal box) dispatches every message exactly once, in order.
class Receiver : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(const QString& message)>;

    Receiver(SocketComponent& socket, ServerLog& log, Dispatch dispatch,
             QObject* parent = nullptr);

    // sRecvBuffer: the text after the last terminator.
    QString sRecvBuffer() const { return m_framer.pending(); }
    // Feeds text as if it had arrived; the receive path proper calls it with the socket's data.
    void receive(QStringView text);

private:
    void onDataArrival();
    void drain();

    SocketComponent& m_socket;
    ServerLog& m_log;
    Dispatch m_dispatch;
    Framer m_framer;
};
