// Start-up of the shipped program against bare Qt programs, each round starting both afresh,
// in turns, against listeners of their own on 127.0.0.1:
//  - from the spawn to the first request's arrival, against a bare Widgets, Network and
//    PrintSupport program that opens one window and sends one request;
//  - the resident memory at its peak once each has settled (its processor time no longer
//    growing after the first request: the deferred controls are built), connected to a server
//    that has not answered yet, the same pair;
//  - from the bases message's sending to the calculation window's first paint done (and the
//    event loop idle), in a fresh process set up as main() sets the program up, against a bare
//    QApplication that on the same message shows a window with the same controls and font.
#include "ConnectionWindow.h"
#include "FirstPaintChild.h"
#include "Interleaved.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Codec1251.h"

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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

    // Waits for a connection and its first bytes; false when none came within the timeout. With
    // client, keeps the connection open there, and sends the reply (if any) once the request is
    // in; without, hangs up.
    bool awaitFirstBytes(int timeoutMs, const std::string& reply = std::string(),
                         int* client = nullptr) const
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!waitReadable(m_fd, deadline))
            return false;
        const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return false;
        char buffer[256];
        const bool arrived =
            waitReadable(peer, deadline) && ::recv(peer, buffer, sizeof buffer, 0) > 0;
        if (arrived && client) {
            if (!reply.empty()) {
                lastReplyAt = Clock::now();
                ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            *client = peer;
            return true;
        }
        ::close(peer);
        return arrived;
    }

    mutable Clock::time_point lastReplyAt;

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

// Starts a command with our environment made for the children; its standard output goes to
// *out when out is given. 0 when it could not be started.
pid_t spawn(const std::vector<std::string>& command, int* out = nullptr)
{
    Shared& s = shared();
    empty(s.runtimeDir.path());
    static const std::vector<std::string> env =
        childEnvironment(s.configHome.path(), s.runtimeDir.path());
    std::vector<char*> argv, envp;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (out) {
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return 0;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    }
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        ::close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return failed == 0 ? pid : 0;
}

void end(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time a process has used so far, in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields after the name: state is the 3rd of the file, utime the 14th, stime the 15th.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15)
            stime = std::stoll(field);
    }
    return utime + stime;
}

// The peak resident memory of a running process in KiB (VmHWM); 0 when unreadable.
double peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6));
    }
    return 0;
}

// From the spawn to the first bytes at the listener, in milliseconds.
double startTime(const std::vector<std::string>& command)
{
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn(command);
    if (pid == 0)
        return -1;
    const bool arrived = shared().listener.awaitFirstBytes(20000);
    const Clock::duration elapsed = Clock::now() - start;
    end(pid);
    return arrived ? ms(elapsed) : -1;
}

// The peak resident memory in MiB once the process has sent its request, its deferred controls
// are built and its processor time has stopped growing for half a second. The server keeps the
// connection and has not answered yet, as at any start: one that hung up would have the program
// ask whether to connect again, a box the floor has no counterpart of.
double settledPeak(const std::vector<std::string>& command)
{
    const pid_t pid = spawn(command);
    if (pid == 0)
        return -1;
    int client = -1;
    if (!shared().listener.awaitFirstBytes(20000, std::string(), &client)) {
        end(pid);
        return -1;
    }
    // The connection window builds its controls a while after start-up, whatever the server
    // does: settled is after that.
    ::usleep(useconds_t(ConnectionWindow::kDeferredControlsDelay) * 2000);
    long long last = -1;
    int still = 0;
    for (int i = 0; i < 200 && still < 5; ++i) {
        ::usleep(100 * 1000);
        const long long now = cpuTicks(pid);
        still = now == last ? still + 1 : 0;
        last = now;
    }
    const double peak = peakKiB(pid) / 1024;
    end(pid);
    ::close(client);
    return still >= 5 && peak > 0 ? peak : -1;
}

std::string selfPath()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

// The controls of the program's calculation window as its first paint showed them.
std::string controlsFile()
{
    return QDir(shared().configHome.path()).filePath(QStringLiteral("controls.tsv")).toStdString();
}

// From the bases message's sending to the child's report of its first paint, in milliseconds.
double firstPaint(bool real)
{
    Shared& s = shared();
    std::vector<std::string> command{selfPath()};
    if (real)
        command.insert(command.end(), {"--first-paint-real", controlsFile()});
    else
        command.insert(command.end(), {"--first-paint-floor", "127.0.0.1",
                                       std::to_string(s.listener.port()), controlsFile()});
    int out = -1;
    const pid_t pid = spawn(command, &out);
    if (pid == 0)
        return -1;
    static const std::string bases =
        codec1251::encode(u"$BB=Первые блюда<TB>12<EB>Супы и бульоны<TB>7<\u0490>").toStdString();
    int client = -1;
    double result = -1;
    if (s.listener.awaitFirstBytes(20000, bases, &client)) {
        std::string line;
        pollfd p{out, POLLIN, 0};
        char buffer[64];
        while (line.find('\n') == std::string::npos && ::poll(&p, 1, 20000) == 1) {
            const ssize_t n = ::read(out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, std::size_t(n));
        }
        if (line.find('\n') != std::string::npos) {
            const Clock::time_point painted{std::chrono::nanoseconds(std::stoll(line))};
            result = ms(painted - s.listener.lastReplyAt);
        }
        ::close(client);
    }
    ::close(out);
    end(pid);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--first-paint-real") == 0)
        return runRealFirstPaint(1, argv, argv[2]);
    if (argc >= 5 && std::strcmp(argv[1], "--first-paint-floor") == 0)
        return runFloorFirstPaint(1, argv, argv[2], std::atoi(argv[3]), argv[4]);

    using interleaved::Case;
    using interleaved::Round;
    const auto ready = [] {
        Shared& s = shared();
        return s.listener.port() != 0 && s.configHome.isValid() && s.runtimeDir.isValid();
    };
    const std::vector<std::string> program{TAVREL_PROGRAM};
    const auto floorProgram = [] {
        return std::vector<std::string>{STARTUP_FLOOR, "127.0.0.1",
                                        std::to_string(shared().listener.port())};
    };
    // One unmeasured start of each first, so that both begin with warm caches.
    const auto warm = [=] {
        startTime(program);
        startTime(floorProgram());
    };
    interleaved::add(
        "startup/first-request",
        Case{"start-up: spawn -> first request's arrival", "ms", 1.15, 0, {}, {}, {}}, 21,
        [=] {
            if (!ready())
                return interleaved::failing();
            warm();
            return Round([=] { return startTime(program); });
        },
        [=] { return Round([=] { return startTime(floorProgram()); }); });
    interleaved::add(
        "startup/settled-peak",
        Case{"start-up: peak resident memory once settled", "MiB", 1.15, 0, {}, {}, {}}, 7,
        [=] {
            return ready() ? Round([=] { return settledPeak(program); }) : interleaved::failing();
        },
        [=] { return Round([=] { return settledPeak(floorProgram()); }); });
    interleaved::add(
        "startup/bases-to-first-paint",
        Case{"bases arriving -> calculation window's first paint done", "ms", 1.25, 0, {}, {}, {}},
        15,
        [=] {
            if (!ready())
                return interleaved::failing();
            firstPaint(true); // a warm-up, which also writes the controls for the floor
            return Round([] { return firstPaint(true); });
        },
        [] { return Round([] { return firstPaint(false); }); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved::printTable("Start-up against bare Qt programs");
    return 0;
}
