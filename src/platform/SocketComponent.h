#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QTimer>

class QTcpSocket;

// The result of SendData: number 0 when the bytes went out, else the component's error
// number (40006: no connection open) and its description.
struct SocketResult {
    int number = 0;
    QString description;
    bool ok() const { return number == 0; }
};

// A TCP client with the members of the desktop's socket control. Operations return at once;
// outcomes arrive as the signals ConnectEvent, CloseEvent, DataArrival and Error.
class SocketComponent : public QObject {
    Q_OBJECT
public:
    // Error numbers of the desktop's sockets.
    enum ErrorNumber {
        ConnectionAborted = 10053,
        TimedOut = 10060,
        ConnectionRefused = 10061,
        AddressNotValid = 10049,
        HostNotFound = 11001,
        NotConnected = 40006,
        InvalidArgument = 40014,
    };
    // The control's State values; 0 is closed, every other value is some other state.
    enum StateValue {
        Closed = 0,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Failed = 9,
    };

    explicit SocketComponent(QObject* parent = nullptr);
    ~SocketComponent() override;

    void Connect(const QString& host, const QString& port);
    void Close();
    SocketResult SendData(const QString& text);
    QString GetData();
    QString LocalIP() const;
    int State() const;

    // An attempt that has not connected after this long ends with error 10060.
    void setConnectTimeout(int milliseconds);
    int connectTimeout() const;

    // The desktop's socket error number for a Qt socket error.
    static int errorNumber(QAbstractSocket::SocketError error, bool wasConnected);

Q_SIGNALS:
    void ConnectEvent();
    void CloseEvent();
    void DataArrival(qint64 bytesTotal);
    void Error(int number, const QString& description);

private:
    void reportError(int number, const QString& description);
    void onQtError();
    void onDisconnected();
    void announceData();

    QTcpSocket* m_socket = nullptr;
    QTimer m_connectTimer;
    int m_state = Closed;
    // Counts Connect and Close calls, so a failure queued by an earlier attempt is dropped.
    quint64 m_attempt = 0;
};
