#include "TrayIcon.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QTimer>

TrayIcon::TrayIcon(QMenu& menu, QObject* parent)
    : QSystemTrayIcon(parent)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("fTray"));
    m_menu.setObjectName(QStringLiteral("m_cM"));
    // Queued: the activation is handled once Qt's own mouse handling of the icon has returned.
    connect(this, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated, Qt::QueuedConnection);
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
