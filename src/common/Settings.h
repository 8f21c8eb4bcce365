#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

class QSettings;

// The client's four preferences over a QSettings store, each with its default and its check.
// Values are stored as text under the sections and keys earlier versions used, so an existing
// settings file reads and writes unchanged.
//
// Every change is kept here at once and written to the store within syncDelay: while changes
// keep coming (a window edge dragged, a box typed into) the file is written at most once per
// syncDelay, and once more by sync() or when this object goes. The program calls sync() when it
// is asked to end (a signal, the session's end, the event loop's end), so only a crash loses
// the last syncDelay. A store that cannot be written is reported once by storeFailed; the
// values stay here and the program goes on with them.
class Settings : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSyncDelay{500};

    // Over a given store: the user's own in the program, a temporary file in tests.
    explicit Settings(QSettings& store, std::chrono::milliseconds syncDelay = kSyncDelay,
                      QObject* parent = nullptr);
    ~Settings() override;

    // The user's own store: the registry under HKEY_CURRENT_USER\Software\Кводима on Windows,
    // Кводима.conf in the user's configuration folder elsewhere.
    static std::unique_ptr<QSettings> openUserStore();

    // As stored, unchecked; the server's host name when nothing is stored.
    QString serverAddress() const;
    void setServerAddress(const QString& address);

    // The stored text when it reads as a number, else "400".
    QString serverPort() const;
    // Stored unchecked, the empty text included: only reading falls back.
    void setServerPort(const QString& port);

    // The calculation window's font size in points: the stored number, else 24.
    double fontSize() const;
    // Stored only when the text reads as a number; returns whether it was.
    bool setFontSize(const QString& text);

    // The calculation window's last state: maximised, minimised or neither.
    Qt::WindowState calculationWindowState() const;
    void setCalculationWindowState(Qt::WindowStates state);

    // Writes what changed to the file now.
    void sync();

    // Where the values are stored: a file's path, or the registry key on Windows.
    QString location() const;

Q_SIGNALS:
    // The file has just been written, or its write failed.
    void synced();
    // The store could not be written: emitted once, for the first failure.
    void storeFailed(const QString& location, const QString& reason);

private:
    QString value(QStringView path, const QString& defaultValue) const;
    void setValue(QStringView path, const QString& value);
    void checkStatus();

    QSettings& m_store;
    QTimer m_syncTimer;
    // Values set since the last sync, by path; after it the store holds them, in memory even
    // where its file cannot be written.
    QHash<QString, QString> m_unwritten;
    bool m_failureReported = false;
};
