#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

// Reads the administrator's lines from a file descriptor (standard input) without blocking the
// event loop: it reads only when the descriptor is readable. Lines are UTF-8; a trailing CR is
// dropped. At end of input the last unfinished line still counts, then closed() is emitted once.
class AdminConsole : public QObject {
    Q_OBJECT
public:
    explicit AdminConsole(int fd, QObject* parent = nullptr);
    ~AdminConsole() override;

    bool isOpen() const { return m_notifier != nullptr; }
    // Bytes searched for line ends so far: each byte read once, however long its line.
    qsizetype scannedBytes() const { return m_scanned; }

Q_SIGNALS:
    void lineRead(const QString& line);
    void closed();

private:
    void readSome();
    void finish();

    int m_fd;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;     // the unfinished line
    qsizetype m_scanFrom = 0; // m_pending holds no line end before this
    qsizetype m_scanned = 0;
};
