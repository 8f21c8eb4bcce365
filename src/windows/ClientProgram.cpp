#include "ClientProgram.h"

#include "CalculationWindow.h"
#include "SettingsFailureBox.h"

#include <QCoreApplication>

ClientProgram::ClientProgram(Prompter& prompter, Settings& settings, PrinterAccess& printers)
    : m_link(prompter)
    , m_connectionWindow(m_link, prompter, settings)
    , m_tray(m_connectionWindow, m_link, prompter)
    , m_host(m_link, m_dishes, settings, prompter, printers)
{
    m_link.setCommandTarget(&m_host);
    showSettingsFailures(settings, prompter);

    // The program ends: the icon and the connection go, and the calculation window closes
    // without its own question.
    QObject::connect(&m_connectionWindow, &ConnectionWindow::programEnded, &m_host, [this] {
        m_tray.remove();
        m_link.close();
        m_host.closeWindowWithoutQuestion();
    });
    // The calculation window's close question: Yes ends the program without the connection
    // window's own question, No brings the connection window back in its normal state.
    QObject::connect(&m_host, &CalculationHost::endProgramRequested, &m_connectionWindow, [this] {
        m_connectionWindow.setAsksBeforeClosing(false);
        m_connectionWindow.close();
    });
    QObject::connect(&m_host, &CalculationHost::connectionWindowRequested, &m_connectionWindow,
                     [this] { m_connectionWindow.present(); });
}

void ClientProgram::start()
{
    m_connectionWindow.loadConnectionSettings();
    m_tray.show();
    m_connectionWindow.loadFontSize();
    m_link.connectToServer();
    m_connectionWindow.startMinimised();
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
    if (!window) {
        m_connectionWindow.present();
        return;
    }
    // A maximised window stays maximised; only the minimised state goes.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
