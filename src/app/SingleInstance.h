#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

// One running program per user. The running program holds a lock file in the user's runtime
// folder and listens on a local socket there; a later start finds the lock held, asks the
// running program to come forward and ends. A lock left by a run that crashed names a process
// that is gone, so the next start takes it over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The lock file and the socket live in `folder`, which belongs to one user.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder.
    static QString userFolder();

    // Makes this process the running program: true once it holds the lock and listens. False
    // when another live process holds the lock. Where no lock can be made at all (a folder
    // that cannot be written), the program runs unguarded rather than not at all.
    bool claim();

    // From a later start: asks the running program to come forward, trying for up to
    // timeoutMs while it may still be starting. True once the running program has the request.
    bool activateRunning(int timeoutMs = 5000);

Q_SIGNALS:
    // A later start asked this program to come forward.
    void activationRequested();

private:
    void onNewConnection();

    QLockFile m_lock;
    QString m_serverName;
    QLocalServer m_server;
};
