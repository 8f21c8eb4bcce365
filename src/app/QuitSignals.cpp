/*
 * Turns SIGTERM, SIGHUP and SIGINT into quitRequested() on the Qt event loop. The handler only
 * writes the signal's number into a pipe; a notifier on the other end wakes onSignalled(), which
 * puts the former signal actions back before it emits. A second signal therefore acts as it did
 * before, even if quitting hangs.
 */
#include "QuitSignals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX
namespace {

constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends; the handler writes into the second.
int g_pipe[2] = {-1, -1};
// What the signals did before, and do again once one has come.
std::array<struct sigaction, kSignals.size()> g_previous = {};

// Limited to async-signal-safe calls. errno is kept because the interrupted code may be about to
// read it.
extern "C" void writeSignalNumber(int number)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace
#endif

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
#ifdef Q_OS_UNIX
    // The pipe is global, so a second object alive at the same time installs nothing.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("QuitSignals: no pipe for the signals; they end the program at once");
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::onSignalled);
    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_installed = true;
#endif
}

QuitSignals::~QuitSignals()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    // Comes before the close: a handler running later would write to a closed or reused
    // descriptor.
    restoreDefaults();
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void QuitSignals::restoreDefaults()
{
#ifdef Q_OS_UNIX
    if (!m_installed)
        return;
    m_installed = false;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
#endif
}

void QuitSignals::onSignalled()
{
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    int number = 0;
    // Empties the pipe; of several signals the last one is reported.
    while (::read(g_pipe[0], &byte, 1) == 1)
        number = byte;
    if (number == 0)
        return;
    restoreDefaults();
    Q_EMIT quitRequested(number);
#endif
}
