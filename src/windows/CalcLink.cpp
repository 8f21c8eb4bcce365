#include "CalcLink.h"

#include "ConnectionWindow.h"
#include "SendCommand.h"

void FeatLink::sendCommand(const QString& command)
{
    ::sendCommand(m_fFeat.wC(), m_prompter, command);
}

void FeatLink::logStatus(const QString& line)
{
    m_fFeat.serverLog().LogStatus(line);
}

void FeatLink::endProgram()
{
    m_fFeat.bUnLoadQues = false;
    m_fFeat.close();
}

void FeatLink::restoreConnectionWindow()
{
    m_fFeat.setWindowState(m_fFeat.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    m_fFeat.show();
}
