#pragma once

#include "ClientProgram.h"
#include "ConnectionWindow.h"
#include "LoopbackPeer.h"
#include "PrinterAccess.h"
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "Settings.h"
#include "TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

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

// The program over a settings store of its own in a temporary folder, seen from its
// connection window, link and tray. The window's controls are built at once unless asked
// otherwise, as tests look them up before any event-loop turn.
struct ConnectionFixture {
    explicit ConnectionFixture(bool trayAvailable = false, bool controlsAtOnce = true)
        : qsettings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , store(qsettings)
        , printers(dir.path())
        , program(prompter, store, printers)
        , window(program.connectionWindow())
        , link(program.link())
        , tray(program.tray())
    {
        window.setTrayAvailable(trayAvailable);
        if (controlsAtOnce)
            window.ensureControls();
    }

    // The stored address and port of the peer, as a user's earlier run would have left them.
    void storeServer(const LoopbackPeer& peer) { storeServer(peer.port()); }
    void storeServer(quint16 port)
    {
        store.setServerAddress(QStringLiteral("127.0.0.1"));
        store.setServerPort(QString::number(port));
    }
    bool stored(const QString& path) const { return qsettings.contains(path); }
    QString value(const QString& path) const { return qsettings.value(path).toString(); }

    // Starts up against the peer and waits until the connection is open.
    bool startConnected(LoopbackPeer& peer)
    {
        storeServer(peer);
        program.start();
        return peer.waitForClient() && QTest::qWaitFor([this] {
                   return button(window, "cDisCon")->isEnabled() &&
                          !button(window, "cCon")->isEnabled();
               }) &&
               peer.waitForBytes(17);
    }

    QTemporaryDir dir;
    QSettings qsettings;
    Settings store;
    ScriptedPrompter prompter;
    PrinterAccess printers;
    ClientProgram program;
    ConnectionWindow& window;
    ServerLink& link;
    ProgramTray& tray;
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
    return QStringLiteral("Подключаемся к серверу: 127.0.0.1 через порт ") + QString::number(port);
}

// Types text as key presses, one character each, through the widget's event filters.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}
