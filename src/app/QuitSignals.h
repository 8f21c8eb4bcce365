#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// The signals with which a desktop ends its session or a service manager stops the program
// (SIGTERM, SIGHUP, SIGINT), turned into quitRequested on the event loop, so the program ends
// the way it ends by itself and writes what it has to. The handler only writes the signal's
// number into a pipe that the event loop watches. Once one has come, the signals do again what
// they did before (by default: end the program), so a second one ends a program whose end
// hangs. One object at a time; nothing on systems without these signals.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

Q_SIGNALS:
    void quitRequested(int signalNumber);

private:
    void onSignalled();
    void restoreDefaults();

    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};
