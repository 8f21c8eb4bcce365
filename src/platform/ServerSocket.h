#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// The result of send: error number 0 when the bytes went out, else the Windows Sockets error
// number (40006: no connection open) and its description.
struct SocketResult {
    int errorNumber = 0;
    QString description;
    bool ok() const { return errorNumber == 0; }
};

// The TCP client of the server link over QTcpSocket, with the Windows Sockets error numbers the
// boxes show and a connect timeout of its own. Operations return at once; outcomes arrive as
// the signals connected, closedByPeer, readyRead and errorOccurred.
class ServerSocket : public QObject {
    Q_OBJECT
public:
    // Windows Sockets error numbers.
    enum ErrorNumber {
        ConnectionAborted = 10053,
        TimedOut = 10060,
        ConnectionRefused = 10061,
        AddressNotValid = 10049,
        HostNotFound = 11001,
        NotConnected = 40006,
        InvalidArgument = 40014,
    };
    enum class State { Closed, Connecting, Connected, Closing, Failed };
    // The most received bytes held here before they are read: also the most one read hands over.
    static constexpr qint64 kReadBufferSize = 1024 * 1024;

    explicit ServerSocket(QObject* parent = nullptr);
    ~ServerSocket() override;

    // Closes any connection first; host and port are the texts the user typed.
    void connectToServer(const QString& host, const QString& port);
    // Closes at once in whatever state, without a signal.
    void close();
    // Sends the text in Windows-1251.
    SocketResult send(const QString& text);
    // The bytes received and not read yet.
    QByteArray readAll();
    // This machine's IPv4 address as dotted text.
    QString localAddress() const;
    State state() const { return m_state; }

    // An attempt that has not connected after this long ends with error 10060.
    void setConnectTimeout(int milliseconds);
    int connectTimeout() const;

    // The Windows Sockets error number for a Qt socket error.
    static int errorNumber(QAbstractSocket::SocketError error, bool wasConnected);

Q_SIGNALS:
    void connected();
    // The server closed the connection.
    void closedByPeer();
    void readyRead();
    void errorOccurred(int number, const QString& description);

private:
    void reportError(int number, const QString& description);
    void onQtError();
    void onDisconnected();
    void announceData();

    QTcpSocket* m_socket = nullptr;
    QTimer m_connectTimer;
    State m_state = State::Closed;
    // Counts attempts and closes, so a failure queued by an earlier attempt is dropped.
    quint64 m_attempt = 0;
};
