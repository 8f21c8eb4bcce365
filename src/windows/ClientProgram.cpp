#include "ClientProgram.h"

#include "CalculationWindow.h"

ClientProgram::ClientProgram(Prompter& prompter, Settings& settings, NotifyShell& shell,
                             PrinterAccess& printers)
    : m_connectionWindow(prompter, settings, shell)
    , m_host(m_connectionWindow, m_dishes, settings, prompter, printers)
{
    m_connectionWindow.setCommandTarget(&m_host);
}
