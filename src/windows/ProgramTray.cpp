#include "ProgramTray.h"

#include "ConnectionWindow.h"
#include "Prompter.h"
#include "ServerLink.h"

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
QAction* addTrayAction(QMenu& menu, const QString& caption, const QString& key)
{
    QAction* action = menu.addAction(caption);
    action->setObjectName(key);
    return action;
}

} // namespace

ProgramTray::ProgramTray(ConnectionWindow& window, ServerLink& link, Prompter& prompter,
                         QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_link(link)
    , m_prompter(prompter)
{
    QAction* about =
        addTrayAction(m_menu, QStringLiteral("О программе..."), QStringLiteral("about"));
    m_menu.addSeparator();
    m_settings = addTrayAction(m_menu, QStringLiteral("Настройки"), QStringLiteral("feat"));
    m_connect = addTrayAction(m_menu, QStringLiteral("Включить"), QStringLiteral("on"));
    m_disconnect = addTrayAction(m_menu, QStringLiteral("Выключить"), QStringLiteral("off"));
    m_menu.addSeparator();
    QAction* message = addTrayAction(m_menu, QStringLiteral("Отправить сообщение администратору"),
                                     QStringLiteral("send_mess"));
    m_menu.addSeparator();
    QAction* exit = addTrayAction(m_menu, QStringLiteral("Выход"), QStringLiteral("close"));

    connect(about, &QAction::triggered, this, &ProgramTray::showAbout);
    connect(m_settings, &QAction::triggered, this, [this] { m_window.present(); });
    connect(m_connect, &QAction::triggered, this, [this] { m_link.connectToServer(); });
    connect(m_disconnect, &QAction::triggered, this, [this] { m_link.disconnectFromServer(); });
    connect(message, &QAction::triggered, this, &ProgramTray::sendMessageToAdmin);
    connect(exit, &QAction::triggered, this, [this] { m_window.requestClose(); });
    // Hosts that draw the menu themselves (StatusNotifierItem hosts) report no press before
    // they show it: the entries are set from the socket before every showing.
    connect(&m_menu, &QMenu::aboutToShow, this, [this] { setConnectionItems(m_link.isOpen()); });
    connect(&m_link, &ServerLink::connectionChanged, this, [this](bool open) {
        if (m_icon)
            setConnectionItems(open);
    });
}

ProgramTray::~ProgramTray()
{
    delete m_icon;
}

void ProgramTray::show()
{
    delete m_icon;
    // As the menu first appears, before any connection: both entries on.
    m_connect->setEnabled(true);
    m_disconnect->setEnabled(true);
    m_icon = new TrayIcon(m_menu, this);
    m_icon->setIcon(m_window.windowIcon());
    m_icon->setToolTip(trayToolTip());
    m_icon->setDefaultAction(m_settings);
    connect(m_icon, &TrayIcon::pressed, this, &ProgramTray::onPressed);
    connect(m_icon, &TrayIcon::doubleClicked, this, &ProgramTray::onDoubleClicked);
    connect(m_icon, &TrayIcon::trayAvailabilityChanged, &m_window,
            &ConnectionWindow::setTrayAvailable);
    m_icon->show();
}

void ProgramTray::remove()
{
    if (m_icon) {
        m_icon->remove();
        m_icon = nullptr;
    }
}

void ProgramTray::setConnectionItems(bool connected)
{
    m_connect->setEnabled(!connected);
    m_disconnect->setEnabled(connected);
}

void ProgramTray::showAbout()
{
    m_prompter.message(QStringLiteral("Сервер рецептур :: Фитнесс-расчет\nКлиентская часть"),
                       QStringLiteral("Кводима для о.п. 5 версия"), BoxIcon::Information,
                       BoxButtons::Ok);
}

void ProgramTray::sendMessageToAdmin()
{
    const auto text = m_prompter.input(QStringLiteral("Введите текст сообщения:"),
                                       QStringLiteral("Отправка сообщения администратору"));
    if (text && !text->isEmpty())
        m_link.send(QStringLiteral("$Mess=") + *text);
}

void ProgramTray::onPressed(Qt::MouseButton button)
{
    // A click brings the window back: on hosts that report no double click it is the only
    // way in. The right button opens the menu and brings back only a window on the screen.
    if (button == Qt::LeftButton) {
        m_window.present();
    } else if (m_window.isVisible()) {
        m_window.setWindowState(m_window.windowState() &
                                ~(Qt::WindowMinimized | Qt::WindowMaximized));
        m_window.raise();
    }
    // The menu matches the socket at every press: a failed attempt leaves the buttons alone but
    // offers "Включить" again.
    setConnectionItems(m_link.isOpen());
    if (button == Qt::RightButton && m_icon)
        m_icon->showMenu();
}

void ProgramTray::onDoubleClicked()
{
    m_window.present();
}
