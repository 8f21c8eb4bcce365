#pragma once

#include "Framer.h"

#include <QObject>

#include <functional>

class ServerLog;
class SocketComponent;

// The receive loop: on every arrival it reads what is waiting, appends it to the buffer and
// dispatches each complete message, taking it off the buffer first so that a nested arrival
// (inside a modal box) dispatches every message exactly once, in order. A message longer than
// the limit is dropped with one line in the server log.
class Receiver : public QObject {
    Q_OBJECT
public:
    using Dispatch = std::function<void(const QString& message)>;

    Receiver(SocketComponent& socket, ServerLog& log, Dispatch dispatch, QObject* parent = nullptr,
             qsizetype limit = Framer::kDefaultLimit);

    // sRecvBuffer: the text after the last terminator.
    QString sRecvBuffer() const { return m_framer.pending(); }
    // Handles text as if it had just arrived; arrivals from the socket come through here.
    void receive(QStringView text);

private:
    void onDataArrival();

    SocketComponent& m_socket;
    ServerLog& m_log;
    Dispatch m_dispatch;
    Framer m_framer;
};
