/*
 * Builds the program over its own temporary settings and brings it to an open connection with a
 * test peer. The address must be stored before the program starts, and the peer must already be
 * listening, since its port is what gets stored.
 */
#include "ProgramFixture.h"

#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

ProgramFixture::ProgramFixture(const Options& options)
    : qsettings(dir.filePath(u"settings.ini"_s), QSettings::IniFormat)
    , store(qsettings)
    , printers(dir.path())
    , program(options.boxes ? *options.boxes : prompter, store, printers)
    , window(program.connectionWindow())
    , link(program.link())
    , tray(program.tray())
{
    if (options.trayAvailable)
        window.setTrayAvailable(*options.trayAvailable);
    if (options.controlsAtOnce)
        window.ensureControls();
}

void ProgramFixture::storeServer(quint16 port)
{
    store.setServerAddress(u"127.0.0.1"_s);
    store.setServerPort(QString::number(port));
}

bool ProgramFixture::startConnected(LoopbackPeer& peer)
{
    storeServer(peer.port());
    program.start();
    bool open = false;
    QObject::connect(&link, &ServerLink::connectionChanged, &peer,
                     [&open](bool isOpen) { open = isOpen; });
    // In Windows-1251 the 14 characters of $GetDishTables and the 3 that follow take one byte
    // each, hence 17.
    const bool connected = peer.waitForClient() && QTest::qWaitFor([&] { return open; }) &&
                           peer.waitForBytes(17); // "$GetDishTables<Ґ>"
    // The slot writes to a local variable, so it must be gone before this method returns.
    QObject::disconnect(&link, &ServerLink::connectionChanged, &peer, nullptr);
    return connected;
}
