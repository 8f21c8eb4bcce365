/*
 * Accepts clients, cuts what they send into requests and writes back the prepared answers, all
 * driven by signals and timers of the event loop. A connection goes from acceptWaiting() through
 * take() into m_clients; from then on serve() reads, hands complete requests to handle() and stops
 * while the client is slow to take its answers. Being in m_clients is what makes a socket valid to
 * the callbacks, and drop() is where an ended connection leaves the map and the counters kept
 * beside it. Log lines pass a limit per client for what clients cause by their requests, then one
 * for the whole server.
 */
#include "QuostenServer.h"

#include "Codec1251.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <cstring>
#include <limits>
#include <unistd.h>

QuostenServer::QuostenServer(const QuostenData& data, LogSink log, QObject* parent)
    : QObject(parent)
    , m_replies(data)
    , m_log(std::move(log))
{
    connect(&m_listener, &Listener::pending, this, &QuostenServer::acceptWaiting);
    // Each pause starts it afresh; drop() cuts the wait short when a client leaves.
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(kAcceptPauseMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, &QuostenServer::acceptWaiting);
    // The count of suppressed lines shows up even when no further line comes.
    m_logFlush.setInterval(1000);
    m_logFlush.setSingleShot(true);
    connect(&m_logFlush, &QTimer::timeout, this, &QuostenServer::flushLog);
}

QuostenServer::~QuostenServer()
{
    // The sockets are this object's children and would outlive its members: they must not
    // call back while they go.
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        it.key()->disconnect(this);
        delete it.key();
    }
}

bool QuostenServer::listen(const QHostAddress& address, quint16 port)
{
    // Many clients may connect at the same moment; the kernel's queue holds them meanwhile.
    return m_listener.listen(address, port, 256);
}

QString QuostenServer::listenAddress() const
{
    return formatEndpoint(m_listener.address(), m_listener.port());
}

// Returns how many clients had the text queued, which does not mean they have read it. Clients not
// connected or already past their backlog are skipped. The second pastBacklog() starts the clock
// for a client whom this very text pushed over the limit.
int QuostenServer::broadcast(const QString& text)
{
    const QByteArray wire = QuostenReplies::adminMessage(text);
    int sent = 0;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        QTcpSocket* socket = it.key();
        if (socket->state() != QAbstractSocket::ConnectedState || pastBacklog(socket, **it))
            continue;
        socket->write(wire);
        pastBacklog(socket, **it);
        ++sent;
    }
    return sent;
}

void QuostenServer::close()
{
    m_listener.close();
    // Stopped before the sockets go, or the first drop() would see a pause and queue another round
    // of accepting.
    m_acceptRetry.stop();
    // A copy of the keys, since each abort() leads to drop(), which erases from m_clients during
    // the loop.
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets)
        socket->abort(); // its disconnected signal drops it
}

// How many connections may be accepted now; zero or less means none. With a limit of 1024, 900
// open and a reserve of 20 it would be 104. Without a limit the batch size is enough, as the
// caller takes no more than that at once.
int QuostenServer::descriptorRoom() const
{
    const int limit = descriptorLimit();
    if (limit == std::numeric_limits<int>::max())
        return kAcceptBatch;
    int open = openDescriptorCount();
    if (open < 0) // no /proc: the clients and a generous guess at the rest
        open = int(m_clients.size()) + 32;
    return limit - open - kDescriptorReserve;
}

void QuostenServer::acceptWaiting()
{
    // A call queued by drop() can arrive after close().
    if (!m_listener.isListening())
        return;
    // Only as many as the descriptors allow: the clients and everything else the process holds
    // stay below the limit, so no accept fails for want of one and the queue is left alone.
    const int room = descriptorRoom();
    if (room <= 0) {
        pauseAccepting(QStringLiteral("%1 clients and the server's own files use the %2 "
                                      "descriptors the system allows, less a reserve of %3")
                           .arg(m_clients.size())
                           .arg(descriptorLimit())
                           .arg(kDescriptorReserve));
        return;
    }
    const Listener::Batch batch = m_listener.accept(std::min(room, kAcceptBatch));
    // Connections accepted before an error are taken too: their descriptors are already open and
    // would otherwise have no owner.
    for (const int descriptor : batch.descriptors)
        take(descriptor);
    if (batch.error != 0) {
        pauseAccepting(QString::fromLocal8Bit(std::strerror(batch.error)));
        return;
    }
    // More may wait: the notifier fires again on the next turn, after the clients had theirs.
    m_listener.setWatching(true);
}

