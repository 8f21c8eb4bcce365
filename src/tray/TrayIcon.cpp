#include "TrayIcon.h"

#include "Codec1251.h"
#include "Handles.h"
#include "PopupMenuControl.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace {

constexpr int TipChars = notify::TipBytes;

// The tip as the record keeps it: at most 63 characters, a NUL, spaces to the field's end.
QString tipField(const QString& text)
{
    QString field = text.left(TipChars - 1);
    field += QChar(u'\0');
    return field.leftJustified(TipChars, u' ');
}

} // namespace

TrayIcon::TrayIcon(NotifyShell& shell, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
    , m_tip(tipField(QString()))
{
    connect(&m_shell, &NotifyShell::callback, this, &TrayIcon::onCallback);
}

TrayIcon::~TrayIcon()
{
    Unload();
}

void TrayIcon::Initialise(quint32 hWndOwner)
{
    if (m_shown)
        return;
    if (!m_window) {
        m_window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        m_window->setObjectName(QStringLiteral("fTray"));
    }
    // A window without a picture of its own shows the application's icon, or the style's
    // generic window icon when the application has none.
    QIcon icon = m_window->windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    const quint32 hIcon = iconHandle(icon);

    m_record = notify::IconRecord{};
    m_record.hWnd = windowHandle(m_window.get());
    m_record.uID = hIcon;
    m_record.hIcon = hIcon;
    m_record.uFlags = notify::FlagMessage | notify::FlagIcon | notify::FlagTip;
    m_record.uCallbackMessage = notify::MouseMove;
    // The program's version information carries no file description: the first tip is empty.
    m_tip = tipField(QString());
    m_shown = true;
    send(notify::Add);

    m_cM = new PopupMenuControl(this);
    m_cM->SetOwner(hWndOwner);
}

void TrayIcon::send(int message)
{
    m_record.szTip = codec1251::encode(m_tip);
    // The shell's answer changes nothing here: a failed add leaves later requests without
    // visible effect, as on the desktop.
    m_shell.Shell_NotifyIcon(message, m_record.toBytes());
}

QString TrayIcon::ToolTip() const
{
    return m_tip.left(m_tip.indexOf(QChar(u'\0')));
}

void TrayIcon::setToolTip(const QString& sTip)
{
    if (sTip == ToolTip())
        return;
    m_tip = tipField(sTip);
    m_record.uFlags = notify::FlagTip;
    send(notify::Modify);
}

quint32 TrayIcon::IconHandle() const
{
    return m_record.hIcon;
}

void TrayIcon::setIconHandle(quint32 hIcon)
{
    if (hIcon == m_record.hIcon)
        return;
    m_record.hIcon = hIcon;
    m_record.uFlags = notify::FlagIcon;
    send(notify::Modify);
}

void TrayIcon::setImageList(const QVariant& ils)
{
    if (m_cM)
        m_cM->AttachImages(ils);
}

void TrayIcon::Unload()
{
    if (!m_shown)
        return;
    m_shown = false;
    // The record still names the window and identifier of the add request.
    send(notify::Delete);
    // Deleting the control while its menu is open closes the menu; ShowMenu copes.
    delete m_cM.data();
}

void TrayIcon::onCallback(quint32 hWnd, quint32 uCallbackMessage, quint32 lParam)
{
    if (!m_shown || hWnd != m_record.hWnd || uCallbackMessage != m_record.uCallbackMessage)
        return;
    switch (lParam & 0xFFFF) {
    case notify::MouseMove:
        Q_EMIT SysTrayMouseMove();
        break;
    case notify::LButtonDown:
        Q_EMIT SysTrayMouseDown(1);
        break;
    case notify::LButtonUp:
        Q_EMIT SysTrayMouseUp(1);
        break;
    case notify::LButtonDblClk:
        Q_EMIT SysTrayDoubleClick(1);
        break;
    case notify::RButtonDown:
        Q_EMIT SysTrayMouseDown(2);
        break;
    case notify::RButtonUp:
        Q_EMIT SysTrayMouseUp(2);
        break;
    case notify::RButtonDblClk:
        Q_EMIT SysTrayDoubleClick(2);
        break;
    default:
        break;
    }
}
