#pragma once

#include "CalculationHost.h"
#include "ConnectionWindow.h"
#include "DishState.h"
#include "ProgramTray.h"
#include "ServerLink.h"

class PrinterAccess;
class Prompter;
class Settings;

// The program: the server link, the tray, the connection window, the host that creates the
// calculation window on demand, and the recipe state they share, wired together. main() builds
// one over the real boxes, tray and settings; tests build one over scripted ones.
class ClientProgram {
public:
    ClientProgram(Prompter& prompter, Settings& settings, PrinterAccess& printers);

    // Start-up: the connection settings loaded, the tray icon shown, connecting, the
    // connection window minimised.
    void start();

    // What a second start of the program shows instead of running twice: the calculation
    // window if it is open, else the connection window, in front.
    void bringToFront();

    // Once the program has ended, the application's event loop ends with status 0, on its next
    // turn: the end may be asked for from deep inside a handler (the tray menu, a box), and the
    // windows and the icon go only after exec() has returned.
    void exitOnProgramEnd();

    ServerLink& link() { return m_link; }
    ConnectionWindow& connectionWindow() { return m_connectionWindow; }
    ProgramTray& tray() { return m_tray; }
    CalculationHost& host() { return m_host; }
    DishState& dishes() { return m_dishes; }

private:
    // In the order they depend on each other: each goes before what it refers to.
    DishState m_dishes;
    ServerLink m_link;
    ConnectionWindow m_connectionWindow;
    ProgramTray m_tray;
    CalculationHost m_host;
};
