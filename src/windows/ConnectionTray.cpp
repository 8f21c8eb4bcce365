// The connection window's side of the tray icon: the icon with its tip and menu, the menu's
// commands and the mouse on the icon.
#include "ConnectionWindow.h"

#include "Prompter.h"
#include "SendCommand.h"
#include "TrayIcon.h"

#include <QAction>

namespace {

QString trayToolTip()
{
    return QStringLiteral("Сервер рецептур :: %1.%2.%3")
        .arg(TAVREL_VERSION_MAJOR)
        .arg(TAVREL_VERSION_MINOR)
        .arg(TAVREL_VERSION_PATCH);
}

// An action of the tray menu; its objectName is the key the menu entry had in the old program.
QAction* addTrayAction(QMenu* menu, const QString& caption, const QString& key)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(key);
    return action;
}

} // namespace

void ConnectionWindow::createTrayIcon()
{
    // Built once per run; a second call replaces the icon rather than leaving a stray one.
    delete m_trayIcon;
    m_trayIcon = new TrayIcon(this);
    m_trayIcon->setIcon(windowIcon());
    m_trayIcon->setToolTip(trayToolTip());

    QMenu* menu = m_trayIcon->menu();
    m_trayAbout = addTrayAction(menu, QStringLiteral("О программе..."), QStringLiteral("about"));
    menu->addSeparator();
    m_traySettings = addTrayAction(menu, QStringLiteral("Настройки"), QStringLiteral("feat"));
    m_trayConnect = addTrayAction(menu, QStringLiteral("Включить"), QStringLiteral("on"));
    m_trayDisconnect = addTrayAction(menu, QStringLiteral("Выключить"), QStringLiteral("off"));
    menu->addSeparator();
    m_trayMessage = addTrayAction(menu, QStringLiteral("Отправить сообщение администратору"),
                                  QStringLiteral("send_mess"));
    menu->addSeparator();
    m_trayExit = addTrayAction(menu, QStringLiteral("Выход"), QStringLiteral("close"));
    m_trayIcon->setDefaultAction(m_traySettings);

    connect(m_trayAbout, &QAction::triggered, this, &ConnectionWindow::showAbout);
    connect(m_traySettings, &QAction::triggered, this, [this] { show(); });
    connect(m_trayConnect, &QAction::triggered, this, [this] { connectAction(); });
    connect(m_trayDisconnect, &QAction::triggered, this, [this] { disconnectAction(); });
    connect(m_trayMessage, &QAction::triggered, this, &ConnectionWindow::sendMessageToAdmin);
    connect(m_trayExit, &QAction::triggered, this, [this] { requestClose(); });
    connect(m_trayIcon, &TrayIcon::pressed, this, &ConnectionWindow::onTrayIconPressed);
    connect(m_trayIcon, &TrayIcon::doubleClicked, this, &ConnectionWindow::onTrayIconDoubleClicked);

    m_trayIcon->show();
}

void ConnectionWindow::showAbout()
{
    m_prompter.message(QStringLiteral("Сервер рецептур :: Фитнесс-расчет\rКлиентская часть"),
                       QStringLiteral("Кводима для о.п. 5 версия"), BoxIcon::Information,
                       BoxButtons::Ok);
}

void ConnectionWindow::sendMessageToAdmin()
{
    const auto text = m_prompter.input(QStringLiteral("Введите текст сообщения:"),
                                       QStringLiteral("Отправка сообщения администратору"));
    if (text && !text->isEmpty())
        sendCommand(m_socket, m_prompter, QStringLiteral("$Mess=") + *text);
}

void ConnectionWindow::onTrayIconPressed(Qt::MouseButton button)
{
    // Restored and raised, not shown: showing is for the double-click and "Настройки".
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    raise();
    // The menu matches the socket at every press: a failed attempt leaves the buttons alone but
    // offers "Включить" again.
    setTrayItems(m_socket.state() != SocketComponent::State::Closed);
    if (button == Qt::RightButton && m_trayIcon)
        m_trayIcon->showMenu();
}

void ConnectionWindow::onTrayIconDoubleClicked()
{
    show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    raise();
    activateWindow();
}
