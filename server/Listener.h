#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A listening TCP socket that accepts only when asked, and only as many connections as asked
// for: whatever waits beyond stays in the kernel's queue, where it costs the process nothing.
// (QTcpServer accepts in batches of its own choosing and, out of descriptors, fails again at
// once each time the queue is readable.)
class Listener : public QObject {
    Q_OBJECT
public:
    explicit Listener(QObject* parent = nullptr);
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listen(const QHostAddress& address, quint16 port, int backlog);
    void close();
    bool isListening() const { return m_fd >= 0; }
    QString errorString() const { return m_error; }
    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }

    // Whether pending() is emitted while connections wait. Off, they wait in the kernel.
    void setWatching(bool on);

    struct Batch {
        QList<int> descriptors; // accepted, non-blocking, close-on-exec; the caller owns them
        int error = 0;          // errno of a failed accept other than "none waiting"
    };
    // Accepts at most `most` of the connections waiting now.
    Batch accept(int most);

Q_SIGNALS:
    void pending();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHostAddress m_address;
    quint16 m_port = 0;
    QString m_error;
};

// The descriptors this process has open now (its /proc/self/fd); -1 where that cannot be read.
int openDescriptorCount();
// The most descriptors this process may hold (RLIMIT_NOFILE), or INT_MAX without a limit.
int descriptorLimit();
