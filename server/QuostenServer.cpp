#include "QuostenServer.h"

#include "Codec1251.h"

#include <QRegularExpression>
#include <QTcpSocket>

QuostenServer::QuostenServer(const QuostenData& data, LogSink log, QObject* parent)
    : QObject(parent)
    , m_replies(data)
    , m_log(std::move(log))
{
    // Many clients may connect at the same moment; the kernel's queue holds them meanwhile.
    m_listener.setListenBacklogSize(256);
    connect(&m_listener, &QTcpServer::newConnection, this, &QuostenServer::accept);
    connect(&m_listener, &QTcpServer::acceptError, this, &QuostenServer::acceptFailed);
    // The count of suppressed lines shows up even when no further line comes.
    m_logFlush.setInterval(1000);
    m_logFlush.setSingleShot(true);
    connect(&m_logFlush, &QTimer::timeout, this, &QuostenServer::flushLog);
}

QuostenServer::~QuostenServer()
{
    // The sockets die with the listener, after this object's members: they must not call back.
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it)
        it.key()->disconnect(this);
}

bool QuostenServer::listen(const QHostAddress& address, quint16 port)
{
    return m_listener.listen(address, port);
}

QString QuostenServer::listenAddress() const
{
    return formatEndpoint(m_listener.serverAddress(), m_listener.serverPort());
}

int QuostenServer::broadcast(const QString& text)
{
    const QByteArray wire = QuostenReplies::adminMessage(text);
    int sent = 0;
    for (auto it = m_clients.cbegin(); it != m_clients.cend(); ++it) {
        if (it.key()->state() == QAbstractSocket::ConnectedState) {
            it.key()->write(wire);
            ++sent;
        }
    }
    return sent;
}

void QuostenServer::close()
{
    m_listener.close();
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* socket : sockets)
        socket->abort(); // its disconnected signal drops it
}

void QuostenServer::accept()
{
    while (QTcpSocket* socket = m_listener.nextPendingConnection()) {
        if (m_clients.size() >= m_maxClients) {
            log(QStringLiteral("refused %1: %2 clients connected, the most --max-clients allows")
                    .arg(formatEndpoint(socket->peerAddress(), socket->peerPort()))
                    .arg(m_clients.size()));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadChunk);
        auto client = std::make_shared<Client>();
        client->name = formatEndpoint(socket->peerAddress(), socket->peerPort());
        m_clients.insert(socket, client);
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
        if (socket->state() != QAbstractSocket::ConnectedState)
            drop(socket); // gone before it was taken
    }
    if (m_clients.size() >= m_descriptorCap && !m_pausedAtCap) {
        m_pausedAtCap = true;
        pauseAccepting(QStringLiteral("%1 clients use the descriptors the system allows")
                           .arg(m_clients.size()));
    }
}

void QuostenServer::serve(QTcpSocket* socket)
{
    const auto found = m_clients.constFind(socket);
    if (found == m_clients.cend())
        return;
    // Kept alive here even if the socket goes while one of its requests is handled.
    const std::shared_ptr<Client> client = *found;
    bool readThisTurn = false;
    while (socket->state() == QAbstractSocket::ConnectedState) {
        if (socket->bytesToWrite() > kBacklogLimit)
            return; // resumed by bytesWritten once the client has taken some
        if (std::optional<QByteArray> request = client->buffer.take()) {
            handle(socket, *client, *request);
            continue;
        }
        if (client->buffer.unfinishedSize() > kRequestLimit) {
            log(QStringLiteral("error %1: request passed %2 bytes without its terminator; "
                               "disconnecting")
                    .arg(client->name)
                    .arg(kRequestLimit));
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() == 0)
            return;
        if (readThisTurn) {
            // Let the other clients have their turn first.
            QMetaObject::invokeMethod(
                this, [this, socket] { serve(socket); }, Qt::QueuedConnection);
            return;
        }
        client->buffer.append(socket->read(kReadChunk));
        readThisTurn = true;
    }
}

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
        note(client, QStringLiteral("message from %1: %2").arg(client.name, printable(reply.text)));
        break;
    case QuostenReplies::Reply::Kind::Unknown:
        note(client,
             QStringLiteral("unknown command from %1: %2").arg(client.name, printable(reply.text)));
        break;
    }
}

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

void QuostenServer::flushSuppressed(Client& client)
{
    if (client.notesSuppressed == 0)
        return;
    log(QStringLiteral("suppressed %1 more lines from %2")
            .arg(client.notesSuppressed)
            .arg(client.name));
    client.notesSuppressed = 0;
}

void QuostenServer::drop(QTcpSocket* socket)
{
    const auto found = m_clients.constFind(socket);
    if (found == m_clients.cend())
        return;
    const std::shared_ptr<Client> client = *found;
    m_clients.erase(found);
    flushSuppressed(*client);
    if (m_pausedAtCap && m_clients.size() < m_descriptorCap) {
        m_pausedAtCap = false;
        m_listener.resumeAccepting();
    }
    log(QStringLiteral("disconnected %1 (%2 connected)").arg(client->name).arg(m_clients.size()));
    socket->disconnect(this);
    socket->deleteLater();
}

void QuostenServer::acceptFailed(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::TemporaryError)
        return;
    // Qt has paused accepting; resume a moment later, when the cause may have passed.
    pauseAccepting(m_listener.errorString());
    QTimer::singleShot(kAcceptPauseMs, this, [this] {
        if (!m_pausedAtCap)
            m_listener.resumeAccepting();
    });
}

void QuostenServer::pauseAccepting(const QString& why)
{
    if (m_acceptNoteWindow.hasExpired()) {
        log(QStringLiteral("cannot accept connections: %1; pausing").arg(why));
        m_acceptNoteWindow.setRemainingTime(1000);
    }
    m_listener.pauseAccepting();
}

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
    if (!m_logFlush.isActive())
        m_logFlush.start(int(std::max<qint64>(1, m_logWindow.remainingTime())));
}

void QuostenServer::flushLog()
{
    if (m_linesSuppressed == 0)
        return;
    const int count = m_linesSuppressed;
    m_linesSuppressed = 0;
    m_log(QStringLiteral("suppressed %1 more lines in all").arg(count));
}

QString formatEndpoint(const QHostAddress& address, quint16 port)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return QStringLiteral("%1:%2").arg(QHostAddress(v4).toString()).arg(port);
    return QStringLiteral("[%1]:%2").arg(address.toString()).arg(port);
}

std::optional<Endpoint> parseEndpoint(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\[([^\\]]+)\\]|([^:\\[\\]]+)):(\\d{1,5})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const uint port = m.captured(4).toUInt();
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
    if (text.size() > limit)
        out += QStringLiteral("... (%1 characters in all)").arg(text.size());
    return out;
}
