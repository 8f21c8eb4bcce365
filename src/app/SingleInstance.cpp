#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray kActivate("activate\n");
const QByteArray kDone("ok\n");

QString serverNameIn(const QString& folder)
{
#ifdef Q_OS_WIN
    // Pipe names are one namespace per machine: the folder's hash keeps users apart.
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("tavrel-") + QString::fromLatin1(hash);
#else
    return QDir(folder).filePath(QStringLiteral("tavrel.socket"));
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_lock(QDir(folder).filePath(QStringLiteral("tavrel.lock")))
    , m_serverName(serverNameIn(folder))
{
    // The lock is held for the whole run: only a gone process makes it stale, never its age.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

bool SingleInstance::claim()
{
    // tryLock takes over a lock whose process is gone.
    if (!m_lock.tryLock(0))
        return m_lock.error() != QLockFile::LockFailedError;
    // A socket left by a crashed run would keep the server from listening.
    QLocalServer::removeServer(m_serverName);
    m_server.listen(m_serverName);
    return true;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kActivate);
            while (socket.bytesAvailable() < kDone.size() &&
                   socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            return socket.readAll() == kDone;
        }
        // The running program may not be listening yet.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == kActivate) {
                socket->write(kDone);
                socket->disconnectFromServer();
                Q_EMIT activationRequested();
            } else {
                socket->abort();
            }
        });
    }
}
