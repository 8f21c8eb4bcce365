#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>
#include <unordered_map>

// The notification-area icon record in its 88-byte form, little-endian, no gaps:
// cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon (32 bits each), then szTip, 64 bytes of
// the tip in Windows-1251.
namespace notify {

constexpr int Add = 0;
constexpr int Modify = 1;
constexpr int Delete = 2;

constexpr quint32 FlagMessage = 1;
constexpr quint32 FlagIcon = 2;
constexpr quint32 FlagTip = 4;

constexpr quint32 RecordSize = 88;
constexpr int TipBytes = 64;
// The callback the icon asks for: the mouse-move message, carrying the mouse message that
// happened over the icon as its second parameter.
constexpr quint32 MouseMove = 0x200;

// Mouse messages the shell reports over an icon.
constexpr quint32 LButtonDown = 0x201;
constexpr quint32 LButtonUp = 0x202;
constexpr quint32 LButtonDblClk = 0x203;
constexpr quint32 RButtonDown = 0x204;
constexpr quint32 RButtonUp = 0x205;
constexpr quint32 RButtonDblClk = 0x206;
constexpr quint32 MButtonDown = 0x207;
constexpr quint32 MButtonUp = 0x208;
constexpr quint32 MButtonDblClk = 0x209;

struct IconRecord {
    quint32 cbSize = RecordSize;
    quint32 hWnd = 0;
    quint32 uID = 0;
    quint32 uFlags = 0;
    quint32 uCallbackMessage = 0;
    quint32 hIcon = 0;
    QByteArray szTip = QByteArray(TipBytes, '\0'); // exactly TipBytes bytes

    QByteArray toBytes() const;
    // Nothing when the bytes are not one record of the size its cbSize claims.
    static std::optional<IconRecord> fromBytes(const QByteArray& bytes);
    // The tip up to its first NUL.
    QString tipText() const;
};

} // namespace notify

// The notification-area shell: takes add, modify and delete requests with an icon record and
// reports mouse activity over an icon as the callback the record asked for, addressed to the
// record's window.
class NotifyShell : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NotifyShell() override = default;

    // message is notify::Add, Modify or Delete; true when the request was carried out.
    virtual bool Shell_NotifyIcon(int message, const QByteArray& record) = 0;

Q_SIGNALS:
    // lParam holds the mouse message in its low 16 bits.
    void callback(quint32 hWnd, quint32 uCallbackMessage, quint32 lParam);
};

// The shell over QSystemTrayIcon: one tray icon per (hWnd, uID). Where the desktop has no tray
// (bare X, offscreen), it keeps the icons' state all the same and reports success, so the
// program runs alike with and without one.
class SystemTrayShell final : public NotifyShell {
    Q_OBJECT
public:
    struct IconState {
        quint32 uFlags = 0; // what the add and later requests have set, or-ed together
        quint32 uCallbackMessage = 0;
        quint32 hIcon = 0;
        QString tip;
    };

    explicit SystemTrayShell(QObject* parent = nullptr);
    ~SystemTrayShell() override;

    bool Shell_NotifyIcon(int message, const QByteArray& record) override;

    std::optional<IconState> iconState(quint32 hWnd, quint32 uID) const;
    int iconCount() const { return int(m_icons.size()); }
    bool trayAvailable() const { return m_trayAvailable; }

    // The mouse messages a tray activation stands for, in the order they are reported.
    static QList<quint32> mouseMessages(QSystemTrayIcon::ActivationReason reason);
    // Reports an activation of the icon (hWnd, uID) as its callbacks; the tray icons' activated
    // signals end up here.
    void activate(quint32 hWnd, quint32 uID, QSystemTrayIcon::ActivationReason reason);

private:
    struct Icon {
        IconState state;
        std::unique_ptr<QSystemTrayIcon> tray;
    };
    static quint64 key(quint32 hWnd, quint32 uID) { return (quint64(hWnd) << 32) | uID; }
    void apply(Icon& icon, const notify::IconRecord& record);

    bool m_trayAvailable;
    std::unordered_map<quint64, Icon> m_icons;
};
