/*
 * Turns icon records into tray icons, and tray activations back into window callbacks. A request
 * is decoded by fromBytes, looked up by window and icon number, and merged into the stored state
 * by apply, which touches only the fields whose flag is set. In the other direction activate
 * splits one activation into mouse messages and emits a callback for each. It looks the icon up
 * afresh every time, because a handler may send further requests in between.
 */
#include "NotifyShell.h"

#include "Codec1251.h"
#include "Handles.h"

#include <QtEndian>

namespace notify {

namespace {

// Six 32-bit fields come before the tip: 6 * 4 = 24, and 24 + 64 gives the 88 of RecordSize.
constexpr int TipOffset = 24;

// Writes without a bounds check, so the array must already hold at least offset + 4 bytes.
void putU32(QByteArray& out, int offset, quint32 value)
{
    qToLittleEndian(value, out.data() + offset);
}

quint32 getU32(const QByteArray& in, int offset)
{
    return qFromLittleEndian<quint32>(in.constData() + offset);
}

} // namespace

QByteArray IconRecord::toBytes() const
{
    QByteArray out(RecordSize, '\0');
    putU32(out, 0, cbSize);
    putU32(out, 4, hWnd);
    putU32(out, 8, uID);
    putU32(out, 12, uFlags);
    putU32(out, 16, uCallbackMessage);
    putU32(out, 20, hIcon);
    // Cutting to 64 bytes and then padding with NULs keeps the replacement as long as the range it
    // replaces, so the record stays at 88 bytes. A tip of 64 bytes or more leaves no room for a
    // NUL.
    out.replace(TipOffset, TipBytes, szTip.left(TipBytes).leftJustified(TipBytes, '\0'));
    return out;
}

std::optional<IconRecord> IconRecord::fromBytes(const QByteArray& bytes)
{
    // The length is tested first: it keeps the read of cbSize, and the reads below, inside the
    // array.
    if (bytes.size() != qsizetype(RecordSize) || getU32(bytes, 0) != RecordSize)
        return std::nullopt;
    IconRecord r;
    r.hWnd = getU32(bytes, 4);
    r.uID = getU32(bytes, 8);
    r.uFlags = getU32(bytes, 12);
    r.uCallbackMessage = getU32(bytes, 16);
    r.hIcon = getU32(bytes, 20);
    r.szTip = bytes.mid(TipOffset, TipBytes);
    return r;
}

QString IconRecord::tipText() const
{
    // A tip that fills all 64 bytes has no NUL; indexOf then gives -1 and the whole field is
    // decoded.
    const qsizetype nul = szTip.indexOf('\0');
    return codec1251::decode(QByteArrayView(szTip).first(nul < 0 ? szTip.size() : nul));
}

} // namespace notify

// The tray is looked for once, here; the answer decides for the shell's whole life whether an
// added icon gets a QSystemTrayIcon.
SystemTrayShell::SystemTrayShell(QObject* parent)
    : NotifyShell(parent)
    , m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
}

SystemTrayShell::~SystemTrayShell() = default;

bool SystemTrayShell::Shell_NotifyIcon(int message, const QByteArray& bytes)
{
    const auto record = notify::IconRecord::fromBytes(bytes);
    if (!record)
        return false;
    // Window 0x100 with icon 1 gives 0x10000000001, so equal uIDs of different windows stay apart.
    const quint64 k = key(record->hWnd, record->uID);
    auto found = m_icons.find(k);
    switch (message) {
    case notify::Add: {
        if (found != m_icons.end())
            return false;
        Icon& icon = m_icons[k];
        if (m_trayAvailable) {
            icon.tray = std::make_unique<QSystemTrayIcon>();
            // Copied for the lambda, since the record is gone by the time the icon is activated.
            const quint32 hWnd = record->hWnd;
            const quint32 uID = record->uID;
            connect(icon.tray.get(), &QSystemTrayIcon::activated, this,
                    [this, hWnd, uID](QSystemTrayIcon::ActivationReason reason) {
                        activate(hWnd, uID, reason);
                    });
        }
        apply(icon, *record);
        return true;
    }
    case notify::Modify:
        if (found == m_icons.end())
            return false;
        apply(found->second, *record);
        return true;
    case notify::Delete:
        if (found == m_icons.end())
            return false;
        // The request may come from a handler of this very icon's activation, so the tray
        // icon goes once that signal has returned.
        if (QSystemTrayIcon* tray = found->second.tray.release()) {
            tray->hide();
            tray->deleteLater();
        }
        // The tray icon was released from its unique_ptr above, so erasing the entry does not
        // destroy it here.
        m_icons.erase(found);
        return true;
    default:
        return false;
    }
}

void SystemTrayShell::apply(Icon& icon, const notify::IconRecord& record)
{
    // Flags only accumulate: an icon added with 3 and modified with 4 ends with 7.
    icon.state.uFlags |= record.uFlags;
    if (record.uFlags & notify::FlagMessage)
        icon.state.uCallbackMessage = record.uCallbackMessage;
    if (record.uFlags & notify::FlagIcon)
        icon.state.hIcon = record.hIcon;
    if (record.uFlags & notify::FlagTip)
        icon.state.tip = record.tipText();
    if (!icon.tray)
        return;
    if (record.uFlags & notify::FlagIcon)
        icon.tray->setIcon(iconFromHandle(record.hIcon));
    if (record.uFlags & notify::FlagTip)
        icon.tray->setToolTip(icon.state.tip);
    // A tray icon without a picture is not shown at all; it appears once it has one.
    if (!icon.tray->isVisible() && !icon.tray->icon().isNull())
        icon.tray->show();
}

std::optional<SystemTrayShell::IconState> SystemTrayShell::iconState(quint32 hWnd,
                                                                     quint32 uID) const
{
    const auto found = m_icons.find(key(hWnd, uID));
    if (found == m_icons.end())
        return std::nullopt;
    return found->second.state;
}

QList<quint32> SystemTrayShell::mouseMessages(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return {notify::LButtonDown, notify::LButtonUp};
    case QSystemTrayIcon::Context:
        return {notify::RButtonDown, notify::RButtonUp};
    case QSystemTrayIcon::DoubleClick:
        return {notify::LButtonDblClk};
    case QSystemTrayIcon::MiddleClick:
        return {notify::MButtonDown, notify::MButtonUp};
    case QSystemTrayIcon::Unknown:
        break;
    }
    // Unknown gives an empty list, so activate reports nothing for it.
    return {};
}

void SystemTrayShell::activate(quint32 hWnd, quint32 uID, QSystemTrayIcon::ActivationReason reason)
{
    for (const quint32 mouseMessage : mouseMessages(reason)) {
        // A handler of the previous message may have removed the icon.
        const auto found = m_icons.find(key(hWnd, uID));
        if (found == m_icons.end() || !(found->second.state.uFlags & notify::FlagMessage))
            return;
        Q_EMIT callback(hWnd, found->second.state.uCallbackMessage, mouseMessage);
    }
}
