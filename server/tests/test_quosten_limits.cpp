#include "Codec1251.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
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
    explicit RawClient(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
    void finish() { ::shutdown(m_fd, SHUT_WR); }
    // Everything the server sends until it closes, or until the time is up.
    QByteArray readToEnd(int timeoutMs = 5000)
    {
        QByteArray all;
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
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
    // Whether the server closes this connection within the time.
    bool closedByServer(int timeoutMs = 3000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return false;
        char c;
        return ::recv(m_fd, &c, 1, MSG_PEEK) == 0;
    }

private:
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

    quint16 port = 0;
    QStringList lines;

private:
    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_pending;
};

bool answersBases(quint16 port)
{
    RawClient client(port);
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
        QVERIFY(server.start({}, 0, 4096));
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
        QVERIFY(server.start({}));
        for (int i = 0; i < 600; ++i)
            RawClient client(server.port);
        QVERIFY(answersBases(server.port));
        QTest::qWait(200);
        const qsizetype connected = server.countLines(u"(dis)?connected .*"_s);
        QVERIFY2(connected < 400, qPrintable(QString::number(connected)));
        QVERIFY(server.waitForLine(u"suppressed \\d+ more lines.*"_s, 3000).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestQuostenLimits)
#include "test_quosten_limits.moc"
