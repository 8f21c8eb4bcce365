#pragma once

#include "CalculationHost.h"
#include "ConnectionWindow.h"
#include "DishState.h"

class PrinterAccess;
class Prompter;
class Settings;

// The program's windows and state, wired together: the connection window, the host that
// creates the calculation window on demand, and the recipe state they share. main() builds one
// over the real boxes, tray and settings; tests build one over scripted ones.
class ClientProgram {
public:
    ClientProgram(Prompter& prompter, Settings& settings, PrinterAccess& printers);

    // The connection window's start-up: boxes filled, tray icon shown, connecting.
    void start() { m_connectionWindow.startUp(); }

    // What a second start of the program shows instead of running twice: the calculation
    // window if it is open, else the connection window, in front.
    void bringToFront();

    // Once the program has ended, the application's event loop ends with status 0, on its next
    // turn: the end may be asked for from deep inside a handler (the tray menu, a box), and the
    // windows and the icon go only after exec() has returned.
    void exitOnProgramEnd();

    ConnectionWindow& connectionWindow() { return m_connectionWindow; }
    CalculationHost& host() { return m_host; }
    DishState& dishes() { return m_dishes; }

private:
    DishState m_dishes;
    ConnectionWindow m_connectionWindow;
    CalculationHost m_host; // declared last: it goes before the window it links to
};