// Takes over the descriptor: it ends up owned by a socket in m_clients or is closed on the way.
void QuostenServer::take(int descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    // An IPv4 client seen through an IPv6 socket is reduced to its plain IPv4 address, so both
    // forms count as one in m_perAddress and look alike in the log.
    bool isV4 = false;
    const quint32 v4 = socket->peerAddress().toIPv4Address(&isV4);
    const QHostAddress address = isV4 ? QHostAddress(v4) : socket->peerAddress();
    // Asked before the client is counted and before any signal is connected, so a refused socket
    // can be deleted at once and leaves nothing to undo.
    if (refuse(socket, address)) {
        socket->abort();
        delete socket;
        return;
    }
    // Bounds what Qt reads ahead. The rest stays in the kernel, whose flow control slows a client
    // that sends faster than it is served.
    socket->setReadBufferSize(kReadChunk);
    auto client = std::make_shared<Client>();
    client->name = formatEndpoint(address, socket->peerPort());
    client->address = address;
    for (QTimer* timer : {&client->requestTimer, &client->backlogTimer}) {
        timer->setSingleShot(true);
        timer->setInterval(m_timeLimitMs);
    }
    // The timers' callbacks look the socket up first and do nothing for one that drop() has
    // already removed.
    connect(&client->requestTimer, &QTimer::timeout, this, [this, socket] {
        if (const auto it = m_clients.constFind(socket); it != m_clients.cend()) {
            log(QStringLiteral("error %1: request unfinished after %2 ms; disconnecting")
                    .arg((*it)->name)
                    .arg(m_timeLimitMs));
            socket->abort();
        }
    });
    connect(&client->backlogTimer, &QTimer::timeout, this, [this, socket] {
        if (const auto it = m_clients.constFind(socket); it != m_clients.cend()) {
            log(QStringLiteral("error %1: %2 bytes not taken for %3 ms; disconnecting")
                    .arg((*it)->name)
                    .arg(socket->bytesToWrite())
                    .arg(m_timeLimitMs));
            socket->abort();
        }
    });
    m_clients.insert(socket, client);
    ++m_perAddress[address];
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { serve(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    return; // an ordinary goodbye; the disconnection line says it
                if (const auto it = m_clients.constFind(socket); it != m_clients.cend())
                    log(QStringLiteral("error %1: %2").arg((*it)->name, socket->errorString()));
            });
    log(QStringLiteral("connected %1 (%2 connected)").arg(client->name).arg(m_clients.size()));
    // Signals emitted before the connections above were made are lost, so both a closed socket and
    // data already there are checked by hand.
    if (socket->state() != QAbstractSocket::ConnectedState)
        drop(socket); // gone before it was taken
    else if (socket->bytesAvailable() > 0)
        serve(socket);
}

// Logs the reason when it returns true. The counts do not include the newcomer yet, hence >=: with
// a limit of 3 the fourth client is refused.
bool QuostenServer::refuse(QTcpSocket* socket, const QHostAddress& address)
{
    const QString who = formatEndpoint(address, socket->peerPort());
    if (m_clients.size() >= m_maxClients) {
        log(QStringLiteral("refused %1: %2 clients connected, the most --max-clients allows")
                .arg(who)
                .arg(m_clients.size()));
        return true;
    }
    if (const int fromThere = m_perAddress.value(address); fromThere >= m_maxPerAddress) {
        log(QStringLiteral("refused %1: %2 clients from that address connected, the most "
                           "--max-per-address allows")
                .arg(who)
                .arg(fromThere));
        return true;
    }
    return false;
}

// Runs on new data, on bytes written and from its own queued call, so it must cope with having
// nothing to do and with a socket dropped meanwhile. One call reads at most one chunk but handles
// every complete request in it, unless the backlog stops it.
void QuostenServer::serve(QTcpSocket* socket)
{
    const auto found = m_clients.constFind(socket);
    if (found == m_clients.cend())
        return;
    // A copy, not a reference: it keeps the client alive even if the socket goes while one of
    // its requests is handled.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::shared_ptr<Client> client = *found;
    bool readThisTurn = false;
    while (socket->state() == QAbstractSocket::ConnectedState) {
        if (pastBacklog(socket, *client))
            return; // resumed by bytesWritten once the client has taken some
        // Buffered requests come before further reading, so answers leave in the order of the
        // requests and the buffer does not grow while work is waiting in it.
        if (std::optional<QByteArray> request = client->buffer.take()) {
            client->requestTimer.stop();
            account(*client);
            handle(socket, *client, *request);
            continue;
        }
        // Taking may change what the buffer holds even when it yields no request, so the total is
        // brought up to date here as well.
        account(*client);
        if (client->buffer.unfinishedSize() > kRequestLimit) {
            log(QStringLiteral("error %1: request passed %2 bytes without its terminator; "
                               "disconnecting")
                    .arg(client->name)
                    .arg(kRequestLimit));
            socket->abort();
            return;
        }
        // The timer is not restarted by further bytes: the limit covers the whole request, and
        // sending it a byte at a time gains no time.
        if (client->held > 0 && !client->requestTimer.isActive())
            client->requestTimer.start(); // a request has begun
        if (socket->bytesAvailable() == 0)
            return;
        if (readThisTurn) {
            // Let the other clients have their turn first.
            QMetaObject::invokeMethod(
                this, [this, socket] { serve(socket); }, Qt::QueuedConnection);
            return;
        }
        client->buffer.append(socket->read(kReadChunk));
        account(*client);
        readThisTurn = true;
        // May abort this very socket; the loop condition then ends the loop. The object still
        // exists because drop() deletes it later.
        if (m_unfinishedTotal > m_unfinishedBudget)
            shedUnfinished();
    }
}

