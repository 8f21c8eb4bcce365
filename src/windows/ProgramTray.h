#pragma once

#include "TrayIcon.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

class ConnectionWindow;
class Prompter;
class QAction;
class ServerLink;

// The program's place in the notification area: the icon with its tip, its menu of commands
// (about, the connection window, connect, disconnect, a message to the administrator, exit) and
// what a press or a double-click on the icon does to the connection window. The menu lives for
// the whole run; the icon from show() until the program ends.
class ProgramTray : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive the tray.
    ProgramTray(ConnectionWindow& window, ServerLink& link, Prompter& prompter,
                QObject* parent = nullptr);
    ~ProgramTray() override;

    // Puts the icon into the notification area, its connect and disconnect entries both on;
    // a second call replaces the icon rather than leaving a stray one.
    void show();
    // Takes the icon away (once control is back in the event loop).
    void remove();
    // The icon while it is in the notification area; nullptr before and once removed.
    TrayIcon* icon() const { return m_icon; }
    QMenu* menu() { return &m_menu; }

private:
    void setConnectionItems(bool connected);
    void showAbout();
    void sendMessageToAdmin();
    void onPressed(Qt::MouseButton button);
    void onDoubleClicked();

    ConnectionWindow& m_window;
    ServerLink& m_link;
    Prompter& m_prompter;
    QMenu m_menu;
    QAction* m_settings = nullptr;
    QAction* m_connect = nullptr;
    QAction* m_disconnect = nullptr;
    QPointer<TrayIcon> m_icon;
};
