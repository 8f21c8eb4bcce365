#include "ServerSocket.h"

#include "Codec1251.h"
#include "NetLogging.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>

namespace {
constexpr int kDefaultConnectTimeoutMs = 20000;
} // namespace

int ServerSocket::errorNumber(QAbstractSocket::SocketError error, bool wasConnected)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054; // reset by the peer
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return TimedOut;
    case QAbstractSocket::SocketAccessError:
        return 10013; // permission denied
    case QAbstractSocket::SocketResourceError:
        return 10055; // no buffer space
    case QAbstractSocket::DatagramTooLargeError:
        return 10040; // message too long
    case QAbstractSocket::NetworkError:
        return wasConnected ? ConnectionAborted : 10065; // host unreachable
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return AddressNotValid;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045; // operation not supported
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10036; // operation in progress
    case QAbstractSocket::TemporaryError:
        return 10035; // would block
    default:
        // No Windows Sockets counterpart (proxy, TLS, unknown): an open connection is lost all the
        // same.
        return wasConnected ? ConnectionAborted : InvalidArgument;
    }
}

ServerSocket::ServerSocket(QObject* parent)
    : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kDefaultConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_state != State::Connecting)
            return;
        if (m_socket)
            m_socket->abort();
        reportError(TimedOut, QStringLiteral("Истекло время ожидания подключения"));
    });
}

ServerSocket::~ServerSocket()
{
    close();
}

void ServerSocket::setConnectTimeout(int milliseconds)
{
    m_connectTimer.setInterval(milliseconds);
}

int ServerSocket::connectTimeout() const
{
    return m_connectTimer.interval();
}

void ServerSocket::connectToServer(const QString& host, const QString& port)
{
    close();
    m_state = State::Connecting;
    qCDebug(lcNet) << "connecting to" << host << "port" << port;
    bool portOk = false;
    const uint portNumber = port.trimmed().toUInt(&portOk);
    // The outcome always arrives later, as a signal, never from inside this call; a close or
    // another attempt before then cancels it.
    auto failLater = [this](int number, const QString& description) {
        const quint64 attempt = m_attempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt, number, description] {
                if (attempt == m_attempt)
                    reportError(number, description);
            },
            Qt::QueuedConnection);
    };
    if (host.trimmed().isEmpty()) {
        failLater(AddressNotValid, QStringLiteral("Не указан адрес сервера"));
        return;
    }
    if (!portOk || portNumber < 1 || portNumber > 65535) {
        failLater(
            InvalidArgument,
            QStringLiteral("Неверный номер порта: \"%1\" (нужно число от 1 до 65535)").arg(port));
        return;
    }
    m_socket = new QTcpSocket(this);
    QTcpSocket* s = m_socket;
    // What is not read stays in the system's socket buffer, so a reader that stops reading
    // holds the server back through TCP's flow control instead of piling the bytes up here; and
    // a long message costs its decoded text and one such slice, not also megabytes of bytes on
    // their way to it.
    s->setReadBufferSize(kReadBufferSize);
    connect(s, &QTcpSocket::connected, this, [this] {
        m_connectTimer.stop();
        m_state = State::Connected;
        qCDebug(lcNet) << "connected";
        Q_EMIT connected();
    });
    // Queued: QTcpSocket does not signal readyRead again while a readyRead handler runs, and a
    // handler of ours may sit in a modal box during which more data must be announced.
    connect(
        s, &QTcpSocket::readyRead, this, [this] { announceData(); }, Qt::QueuedConnection);
    connect(s, &QTcpSocket::errorOccurred, this, [this] { onQtError(); });
    connect(s, &QTcpSocket::disconnected, this, [this] { onDisconnected(); });
    m_connectTimer.start();
    s->connectToHost(host.trimmed(), quint16(portNumber));
}

void ServerSocket::onQtError()
{
    if (!m_socket)
        return;
    const auto error = m_socket->error();
    // A peer's close also comes as disconnected(): the user hears of it once, as closedByPeer.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    const bool wasConnected = m_state == State::Connected;
    if (wasConnected)
        announceData();
    if (m_socket == nullptr)
        return;
    m_connectTimer.stop();
    reportError(errorNumber(error, wasConnected), m_socket->errorString());
}

void ServerSocket::onDisconnected()
{
    if (m_state != State::Connected)
        return;
    announceData(); // what came before the close is handled before it
    if (m_state != State::Connected)
        return;
    m_state = State::Closing;
    qCDebug(lcNet) << "closed by the server";
    Q_EMIT closedByPeer();
}

void ServerSocket::announceData()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        Q_EMIT readyRead();
}

void ServerSocket::reportError(int number, const QString& description)
{
    m_state = State::Failed;
    qCDebug(lcNet) << "error" << number << description;
    Q_EMIT errorOccurred(number, description);
}

void ServerSocket::close()
{
    ++m_attempt;
    m_connectTimer.stop();
    if (m_socket) {
        QTcpSocket* s = m_socket;
        m_socket = nullptr;
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
    m_state = State::Closed;
}

SocketResult ServerSocket::send(const QString& text)
{
    if (!m_socket || m_state != State::Connected ||
        m_socket->state() != QAbstractSocket::ConnectedState)
        return {NotConnected,
                QStringLiteral("Соединение не в том состоянии, которое позволяет отправку данных")};
    const QByteArray bytes = codec1251::encode(text);
    if (m_socket->write(bytes) != bytes.size())
        return {errorNumber(m_socket->error(), true), m_socket->errorString()};
    // Out now rather than from the event loop's next turn, which may first lay out and paint.
    m_socket->flush();
    return {};
}

QByteArray ServerSocket::readAll()
{
    return m_socket ? m_socket->readAll() : QByteArray();
}

QString ServerSocket::localAddress() const
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}
