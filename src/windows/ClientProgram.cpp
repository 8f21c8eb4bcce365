#include "ClientProgram.h"

#include "CalculationWindow.h"

ClientProgram::ClientProgram(Prompter& prompter, SettingsStore& settings, NotifyShell& shell,
                             PrinterAccess& printers)
    : m_fFeat(prompter, settings, shell)
    , m_host(m_fFeat, m_dishes, settings, prompter, printers)
{
    m_fFeat.setCommandTarget(&m_host);
}
