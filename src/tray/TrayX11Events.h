#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

#include <functional>

// What the X11 event stream tells of the tray icon, read before Qt's input handling:
// - mouse presses on the embedded icon's window, which Qt drops while a modal box is open. They
//   are taken out of the stream; everything else passes. A second press of the same button
//   within the double-click time and distance is a double click, also when it lands on the
//   icon's menu that the first right press opened (the menu holds the pointer then);
// - the events by which a tray manager announces itself or goes away (a client message to the
//   root window, the destruction of its window): trayMayHaveChanged() then.
class TrayX11Events final : public QAbstractNativeEventFilter {
public:
    // press(button) for a single press (Qt::LeftButton or Qt::RightButton), doubleClick() for
    // the second press of a double click. Both are called from inside the event stream: they
    // must only queue work for the event loop.
    TrayX11Events(std::function<void(Qt::MouseButton)> press, std::function<void()> doubleClick,
                  std::function<void()> closeMenu, std::function<void()> trayMayHaveChanged);
    ~TrayX11Events() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Installed only on the X11 platform.
    static bool applies();

private:
    struct Press {
        quint32 button = 0;
        quint32 time = 0;
        quint32 window = 0;
        int rootX = 0;
        int rootY = 0;
    };
    bool handlePress(const Press& press);

    std::function<void(Qt::MouseButton)> m_press;
    std::function<void()> m_doubleClick;
    std::function<void()> m_closeMenu;
    std::function<void()> m_trayMayHaveChanged;
    quint8 m_inputOpcode;
    quint32 m_seenTime = 0;
    quint32 m_seenButton = 0;
    bool m_seenTaken = false;
    quint32 m_lastButton = 0;
    quint32 m_lastTime = 0;
    int m_lastX = 0;
    int m_lastY = 0;
};
