#include "Codec1251.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

using namespace Qt::StringLiterals;

extern char** environ;

namespace {

// A blocking loopback client on a plain socket, so a test controls exactly when its FIN goes.
class RawClient {
public:
    // source: the client's own loopback address (127.0.0.x), to look like another host.
    explicit RawClient(quint16 port, const char* source = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (source) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, source, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    bool send(const QString& request)
    {
        const QByteArray bytes = codec1251::encode(request) + QByteArray("<\xA5>", 3);
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    bool sendRaw(const QByteArray& bytes)
    {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    void finish() { ::shutdown(m_fd, SHUT_WR); }
    // The answer to one request, read up to its terminator, on a connection kept open.
    QByteArray ask(const QString& request, int timeoutMs = 10000)
    {
        if (!send(request))
            return {};
        return readWhile([](const QByteArray& all) { return !all.endsWith("<\xA5>"); }, timeoutMs);
    }
    // Everything the server sends until it closes, or until the time is up.
    QByteArray readToEnd(int timeoutMs = 5000)
    {
        return readWhile([](const QByteArray&) { return true; }, timeoutMs);
    }
    // Whether the server closes this connection within the time.
    bool closedByServer(int timeoutMs = 10000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return ::recv(m_fd, &c, 1, MSG_PEEK) == 0;
    }

private:
    // Reads while more is wanted of what came so far, the connection is open and time is left.
    template <typename More> QByteArray readWhile(More more, int timeoutMs)
    {
        QByteArray all;
        QDeadlineTimer deadline(timeoutMs);
        while (more(all) && !deadline.hasExpired()) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            all.append(buffer, n);
        }
        return all;
    }

    int m_fd = -1;
    bool m_connected = false;
};

// The server process, its standard output on a pipe that the test reads only when asked to.
class Server {
public:
    // openFiles > 0 caps the process's descriptors (RLIMIT_NOFILE) through the shell.
    bool start(const QStringList& extra, int openFiles = 0, int pipeSize = 0)
    {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        if (pipeSize > 0)
            ::fcntl(out[1], F_SETPIPE_SZ, pipeSize);
        m_out = out[0];
        QByteArray command = "exec \"" + QByteArray(QUOSTEN_DEMO_PATH) + "\" --listen 127.0.0.1:0";
        for (const QString& a : extra)
            command += ' ' + a.toUtf8();
        if (openFiles > 0)
            command = "ulimit -n " + QByteArray::number(openFiles) + "; " + command;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        const char* argv[] = {"/bin/sh", "-c", command.constData(), nullptr};
        const int rc =
            posix_spawn(&m_pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0)
            return false;
        const auto m = waitForLine(uR"(listening on 127\.0\.0\.1:(\d+))"_s);
        port = m.captured(1).toUShort();
        return m.hasMatch();
    }
    ~Server()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // Reads what the server has written so far without waiting.
    void collect()
    {
        for (;;) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                return;
            char buffer[65536];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return;
            m_pending.append(buffer, n);
            qsizetype at;
            while ((at = m_pending.indexOf('\n')) >= 0) {
                lines.append(QString::fromUtf8(m_pending.left(at)));
                m_pending.remove(0, at + 1);
            }
        }
    }
    QRegularExpressionMatch waitForLine(const QString& pattern, int timeoutMs = 5000)
    {
        const QRegularExpression re(u'^' + pattern + u'$');
        QDeadlineTimer deadline(timeoutMs);
        do {
            collect();
            for (const QString& line : std::as_const(lines)) {
                if (const auto m = re.match(line); m.hasMatch())
                    return m;
            }
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return {};
    }
    qsizetype countLines(const QString& pattern)
    {
        collect();
        const QRegularExpression re(u'^' + pattern + u'$');
        return std::count_if(lines.cbegin(), lines.cend(),
                             [&](const QString& line) { return re.match(line).hasMatch(); });
    }

    // Reads the output until the server closes it (at its end); the lines land in `lines`.
    void readToEnd(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                return;
            char buffer[65536];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                return;
            m_pending.append(buffer, n);
            qsizetype at;
            while ((at = m_pending.indexOf('\n')) >= 0) {
                lines.append(QString::fromUtf8(m_pending.left(at)));
                m_pending.remove(0, at + 1);
            }
        }
    }
    // The exit code once the server has ended, -1 for a time-out, -2 for a death by a signal.
    int waitForExit(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        do {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            QTest::qWait(20);
        } while (!deadline.hasExpired());
        return -1;
    }
    bool signal(int number) { return ::kill(m_pid, number) == 0; }
    // Processor seconds the server has used so far.
    double cpuSeconds() const
    {
        QFile stat(u"/proc/%1/stat"_s.arg(m_pid));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // utime and stime, the 14th and 15th fields of the whole line
        return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) /
               double(::sysconf(_SC_CLK_TCK));
    }
    qsizetype openDescriptors() const
    {
        return QDir(u"/proc/%1/fd"_s.arg(m_pid))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
            .size();
    }

