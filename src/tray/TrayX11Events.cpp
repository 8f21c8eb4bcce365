#include "TrayX11Events.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The X11 window of the icon embedded into the tray: Qt's own tray icon widget, while the icon
// is docked.
xcb_window_t embeddedIconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->internalWinId())
            return xcb_window_t(widget->internalWinId());
    }
    return XCB_WINDOW_NONE;
}

} // namespace

TrayX11Events::TrayX11Events(std::function<void(Qt::MouseButton)> press,
                         std::function<void()> doubleClick, std::function<void()> closeMenu,
                         std::function<void()> trayMayHaveChanged)
    : m_press(std::move(press))
    , m_doubleClick(std::move(doubleClick))
    , m_closeMenu(std::move(closeMenu))
    , m_trayMayHaveChanged(std::move(trayMayHaveChanged))
{
}

TrayX11Events::~TrayX11Events() = default;

bool TrayX11Events::applies()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool TrayX11Events::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE || type == XCB_DESTROY_NOTIFY) {
        m_trayMayHaveChanged();
        return false;
    }
    if (type != XCB_BUTTON_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
    const quint8 button = press->detail;
    if (button != XCB_BUTTON_INDEX_1 && button != XCB_BUTTON_INDEX_3)
        return false;

    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool onIcon = press->event != XCB_WINDOW_NONE && press->event == embeddedIconWindow();
    // The second press may land on the menu the first one opened: it holds the pointer then.
    const bool second = m_lastButton == button &&
                        press->time - m_lastTime <= quint32(hints->mouseDoubleClickInterval()) &&
                        std::abs(press->root_x - m_lastX) <= hints->mouseDoubleClickDistance() &&
                        std::abs(press->root_y - m_lastY) <= hints->mouseDoubleClickDistance();
    if (second) {
        m_lastButton = 0;
        if (!onIcon)
            m_closeMenu();
        m_doubleClick();
        return true;
    }
    if (!onIcon)
        return false;
    m_lastButton = button;
    m_lastTime = press->time;
    m_lastX = press->root_x;
    m_lastY = press->root_y;
    m_press(button == XCB_BUTTON_INDEX_1 ? Qt::LeftButton : Qt::RightButton);
    return true;
}
