#pragma once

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
// Every change goes to the store at once; the file follows within syncDelay. While changes keep
// coming (a window edge dragged, a box typed into) the file is written at most once per
// syncDelay, and once more when this object goes, so a crash loses at most the last syncDelay.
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

Q_SIGNALS:
    // The file has just been written.
    void synced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString value(QStringView path, const QString& defaultValue) const;
    void setValue(QStringView path, const QString& value);

    QSettings& m_store;
    QTimer m_syncTimer;
};
