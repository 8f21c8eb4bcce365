#include "ClientProgram.h"

#include "CalculationWindow.h"
#include "SettingsFailureBox.h"

#include <QCoreApplication>

ClientProgram::ClientProgram(Prompter& prompter, Settings& settings, PrinterAccess& printers)
    : m_connectionWindow(prompter, settings)
    , m_host(m_connectionWindow, m_dishes, settings, prompter, printers)
{
    m_connectionWindow.setCommandTarget(&m_host);
    showSettingsFailures(settings, prompter);
}

void ClientProgram::exitOnProgramEnd()
{
    // exit(), not quit(): quit() asks every window to close first, and the program ends here
    // without any other window's question.
    QObject::connect(
        &m_connectionWindow, &ConnectionWindow::programEnded, QCoreApplication::instance(),
        [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void ClientProgram::bringToFront()
{
    QWidget* window = m_host.existingWindow();
    if (!window)
        window = &m_connectionWindow;
    // A maximised window stays maximised; only the minimised state goes.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