// More than a question: it also runs the backlog timer. The timer starts when the limit is passed
// and is not restarted while it runs, so the client must get back to kBacklogLimit or less within
// the time limit. Exactly the limit is still allowed.
bool QuostenServer::pastBacklog(QTcpSocket* socket, Client& client)
{
    if (socket->bytesToWrite() <= kBacklogLimit) {
        client.backlogTimer.stop();
        return false;
    }
    if (!client.backlogTimer.isActive())
        client.backlogTimer.start();
    return true;
}

// Adds only the change to the total: a client going from 100 bytes to 40 lowers it by 60. It must
// follow every change to the buffer, or m_unfinishedTotal drifts away from the sum of the held
// values.
void QuostenServer::account(Client& client)
{
    const qsizetype held = client.buffer.heldBytes();
    m_unfinishedTotal += held - client.held;
    client.held = held;
}

// Disconnects clients until the total fits. With a budget of 100 and clients holding 70, 40 and
// 10, the first goes and 50 remain. Each round removes one client, so the loop ends.
void QuostenServer::shedUnfinished()
{
    // Whoever holds the most goes first: one large hoard, not the many small requests in
    // flight, is what passes the budget.
    while (m_unfinishedTotal > m_unfinishedBudget) {
        QTcpSocket* largest = nullptr;
        qsizetype most = 0;
        for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
            if ((*it)->held > most) {
                most = (*it)->held;
                largest = it.key();
            }
        }
        // No client holds anything, so there is nobody left to disconnect.
        if (!largest)
            return;
        log(QStringLiteral("error %1: unfinished requests of all clients passed %2 bytes, "
                           "%3 of them this client's; disconnecting")
                .arg(m_clients.value(largest)->name)
                .arg(m_unfinishedBudget)
                .arg(most));
        largest->abort();                // its disconnected signal drops it and its bytes
        if (m_clients.contains(largest)) // no signal from a socket already closing
            drop(largest);
    }
}
// Only an Answer sends something back; messages and unknown commands just leave a line in the log,
// through note(), because a client can cause as many of them as it likes.
void QuostenServer::handle(QTcpSocket* socket, Client& client, const QByteArray& request)
{
    const QuostenReplies::Reply reply = m_replies.reply(codec1251::decode(request));
    switch (reply.kind) {
    case QuostenReplies::Reply::Kind::Answer:
        socket->write(reply.wire);
        // Into the kernel now: QTcpSocket drops its unsent buffer when it reads the client's
        // FIN, and a client may close its side right after its last request.
        socket->flush();
        break;
    case QuostenReplies::Reply::Kind::Message:
        // The text comes from the client, so printable() escapes and shortens it before it is
        // logged.
        note(client, QStringLiteral("message from %1: %2").arg(client.name, printable(reply.text)));
        break;
    case QuostenReplies::Reply::Kind::Unknown:
        note(client,
             QStringLiteral("unknown command from %1: %2").arg(client.name, printable(reply.text)));
        break;
    }
}

// Logs at most kNotesPerSecond lines per client in a window of one second and counts the rest. The
// window opens with the first line after the last one ran out, not on the clock's second. Lines
// let through still face the overall limit in log().
void QuostenServer::note(Client& client, const QString& line)
{
    if (client.noteWindow.hasExpired()) {
        flushSuppressed(client);
        client.noteWindow.setRemainingTime(1000);
        client.notesInWindow = 0;
    }
    if (client.notesInWindow < kNotesPerSecond) {
        ++client.notesInWindow;
        log(line);
    } else {
        ++client.notesSuppressed;
    }
}

// Called when a new window opens and when the client is dropped, so a count is reported even if
// the client sends nothing more.
void QuostenServer::flushSuppressed(Client& client)
{
    if (client.notesSuppressed == 0)
        return;
    log(QStringLiteral("suppressed %1 more lines from %2")
            .arg(client.notesSuppressed)
            .arg(client.name));
    client.notesSuppressed = 0;
}

