#include "CalcLink.h"

#include "ConnectionWindow.h"
#include "SendCommand.h"

void FeatLink::sendCommand(const QString& command)
{
    SendCommand(m_fFeat.socket(), m_prompter, command);
}

void FeatLink::logStatus(const QString& line)
{
    m_fFeat.serverLog().addLine(line);
}

void FeatLink::endProgram()
{
    m_fFeat.setAsksBeforeClosing(false);
    m_fFeat.close();
}

void FeatLink::restoreConnectionWindow()
{
    m_fFeat.setWindowState(m_fFeat.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    m_fFeat.show();
}
