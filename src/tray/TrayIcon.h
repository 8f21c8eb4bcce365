#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

class QAction;

// The program's notification-area icon with its popup menu.
//
// Qt reports a click on the icon from inside the icon's own mouse handling (on X11 trays that
// embed icons, from the event handler of the icon's window). The icon therefore hands its
// activations on to pressed() and doubleClicked() only once control is back in the event loop,
// so nothing their handlers do (the menu, boxes, leaving the program) runs inside that handling;
// remove() takes the icon away the same way.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    // The menu is the owner's, filled with its actions and separators; it outlives the icon.
    explicit TrayIcon(QMenu& menu, QObject* parent = nullptr);

    // The popup menu; its default action is drawn bold.
    QMenu* menu() const { return &m_menu; }
    void setDefaultAction(QAction* action);

    // Opens the menu at the mouse cursor and returns at once; a chosen action triggers itself.
    void showMenu();

    // Takes the icon out of the notification area once control is back in the event loop, so
    // it may be called from inside any handler.
    void remove();

Q_SIGNALS:
    // A mouse button was pressed on the icon: the left one for a click, the right one for the
    // context request. The middle button is not reported.
    void pressed(Qt::MouseButton button);
    void doubleClicked();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QMenu& m_menu;
};
