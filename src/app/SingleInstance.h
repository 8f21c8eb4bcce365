#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

class InstanceLock;

// One running program per user. The running program holds a lock file in the user's runtime
// folder and listens on a local socket there; a later start finds the lock held, asks the
// running program to come forward and ends. A lock left by a run that crashed names a process
// that is gone, so the next start takes it over. Where the runtime folder cannot hold the lock
// or the socket (read-only, missing, not a folder), both go to privateFolder(), so the guard
// holds there too.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock file and the socket live in `folder`, which belongs to one user.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder.
    static QString userFolder();
    // A folder of the user's own in the temporary folder, named by the user id, made with mode
    // 0700 if missing; empty when one of that name is there but not the user's alone.
    static QString privateFolder();

    // Makes this process the running program: true once it holds the lock and listens. False
    // when another live process holds the lock. Where no lock can be made in either folder,
    // the program runs unguarded rather than not at all.
    bool claim();

    // From a later start: asks the running program to come forward, trying for up to
    // timeoutMs while it may still be starting. True once the running program has the request.
    bool activateRunning(int timeoutMs = 5000);

Q_SIGNALS:
    // A later start asked this program to come forward.
    void activationRequested();

private:
    enum class Claim { Claimed, HeldByAnother, FolderUnusable };
    Claim claimIn(const QString& folder);
    void onNewConnection();

    QString m_folder;
    std::unique_ptr<InstanceLock> m_lock;
    QString m_serverName;
    QLocalServer m_server;
};
