#pragma once

#include "ClientProgram.h"
#include "LoopbackPeer.h"
#include "PrinterAccess.h"
#include "ScriptedPrompter.h"
#include "Settings.h"

#include <QSettings>
#include <QTemporaryDir>

#include <optional>

// The whole program as main() builds it, over a settings file of its own in a temporary folder,
// scripted boxes (or the given prompter) and a PDF folder in place of a printer.
struct ProgramFixture {
    struct Options {
        // Where the desktop has a tray; the platform's answer when not given.
        std::optional<bool> trayAvailable;
        // The connection window's controls built at once, for tests that look them up before
        // any event-loop turn; otherwise as the program builds them.
        bool controlsAtOnce = false;
        // The boxes, when not the fixture's scripted ones.
        Prompter* boxes = nullptr;
    };

    ProgramFixture()
        : ProgramFixture(Options{})
    {
    }
    explicit ProgramFixture(const Options& options);

    // The stored address and port of a server on 127.0.0.1, as a user's earlier run would have
    // left them.
    void storeServer(quint16 port);
    // What the store holds once the settings' latest changes are written.
    bool stored(const QString& path)
    {
        store.sync();
        return qsettings.contains(path);
    }
    QString value(const QString& path)
    {
        store.sync();
        return qsettings.value(path).toString();
    }
    // Starts the program against the peer and waits until the connection is open and the
    // greeting has arrived.
    bool startConnected(LoopbackPeer& peer);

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

// The program started against a peer of its own on 127.0.0.1: start() listens, starts and
// waits until the connection is open.
struct ConnectedFixture : ProgramFixture {
    using ProgramFixture::ProgramFixture;
    bool start() { return peer.listen() && startConnected(peer); }

    LoopbackPeer peer;
};

// The options of the connection window's tests: no tray, controls at once.
inline ProgramFixture::Options connectionOptions(bool trayAvailable = false,
                                                 bool controlsAtOnce = true)
{
    ProgramFixture::Options options;
    options.trayAvailable = trayAvailable;
    options.controlsAtOnce = controlsAtOnce;
    return options;
}
