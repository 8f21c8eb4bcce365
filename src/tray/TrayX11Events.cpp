#include "TrayX11Events.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>

namespace {

// The X Input 2 button press as libxcb hands it over (the protocol's device event, with the
// full sequence number libxcb inserts after the first 32 bytes). Qt reads the pointer through
// X Input 2 where the server has it, so presses come as these generic events.
struct InputButtonPress {
    quint8 responseType;
    quint8 extension;
    quint16 sequence;
    quint32 length;
    quint16 eventType;
    quint16 deviceId;
    quint32 time;
    quint32 detail;
    quint32 root;
    quint32 event;
    quint32 child;
    quint32 fullSequence;
    qint32 rootX; // 16.16 fixed point
    qint32 rootY;
};
static_assert(offsetof(InputButtonPress, fullSequence) == 32);
constexpr quint16 kInputButtonPress = 4;

// The X Input extension's opcode on the program's display, or 0 without it.
quint8 inputOpcode()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 0;
    xcb_connection_t* connection = x11->connection();
    static constexpr char kName[] = "XInputExtension";
    const xcb_query_extension_cookie_t cookie =
        xcb_query_extension(connection, sizeof kName - 1, kName);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const quint8 opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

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
    , m_inputOpcode(inputOpcode())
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
    Press press;
    if (type == XCB_BUTTON_PRESS) {
        const auto* core = reinterpret_cast<const xcb_button_press_event_t*>(event);
        press = {core->detail, core->time, core->event, core->root_x, core->root_y};
    } else if (type == XCB_GE_GENERIC && m_inputOpcode != 0) {
        const auto* input = reinterpret_cast<const InputButtonPress*>(event);
        if (input->extension != m_inputOpcode || input->eventType != kInputButtonPress)
            return false;
        press = {input->detail, input->time, input->event, input->rootX >> 16, input->rootY >> 16};
    } else {
        return false;
    }
    // X Input reports one press once for each device that saw it (the master pointer and the
    // device under it), with the same time: the repeats go as the first one went.
    if (press.time == m_seenTime && press.button == m_seenButton)
        return m_seenTaken;
    m_seenTime = press.time;
    m_seenButton = press.button;
    m_seenTaken = handlePress(press);
    return m_seenTaken;
}

bool TrayX11Events::handlePress(const Press& press)
{
    const quint32 button = press.button;
    if (button != XCB_BUTTON_INDEX_1 && button != XCB_BUTTON_INDEX_3)
        return false;

    const QStyleHints* hints = QGuiApplication::styleHints();
    const bool onIcon = press.window != XCB_WINDOW_NONE && press.window == embeddedIconWindow();
    // The second press may land on the menu the first one opened: it holds the pointer then.
    const bool second = m_lastButton == button &&
                        press.time - m_lastTime <= quint32(hints->mouseDoubleClickInterval()) &&
                        std::abs(press.rootX - m_lastX) <= hints->mouseDoubleClickDistance() &&
                        std::abs(press.rootY - m_lastY) <= hints->mouseDoubleClickDistance();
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
    m_lastTime = press.time;
    m_lastX = press.rootX;
    m_lastY = press.rootY;
    m_press(button == XCB_BUTTON_INDEX_1 ? Qt::LeftButton : Qt::RightButton);
    return true;
}
