#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A listener on 127.0.0.1 that the started programs connect to.
class Listener {
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return m_port; }

    // Waits for a connection and its first bytes; false when none came within the timeout.
    bool awaitFirstBytes(int timeoutMs) const
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!waitReadable(m_fd, deadline))
            return false;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        char buffer[256];
        const bool arrived =
            waitReadable(client, deadline) && ::recv(client, buffer, sizeof buffer, 0) > 0;
        ::close(client);
        return arrived;
    }

private:
    static bool waitReadable(int fd, Clock::time_point deadline)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        return left.count() > 0 && ::poll(&p, 1, int(left.count())) == 1;
    }

    int m_fd = -1;
    int m_port = 0;
};

// The resident memory of a running process in KiB, from its status file; 0 when unreadable.
double residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6));
    }
    return 0;
}

// The environment of the started programs: ours, headless, with a settings folder and a runtime
// folder of their own. The session's runtime folder would hold a running program's lock, and a
// start would then only bring that program forward.
std::vector<std::string> childEnvironment(const QString& configHome, const QString& runtimeDir)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("XDG_CONFIG_HOME=" + configHome.toStdString());
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.toStdString());
    return env;
}

// Empties a folder, so that each start finds what a start after a clean exit finds: a killed
// program leaves its lock and socket behind.
void empty(const QString& folder)
{
    QDir dir(folder);
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            dir.remove(entry.fileName());
    }
}

struct Shared {
    Listener listener;
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir; // made readable by its owner alone, as a runtime folder must be

    Shared()
    {
        // The program's user settings point it at the listener.
        QSettings settings(QDir(configHome.path()).filePath(QStringLiteral("Кводима.conf")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("User/DefaultIPQuosten"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Data/Server.Port"), QString::number(listener.port()));
    }
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Starts the program, times it from the spawn to its first bytes at the listener, reads its
// resident memory at that moment and kills it.
void startUp(benchmark::State& state, const std::vector<std::string>& command)
{
    Shared& s = shared();
    if (s.listener.port() == 0 || !s.configHome.isValid() || !s.runtimeDir.isValid()) {
        state.SkipWithError("no listener or settings folder");
        return;
    }
    const std::vector<std::string> env = childEnvironment(s.configHome.path(), s.runtimeDir.path());
    std::vector<char*> argv, envp;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    double rss = 0;
    for (auto _ : state) {
        empty(s.runtimeDir.path());
        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("the program could not be started");
            return;
        }
        const bool arrived = s.listener.awaitFirstBytes(20000);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        rss = residentKiB(pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        if (!arrived) {
            state.SkipWithError("no request arrived");
            return;
        }
        state.SetIterationTime(elapsed.count());
    }
    state.counters["RSS_MiB"] = rss / 1024;
}

void program(benchmark::State& state)
{
    startUp(state, {TAVREL_PROGRAM});
}

void floorProgram(benchmark::State& state)
{
    startUp(state, {STARTUP_FLOOR, "127.0.0.1", std::to_string(shared().listener.port())});
}

} // namespace

int main(int argc, char** argv)
{
    struct Case {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Case cases[] = {{"startup/program", program}, {"floor/startup", floorProgram}};
    // One unmeasured start of each first, so that both begin with warm caches.
    for (const Case& c : cases)
        benchmark::RegisterBenchmark("warm-up", c.run)->Iterations(1)->UseManualTime();
    for (const Case& c : cases)
        repeated(benchmark::RegisterBenchmark(c.name, c.run)
                     ->Iterations(1)
                     ->UseManualTime()
                     ->Unit(benchmark::kMillisecond),
                 9);
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nStart-up to the first request against a bare Qt program that connects:\n");
    reporter.printRatio("time to the first request", "startup/program", "floor/startup", 1.3);
    reporter.printCounterRatio("resident memory then", "startup/program", "floor/startup",
                               "RSS_MiB", 1.2);
    return 0;
}