    quint16 port = 0;
    QStringList lines;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_pending;
};

bool answersBases(quint16 port, const char* source = nullptr)
{
    RawClient client(port, source);
    if (!client.connected() || !client.send(u"$GetDishTables"_s))
        return false;
    client.finish();
    return client.readToEnd().startsWith("$BB=");
}

} // namespace

class TestQuostenLimits : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A client that sends its request and its FIN at once still gets the whole answer.
    void answersRequestsBeforeTheClose()
    {
        Server server;
        QVERIFY(server.start({}));
        for (int i = 0; i < 300; ++i) {
            RawClient client(server.port);
            QVERIFY(client.connected());
            QVERIFY(client.send(u"$GetDishTables"_s));
            QVERIFY(client.send(u"$Get_Man_Norm"_s));
            client.finish();
            const QByteArray answer = client.readToEnd();
            QVERIFY2(answer.startsWith("$BB=") && answer.contains("$Man_Norm="),
                     qPrintable(u"round %1: %2 bytes"_s.arg(i).arg(answer.size())));
        }
    }

    // Past --max-clients a connection is closed at once and the refusal logged.
    void refusesPastMaxClients()
    {
        Server server;
        QVERIFY(server.start({u"--max-clients"_s, u"2"_s}));
        RawClient first(server.port);
        RawClient second(server.port);
        QVERIFY(server.waitForLine(u"connected .* \\(2 connected\\)"_s).hasMatch());
        RawClient third(server.port);
        QVERIFY(third.closedByServer());
        QVERIFY(server
                    .waitForLine(u"refused 127\\.0\\.0\\.1:\\d+: 2 clients connected, "
                                 u"the most --max-clients allows"_s)
                    .hasMatch());
        QVERIFY(first.send(u"$GetDishTables"_s));
        first.finish();
        QVERIFY(first.readToEnd().startsWith("$BB="));
    }

    // Out of descriptors the server pauses accepting, logs it at most once a second, goes on
    // serving its clients, and accepts again once descriptors are free.
    void survivesTheDescriptorLimit()
    {
        Server server;
        QVERIFY(server.start({}, 24));
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < 40; ++i)
            clients.push_back(std::make_unique<RawClient>(server.port));
        QVERIFY2(server.waitForLine(u"cannot accept connections: .*; pausing"_s, 10000).hasMatch(),
                 qPrintable(server.lines.join(u'\n')));
        QTest::qWait(1500);
        QVERIFY2(server.countLines(u"cannot accept connections: .*"_s) <= 3,
                 qPrintable(server.lines.join(u'\n')));
        // A client that got in is still served.
        QVERIFY(clients.front()->send(u"$GetDishTables"_s));
        clients.front()->finish();
        QVERIFY(clients.front()->readToEnd().startsWith("$BB="));
        clients.clear();
        QTRY_VERIFY_WITH_TIMEOUT(answersBases(server.port), 5000);
    }

    // A standard output nobody reads stops no service; what could not be written is counted.
    void servesWithAStuckOutput()
    {
        Server server;
        QVERIFY(server.start({u"--max-per-address"_s, u"1000"_s}, 0, 4096));
        for (int i = 0; i < 400; ++i) {
            RawClient client(server.port);
            QVERIFY(client.connected());
            QVERIFY(client.send(u"unknown "_s + QString(250, u'x')));
        }
        QVERIFY(answersBases(server.port));
        server.collect();
        QVERIFY(server.waitForLine(u"(dropped|suppressed) \\d+ .*"_s, 8000).hasMatch());
    }

    // Connection lines obey the log's rate limit like every other line.
    void rateLimitsConnectionLines()
    {
        Server server;
        // Many short connections from one address: its share must not be what is tested.
        QVERIFY(server.start({u"--max-per-address"_s, u"1000"_s}));
        for (int i = 0; i < 600; ++i)
            RawClient client(server.port);
        QVERIFY(answersBases(server.port));
        QTest::qWait(200);
        const qsizetype connected = server.countLines(u"(dis)?connected .*"_s);
        QVERIFY2(connected < 400, qPrintable(QString::number(connected)));
        QVERIFY(server.waitForLine(u"suppressed \\d+ more lines.*"_s, 3000).hasMatch());
    }

    // At any descriptor limit, with more connections than it allows: the clients and the
    // server's own files stay below the limit, the server idles instead of spinning, a client
    // that got in is served, and those waiting get in as others leave.
    void staysBelowTheDescriptorLimit_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("64") << 64;
        QTest::newRow("256") << 256;
        QTest::newRow("1024") << 1024;
    }
    void staysBelowTheDescriptorLimit()
    {
        QFETCH(int, limit);
        rlimit own{};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &own) == 0);
        if (own.rlim_cur < rlim_t(limit) * 2 + 100) {
            own.rlim_cur = std::min<rlim_t>(own.rlim_max, rlim_t(limit) * 2 + 100);
            ::setrlimit(RLIMIT_NOFILE, &own);
        }
        if (own.rlim_cur < rlim_t(limit) * 2 + 100)
            QSKIP("this process may not open enough descriptors for the clients");

        Server server;
        QVERIFY(server.start({u"--max-clients"_s, u"100000"_s, u"--max-per-address"_s, u"100000"_s},
                             limit));
        RawClient first(server.port);
        QVERIFY(server.waitForLine(u"connected .* \\(1 connected\\)"_s).hasMatch());
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int i = 0; i < limit + 50; ++i)
            clients.push_back(std::make_unique<RawClient>(server.port));
        QVERIFY2(server.waitForLine(u"cannot accept connections: .*; pausing"_s, 20000).hasMatch(),
                 qPrintable(server.lines.join(u'\n')));
        QVERIFY2(server.openDescriptors() < limit, qPrintable(QString::number(limit)));

        // Processor time over a few seconds of wall time, while connections wait.
        QElapsedTimer wall;
        const double before = server.cpuSeconds();
        wall.start();
        QTest::qWait(3000);
        const double used = server.cpuSeconds() - before;
        const double share = used / (double(wall.elapsed()) / 1000.0);
        QVERIFY2(share < 0.2, qPrintable(u"%1 of a core"_s.arg(share)));
        QVERIFY2(server.openDescriptors() < limit, qPrintable(QString::number(limit)));

        QVERIFY(first.ask(u"$GetDishTables"_s).startsWith("$BB="));
        clients.clear();
        QTRY_VERIFY_WITH_TIMEOUT(answersBases(server.port), 20000);
    }

    // One address holds at most its share of the places; every other host still gets in,
    // even when the share is the default and the clients say nothing for good.
    void oneAddressHoldsItsShare_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("share");
        QTest::newRow("default share") << QStringList{} << 100;
        QTest::newRow("share of 5, 12 places in all")
            << QStringList{u"--max-per-address"_s, u"5"_s, u"--max-clients"_s, u"12"_s} << 5;
    }
    void oneAddressHoldsItsShare()
    {
        QFETCH(QStringList, options);
        QFETCH(int, share);
        Server server;
        QVERIFY(server.start(options));
        std::vector<std::unique_ptr<RawClient>> silent;
        for (const char* host : {"127.0.0.2", "127.0.0.3"}) {
            for (int i = 0; i < share + 20; ++i) {
                silent.push_back(std::make_unique<RawClient>(server.port, host));
                QVERIFY(silent.back()->connected());
            }
            // Beyond its share each connection is closed at once; the first ones stay.
            const std::size_t first = silent.size() - std::size_t(share) - 20;
            for (std::size_t i = first + std::size_t(share); i < silent.size(); ++i)
                QVERIFY2(silent[i]->closedByServer(), host);
            QVERIFY2(
                silent[first + std::size_t(share) - 1]->ask(u"$GetDishTables"_s).startsWith("$BB="),
                host);
        }
        // Said in the log; with many connections the log's rate limit may sum these lines up.
        if (share <= 10)
            QVERIFY2(
                server
                    .waitForLine(u"refused 127\\.0\\.0\\.[23]:\\d+: %1 clients from that address "
                                 u"connected, the most --max-per-address allows"_s.arg(share),
                                 10000)
                    .hasMatch(),
                qPrintable(server.lines.join(u'\n')));
        QVERIFY(silent[0]->ask(u"$GetDishTables"_s).startsWith("$BB="));
        for (const char* host : {"127.0.0.4", "127.0.0.1"})
            QVERIFY2(answersBases(server.port, host), host);
    }

    // A request that has begun must end within the time limit; a client that says nothing
    // stays, however long.
    void requestTimeLimit()
    {
        Server server;
        QVERIFY(server.start({u"--request-timeout"_s, u"1"_s}));
        RawClient idle(server.port);
        RawClient slow(server.port);
        QVERIFY(server.waitForLine(u"connected .* \\(2 connected\\)"_s).hasMatch());
        QVERIFY(slow.sendRaw("$GetDish"));
        QVERIFY(slow.closedByServer());
        QVERIFY(server
                    .waitForLine(u"error 127\\.0\\.0\\.1:\\d+: request unfinished after 1000 ms; "
                                 u"disconnecting"_s)
                    .hasMatch());
        // Silent for longer than the limit by now, and still served.
        QVERIFY(idle.ask(u"$GetDishTables"_s).startsWith("$BB="));
        // A request that arrives in parts within the limit is answered.
        RawClient parts(server.port);
        QVERIFY(parts.sendRaw("$GetDish"));
        QVERIFY(parts.ask(u"Tables"_s).startsWith("$BB="));
    }

    // Stopped while its output is read slowly or not at all, the server ends cleanly: exit code
    // 0, and "stopped" for a reader who comes back in time; what it could not write is counted.
    void stopsWithASlowReader_data()
    {
        QTest::addColumn<int>("resumeMs"); // when the reader comes back; -1: never
        QTest::newRow("reads on at once") << 0;
        QTest::newRow("back after 0.5 s") << 500;
        QTest::newRow("back after 1 s") << 1000;
        QTest::newRow("back after 1.2 s") << 1200;
        QTest::newRow("never back") << -1;
    }
    void stopsWithASlowReader()
    {
        QFETCH(int, resumeMs);
        Server server;
        QVERIFY(server.start({u"--max-per-address"_s, u"1000"_s}, 0, 4096));
        for (int i = 0; i < 300; ++i) {
            RawClient client(server.port);
            QVERIFY(client.send(u"unknown "_s + QString(250, u'x')));
        }
        QVERIFY(answersBases(server.port));
        QVERIFY(server.signal(SIGTERM));
        if (resumeMs < 0) {
            QCOMPARE(server.waitForExit(), 0);
            return;
        }
        QTest::qWait(resumeMs); // the reader's own pause
        server.readToEnd();
        QCOMPARE(server.waitForExit(), 0);
        QVERIFY2(
            !server.lines.isEmpty() && server.lines.last() == u"stopped"_s,
            qPrintable(
                server.lines.mid(std::max<qsizetype>(0, server.lines.size() - 5)).join(u'\n')));
        QVERIFY(server.lines.contains(u"stopping on SIGTERM"_s) ||
                server.countLines(u"dropped \\d+ lines of output: standard output was not read"_s) >
                    0);
    }
};

QTEST_GUILESS_MAIN(TestQuostenLimits)
#include "test_quosten_limits.moc"
