/*
 * Forwards the calculation window's requests to the connection window, which owns the socket and
 * the log.
 */
#include "CalcLink.h"

#include "ConnectionWindow.h"
#include "SendCommand.h"

// The leading :: is needed: inside this class the bare name finds the member, not the free
// function.
void ConnectionWindowLink::sendCommand(const QString& command)
{
    ::sendCommand(m_connectionWindow.socket(), m_prompter, command);
}

void ConnectionWindowLink::logStatus(const QString& line)
{
    m_connectionWindow.serverLog().addLine(line);
}

void ConnectionWindowLink::endProgram()
{
    // Must precede close(), which would otherwise ask.
    m_connectionWindow.setAsksBeforeClosing(false);
    m_connectionWindow.close();
}

void ConnectionWindowLink::restoreConnectionWindow()
{
    m_connectionWindow.setWindowState(m_connectionWindow.windowState() &
                                      ~(Qt::WindowMinimized | Qt::WindowMaximized));
    m_connectionWindow.show();
}
