// The connection window's side of the tray icon: building the icon and its menu, and the
// handlers of the menu and of the mouse on the icon.
#include "ConnectionWindow.h"

#include "Handles.h"
#include "Prompter.h"
#include "SendCommand.h"
#include "TrayIcon.h"

namespace {

QString trayToolTip()
{
    return QStringLiteral("Сервер рецептур :: %1.%2.%3")
        .arg(TAVREL_VERSION_MAJOR)
        .arg(TAVREL_VERSION_MINOR)
        .arg(TAVREL_VERSION_PATCH);
}

struct MenuEntry {
    QString caption;
    QString key;
    bool isDefault;
};

// Items 4 and 5 ("on", "off") are switched as the connection comes and goes.
const QList<MenuEntry>& trayMenu()
{
    static const QList<MenuEntry> entries = {
        {QStringLiteral("О программе..."), QStringLiteral("about"), false},
        {QStringLiteral("-"), QString(), false},
        {QStringLiteral("Настройки"), QStringLiteral("feat"), true},
        {QStringLiteral("Включить"), QStringLiteral("on"), false},
        {QStringLiteral("Выключить"), QStringLiteral("off"), false},
        {QStringLiteral("-"), QString(), false},
        {QStringLiteral("Отправить сообщение администратору"), QStringLiteral("send_mess"), false},
        {QStringLiteral("-"), QString(), false},
        {QStringLiteral("Выход"), QStringLiteral("close"), false},
    };
    return entries;
}

constexpr int kItemOn = 4;
constexpr int kItemOff = 5;
constexpr int kRightButton = 2;

} // namespace

void ConnectionWindow::Show_Tray()
{
    // Built once per run; a second call replaces the icon rather than leaving a stray one.
    delete m_fTray;
    m_fTray = new TrayIcon(m_shell, this);
    connect(m_fTray, &TrayIcon::MenuClick, this, &ConnectionWindow::m_fTray_MenuClick);
    connect(m_fTray, &TrayIcon::SysTrayMouseDown, this,
            &ConnectionWindow::m_fTray_SysTrayMouseDown);
    connect(m_fTray, &TrayIcon::SysTrayDoubleClick, this,
            &ConnectionWindow::m_fTray_SysTrayDoubleClick);

    m_fTray->Initialise(::windowHandle(this));
    m_fTray->setIconHandle(iconHandle(windowIcon()));
    m_fTray->setToolTip(trayToolTip());
    for (const MenuEntry& entry : trayMenu())
        m_fTray->AddMenuItem(entry.caption, entry.key, entry.isDefault, 0, 0, -1, false, true);
}

void ConnectionWindow::m_fTray_MenuClick(int lIndex, const QString& sKey)
{
    Q_UNUSED(lIndex);
    if (sKey == u"about") {
        m_prompter.message(QStringLiteral("Сервер рецептур :: Фитнесс-расчет\rКлиентская часть"),
                           QStringLiteral("Кводима для о.п. 5 версия"), BoxIcon::Information,
                           BoxButtons::Ok);
    } else if (sKey == u"feat") {
        show();
    } else if (sKey == u"on") {
        connectAction();
    } else if (sKey == u"off") {
        disconnectAction();
    } else if (sKey == u"send_mess") {
        const auto text = m_prompter.input(QStringLiteral("Введите текст сообщения:"),
                                           QStringLiteral("Отправка сообщения администратору"));
        if (text && !text->isEmpty())
            sendCommand(m_wC, m_prompter, QStringLiteral("$Mess=") + *text);
    } else if (sKey == u"close") {
        requestClose();
    }
}

void ConnectionWindow::m_fTray_SysTrayMouseDown(int eButton)
{
    // Restored and raised, not shown: showing is for the double-click and "feat".
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    raise();
    const bool closed = m_wC.state() == SocketComponent::State::Closed;
    // The menu is shown whatever these steps meet.
    QPointer<TrayIcon> tray = m_fTray;
    if (tray) {
        try {
            tray->EnableMenuItem(kItemOn, closed);
        } catch (const MenuIndexError&) {
        }
        try {
            tray->EnableMenuItem(kItemOff, !closed);
        } catch (const MenuIndexError&) {
        }
    }
    if (eButton == kRightButton && tray)
        tray->ShowMenu();
}

void ConnectionWindow::m_fTray_SysTrayDoubleClick(int eButton)
{
    Q_UNUSED(eButton);
    show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    raise();
    activateWindow();
}
