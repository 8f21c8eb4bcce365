#pragma once

#include "Listener.h"
#include "QuostenReplies.h"
#include "RequestBuffer.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <QTcpSocket>

#include <functional>
#include <memory>

// The recipe server: one listening socket and any number of clients, all non-blocking on the
// caller's event loop. Each connection, disconnection, client message and error becomes one
// line for the log.
class QuostenServer : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString& line)>;

    // An unfinished request may grow to this many bytes; one byte more and its client goes.
    static constexpr qsizetype kRequestLimit = 1024 * 1024;
    // A client stops being read while this much of its answers waits to be sent: one that
    // sends requests without reading the answers cannot make the server hoard memory.
    static constexpr qsizetype kBacklogLimit = 1024 * 1024;
    // Bytes taken from one client per turn of the event loop, so no client holds up the rest.
    static constexpr qsizetype kReadChunk = 64 * 1024;
    // Log lines one client may cause per second; further ones are counted and summed up.
    static constexpr int kNotesPerSecond = 10;
    // Log lines of the whole server per second, connections and errors included.
    static constexpr int kLinesPerSecond = 100;
    // How long accepting pauses when the system refused a connection or no descriptor is free;
    // a client leaving resumes it at once.
    static constexpr int kAcceptPauseMs = 100;
    // Descriptors always left free below the process's limit, for what it may still open.
    static constexpr int kDescriptorReserve = 8;
    // Connections taken off the listening queue per turn of the event loop.
    static constexpr int kAcceptBatch = 64;
    // What the unfinished requests of all clients together may hold by default.
    static constexpr qsizetype kUnfinishedBudget = 32 * 1024 * 1024;

    QuostenServer(const QuostenData& data, LogSink log, QObject* parent = nullptr);
    ~QuostenServer() override;

    bool listen(const QHostAddress& address, quint16 port);
    // Connections past this many clients are closed at once.
    void setMaxClients(int count) { m_maxClients = count; }
    // Connections from one peer address past this many are closed at once, so that one host
    // cannot take every place.
    void setMaxPerAddress(int count) { m_maxPerAddress = count; }
    // A request that has begun must end within this time, and a client past its backlog must
    // take its answers within it; otherwise the client is disconnected.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    // Past this many bytes in all clients' unfinished requests, the client holding the most goes.
    void setUnfinishedBudget(qsizetype bytes) { m_unfinishedBudget = bytes; }
    qsizetype unfinishedBytes() const { return m_unfinishedTotal; }
    QString errorString() const { return m_listener.errorString(); }
    // The address and port actually listened on, as "127.0.0.1:4000" or "[::1]:4000".
    QString listenAddress() const;
    quint16 port() const { return m_listener.port(); }

    // Sends an administrator's text to every connected client that is not past its backlog;
    // returns how many got it.
    int broadcast(const QString& text);
    int clientCount() const { return int(m_clients.size()); }
    // Stops listening and drops every client.
    void close();

private:
    struct Client {
        QString name;
        QHostAddress address;
        RequestBuffer buffer;
        qsizetype held = 0;  // the buffer's bytes, as counted in m_unfinishedTotal
        QTimer requestTimer; // runs while a request has begun
        QTimer backlogTimer; // runs while the answers waiting to be sent pass kBacklogLimit
        QDeadlineTimer noteWindow;
        int notesInWindow = 0;
        int notesSuppressed = 0;
    };

    void acceptWaiting();
    void take(int descriptor);
    bool refuse(QTcpSocket* socket, const QHostAddress& address);
    // Descriptors that may still be taken by clients, the reserve kept free.
    int descriptorRoom() const;
    void pauseAccepting(const QString& why);
    // Every log line passes here: at most kLinesPerSecond a second, the rest counted.
    void log(const QString& line);
    void flushLog();
    void serve(QTcpSocket* socket);
    bool pastBacklog(QTcpSocket* socket, Client& client);
    void account(Client& client);
    void shedUnfinished();
    void handle(QTcpSocket* socket, Client& client, const QByteArray& request);
    void note(Client& client, const QString& line);
    void flushSuppressed(Client& client);
    void drop(QTcpSocket* socket);

    QuostenReplies m_replies;
    LogSink m_log;
    Listener m_listener;
    QHash<QTcpSocket*, std::shared_ptr<Client>> m_clients;
    QHash<QHostAddress, int> m_perAddress;
    int m_maxClients = 1000;
    int m_maxPerAddress = 100;
    int m_timeLimitMs = 10000;
    qsizetype m_unfinishedBudget = kUnfinishedBudget;
    qsizetype m_unfinishedTotal = 0;
    QTimer m_acceptRetry;
    QDeadlineTimer m_logWindow;
    int m_linesInWindow = 0;
    int m_linesSuppressed = 0;
    QTimer m_logFlush;
    QDeadlineTimer m_acceptNoteWindow;
};

// "127.0.0.1:4000" for IPv4, "[::1]:4000" for IPv6.
QString formatEndpoint(const QHostAddress& address, quint16 port);

// Reads "ADDRESS:PORT" ("127.0.0.1:4000", "[::1]:4000", "localhost:4000"); nothing when
// malformed. ADDRESS must be an IP address or "localhost": the server listens only where told.
struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};
std::optional<Endpoint> parseEndpoint(const QString& text);

// The log's view of a text from the network: control characters escaped, cut to a length.
QString printable(const QString& text, qsizetype limit = 300);