// Takes a client out of the map and the counters. A second call for the same socket finds nothing
// and returns, so callers need not know whether the disconnected signal came first.
void QuostenServer::drop(QTcpSocket* socket)
{
    const auto found = m_clients.constFind(socket);
    if (found == m_clients.cend())
        return;
    // A copy: erasing the entry must not end the client while it is still used here.
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
    const std::shared_ptr<Client> client = *found;
    m_clients.erase(found);
    // An address without clients is removed, so the table does not grow with every address ever
    // seen.
    if (const auto it = m_perAddress.find(client->address); it != m_perAddress.end() && --*it <= 0)
        m_perAddress.erase(it);
    // Its share leaves the total here; held becomes 0 so that a later account() or drop() cannot
    // subtract it twice.
    m_unfinishedTotal -= client->held;
    client->held = 0;
    client->requestTimer.stop();
    client->backlogTimer.stop();
    flushSuppressed(*client);
    if (m_acceptRetry.isActive()) {
        // Accepting waits for a free descriptor: this client's is free once the turn is over.
        m_acceptRetry.stop();
        QMetaObject::invokeMethod(this, &QuostenServer::acceptWaiting, Qt::QueuedConnection);
    }
    log(QStringLiteral("disconnected %1 (%2 connected)").arg(client->name).arg(m_clients.size()));
    socket->disconnect(this);
    // Not deleted at once: drop() often runs inside one of the socket's own signals, or below a
    // serve() that still uses it.
    socket->deleteLater();
}

// Logs the reason at most once a second, however often accepting fails. Watching must stop,
// because waiting connections keep the listening socket readable and the notifier would fire on
// every turn.
void QuostenServer::pauseAccepting(const QString& why)
{
    if (m_acceptNoteWindow.hasExpired()) {
        log(QStringLiteral("cannot accept connections: %1; pausing").arg(why));
        m_acceptNoteWindow.setRemainingTime(1000);
    }
    m_listener.setWatching(false);
    m_acceptRetry.start();
}

// Passes kLinesPerSecond lines per window to the sink and counts those beyond. The count of the
// previous window is written before the first line of the new one.
void QuostenServer::log(const QString& line)
{
    if (m_logWindow.hasExpired()) {
        flushLog();
        m_logWindow.setRemainingTime(1000);
        m_linesInWindow = 0;
    }
    if (m_linesInWindow < kLinesPerSecond) {
        ++m_linesInWindow;
        m_log(line);
        return;
    }
    ++m_linesSuppressed;
    // Fires when the current window ends: with 400 ms left it waits 400 ms, and at least 1 ms. If
    // a new line gets there first, flushLog() finds the count at 0 and writes nothing.
    if (!m_logFlush.isActive())
        m_logFlush.start(int(std::max<qint64>(1, m_logWindow.remainingTime())));
}

// Writes to the sink directly, not through log(), so the summary is neither counted nor suppressed
// itself.
void QuostenServer::flushLog()
{
    if (m_linesSuppressed == 0)
        return;
    const int count = m_linesSuppressed;
    m_linesSuppressed = 0;
    m_log(QStringLiteral("suppressed %1 more lines in all").arg(count));
}

// IPv4, also when mapped into IPv6, is written plainly; IPv6 gets brackets, so that its own colons
// are not taken for the one before the port.
QString formatEndpoint(const QHostAddress& address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QStringLiteral("%1:%2").arg(QHostAddress(v4).toString()).arg(port);
    return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
}

// The reverse of formatEndpoint(), and stricter: the port is required, IPv6 must be in brackets
// and IPv4 must not be. Names are not resolved, except that localhost means the IPv4 loopback
// address.
std::optional<Endpoint> parseEndpoint(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\[([^\\]]+)\\]|([^:\\[\\]]+)):(\\d{1,5})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const uint port = m.captured(4).toUInt();
    // Five digits can exceed a port: 70000 matches the pattern and is refused here.
    if (port > 65535)
        return std::nullopt;
    Endpoint endpoint;
    endpoint.port = quint16(port);
    const QString v6 = m.captured(2);
    const QString host = m.captured(3);
    if (!v6.isEmpty()) {
        if (!endpoint.address.setAddress(v6) ||
            endpoint.address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else if (host == u"localhost") {
        endpoint.address = QHostAddress(QHostAddress::LocalHost);
    } else if (!endpoint.address.setAddress(host) ||
               endpoint.address.protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    return endpoint;
}

// Makes a text fit for one log line: control characters become hexadecimal escapes, a line feed
// \x0a for instance, so a client cannot begin a line of its own in the log.
QString printable(const QString& text, qsizetype limit)
{
    QString out;
    const qsizetype shown = std::min(text.size(), limit);
    out.reserve(shown + 16);
    for (qsizetype i = 0; i < shown; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += text[i];
    }
    // The note gives the full length, since only the first limit characters are shown.
    if (text.size() > limit)
        out += QStringLiteral("... (%1 characters in all)").arg(text.size());
    return out;
}
