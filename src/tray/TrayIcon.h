#pragma once

#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class TrayX11Events;

// The program's notification-area icon with its popup menu.
//
// The menu is the icon's context menu, so every host shows it: a tray that embeds icons
// (XEmbed) at the cursor, a StatusNotifierItem host through the menu exported over D-Bus. Its
// aboutToShow() comes before every showing on both, so the host refreshes entries there.
//
// Qt reports a click on the icon from inside the icon's own mouse handling (on X11 trays that
// embed icons, from the event handler of the icon's window). The icon therefore hands its
// activations on to pressed() and doubleClicked() only once control is back in the event loop,
// so nothing their handlers do (the menu, boxes, leaving the program) runs inside that handling;
// remove() takes the icon away the same way.
//
// On X11 the presses on an embedded icon are read before Qt's input handling (TrayX11Events):
// Qt drops input to the icon's window while a modal box is open, and reports a double click of
// the left button only. So the icon answers while a box is open, and two presses of either
// button within the double-click time and distance are a double click.
class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT
public:
    // The menu is the owner's, filled with its actions and separators; it outlives the icon.
    explicit TrayIcon(QMenu& menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // The popup menu; its default action is drawn bold where the program draws the menu.
    QMenu* menu() const { return &m_menu; }
    void setDefaultAction(QAction* action);

    // Opens the menu at the mouse cursor and returns at once; a chosen action triggers itself.
    void showMenu();

    // Takes the icon out of the notification area once control is back in the event loop, so
    // it may be called from inside any handler.
    void remove();

    // Whether the desktop has a notification area now; it may come and go while the program
    // runs (a panel started after the program, a panel restarted).
    static bool trayAvailable();

Q_SIGNALS:
    // A mouse button was pressed on the icon: the left one for a click, the right one for the
    // context request. The middle button is not reported. The second press of a double click
    // is reported as doubleClicked() alone.
    void pressed(Qt::MouseButton button);
    void doubleClicked();
    // The notification area appeared or went away.
    void trayAvailabilityChanged(bool available);

private:
    void checkTrayAvailability();
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QMenu& m_menu;
    std::unique_ptr<TrayX11Events> m_x11Events;
    bool m_trayAvailable;
};
