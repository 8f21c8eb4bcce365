#pragma once

#include "KeyTyping.h"
#include "ProgramFixture.h"
#include "ServerCommands.h"
#include "TrayIcon.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Records the calculation window's share of the server messages.
class RecordingTarget final : public ServerCommandTarget {
public:
    QStringList bases;
    QStringList dishes;
    void basesReceived(QStringView payload) override { bases.append(payload.toString()); }
    void dishesReceived(QStringView payload) override { dishes.append(payload.toString()); }
    void compositionReceived(QStringView) override {}
    void normTableReceived(QStringView) override {}
};

// The window's controls by the names tests find them by.
inline QPushButton* button(const QWidget& window, const char* name)
{
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}
inline QLineEdit* lineBox(const QWidget& window, const char* name)
{
    return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}
inline QPlainTextEdit* textBox(const QWidget& window, const char* name)
{
    return window.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
}

// The program seen from the connection window: no tray unless asked, the window's controls
// built at once unless asked otherwise.
struct ConnectionFixture : ProgramFixture {
    explicit ConnectionFixture(bool trayAvailable = false, bool controlsAtOnce = true)
        : ProgramFixture(connectionOptions(trayAvailable, controlsAtOnce))
    {
    }
};

// The tray menu's action with the given key (its objectName) while the icon is shown, else
// nullptr.
inline QAction* trayAction(const ProgramTray& tray, const QString& key)
{
    TrayIcon* icon = tray.icon();
    return icon ? icon->menu()->findChild<QAction*>(key) : nullptr;
}

inline QString connectingLine(quint16 port)
{
    return u"Подключаемся к серверу: 127.0.0.1 через порт "_s + QString::number(port);
}
