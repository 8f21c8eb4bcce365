#include "TrayIcon.h"

#include "TrayX11Events.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFont>
#include <QTimer>

TrayIcon::TrayIcon(QMenu& menu, QObject* parent)
    : QSystemTrayIcon(parent)
    , m_menu(menu)
    , m_trayAvailable(trayAvailable())
{
    setObjectName(QStringLiteral("fTray"));
    m_menu.setObjectName(QStringLiteral("m_cM"));
    // Hosts that draw the menu themselves (StatusNotifierItem hosts) get it over D-Bus.
    setContextMenu(&m_menu);
    // Queued: the activation is handled once Qt's own mouse handling of the icon has returned.
    connect(this, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated, Qt::QueuedConnection);

    if (TrayX11Events::applies()) {
        m_x11Events = std::make_unique<TrayX11Events>(
            [this](Qt::MouseButton button) {
                QMetaObject::invokeMethod(
                    this, [this, button] { Q_EMIT pressed(button); }, Qt::QueuedConnection);
            },
            [this] {
                QMetaObject::invokeMethod(
                    this, [this] { Q_EMIT doubleClicked(); }, Qt::QueuedConnection);
            },
            [this] { QMetaObject::invokeMethod(&m_menu, &QMenu::close, Qt::QueuedConnection); },
            // Checked once Qt has handled the event itself and knows the tray's new state.
            [this] {
                QMetaObject::invokeMethod(this, &TrayIcon::checkTrayAvailability,
                                          Qt::QueuedConnection);
            });
        QCoreApplication::instance()->installNativeEventFilter(m_x11Events.get());
    }
}

TrayIcon::~TrayIcon()
{
    if (m_x11Events)
        QCoreApplication::instance()->removeNativeEventFilter(m_x11Events.get());
}

bool TrayIcon::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setDefaultAction(QAction* action)
{
    if (QAction* previous = m_menu.defaultAction()) {
        QFont font = previous->font();
        font.setBold(false);
        previous->setFont(font);
    }
    m_menu.setDefaultAction(action);
    // Bold as desktop menus show their default entry, whatever the style draws for it.
    if (action) {
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
    }
}

void TrayIcon::showMenu()
{
    m_menu.popup(QCursor::pos());
}

void TrayIcon::remove()
{
    // Hiding destroys the icon's native window, so it waits for the event loop.
    QTimer::singleShot(0, this, &QSystemTrayIcon::hide);
}

void TrayIcon::checkTrayAvailability()
{
    const bool available = trayAvailable();
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    Q_EMIT trayAvailabilityChanged(available);
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        Q_EMIT pressed(Qt::LeftButton);
        break;
    case QSystemTrayIcon::Context:
        Q_EMIT pressed(Qt::RightButton);
        break;
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT doubleClicked();
        break;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}
