#include "SingleInstance.h"

#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kActivate("activate\n");
const QByteArray kDone("ok\n");

QString lockIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("tavrel.lock"));
}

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

// Whether only this user may enter the folder: then nobody else reaches a socket in it,
// whatever the socket's own permissions.
bool enteredByOwnerAlone([[maybe_unused]] const QString& folder)
{
#ifdef Q_OS_UNIX
    struct stat info = {};
    return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
#else
    return false;
#endif
}

// Where privateFolder() is, whether it is there or not.
QString privateFolderName()
{
#ifdef Q_OS_UNIX
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrel-%1").arg(qulonglong(::getuid())));
#else
    return QDir(QDir::tempPath()).filePath(QStringLiteral("tavrel"));
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::privateFolder()
{
#ifdef Q_OS_UNIX
    const uid_t user = ::getuid();
    QString folder = privateFolderName();
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return {};
    // The temporary folder is everyone's: a name made there first by someone else is not ours.
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return {};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(path.constData(), S_IRWXU) != 0)
        return {};
    return folder;
#else
    // The temporary folder is the user's own here.
    QString folder = privateFolderName();
    return QDir().mkpath(folder) ? folder : QString();
#endif
}

bool SingleInstance::claim()
{
    if (const Claim first = claimIn(m_folder); first != Claim::FolderUnusable)
        return first == Claim::Claimed;
    const QString fallback = privateFolder();
    if (!fallback.isEmpty() && fallback != m_folder) {
        qWarning("tavrel: the runtime folder \"%s\" cannot hold the instance lock; using \"%s\"",
                 qUtf8Printable(m_folder), qUtf8Printable(fallback));
        if (const Claim second = claimIn(fallback); second != Claim::FolderUnusable)
            return second == Claim::Claimed;
    }
    qWarning("tavrel: no folder holds the instance lock; a second start will run too");
    return true;
}

SingleInstance::Claim SingleInstance::claimIn(const QString& folder)
{
    // An empty name would put the lock wherever the program happens to be started.
    if (folder.isEmpty())
        return Claim::FolderUnusable;
    m_lock = std::make_unique<InstanceLock>(lockIn(folder));
    m_serverName = serverNameIn(folder);
    switch (m_lock->tryLock()) {
    case InstanceLock::Result::Locked:
        break;
    case InstanceLock::Result::HeldByAnother:
        return Claim::HeldByAnother;
    case InstanceLock::Result::Unusable:
        return Claim::FolderUnusable;
    }
    // A socket left by a crashed run would keep the server from listening.
    QLocalServer::removeServer(m_serverName);
    // Qt gives the socket its user's permissions alone through a temporary folder of its own
    // (made, bound in, renamed out of, removed), which costs start-up more than the rest of the
    // claim: a folder nobody else may enter needs none of that.
    m_server.setSocketOptions(enteredByOwnerAlone(folder) ? QLocalServer::NoOptions
                                                          : QLocalServer::UserAccessOption);
    if (!m_server.listen(m_serverName)) {
        // Later starts could never reach this one there.
        qWarning("tavrel: cannot listen on \"%s\": %s", qUtf8Printable(m_serverName),
                 qUtf8Printable(m_server.errorString()));
        m_lock->unlock();
        return Claim::FolderUnusable;
    }
    return Claim::Claimed;
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    // The running program listens where its lock is; a start that found the runtime folder's
    // lock held may meet a program that has just moved to the private folder.
    QStringList names = {m_serverName};
    if (const QString fallback = serverNameIn(privateFolderName()); !names.contains(fallback))
        names << fallback;
    const QDeadlineTimer deadline(timeoutMs);
    do {
        for (const QString& name : std::as_const(names)) {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (!socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 1000))))
                continue;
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
