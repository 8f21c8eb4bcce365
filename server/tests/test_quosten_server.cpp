/*
 * Runs a QuostenServer on the loopback interface and checks, byte by byte, what it answers to real
 * TCP clients and which lines it logs. Before each test init() starts a new server from fixture()
 * data, and the server's log callback fills m_log, which the tests search. A WireClient sends
 * requests and collects the messages that come back, already without their terminator, so they are
 * compared with plain encoded text. The load tests set the server's time limit or budget first and
 * then push past it. The console and endpoint tests leave the server alone and check AdminConsole
 * over a pipe and parseEndpoint() on strings.
 */
#include "AdminConsole.h"
#include "Codec1251.h"
#include "LoopbackPeer.h"
#include "QuostenServer.h"
#include "RequestBuffer.h"
#include "WireClient.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <list>

#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The expected answers below are spelled out from these rows, so a change here has to be carried
// into them. The rows hold the awkward cases on purpose: a dish name with quotes and a slash, a
// portion of two numbers, and a norm with no group.
QuostenData fixture()
{
    QuostenData data;
    data.bases = {u"Супы"_s, u"Гарниры"_s};
    data.dishes = {
        {u"Супы"_s, u"Борщ"_s, u"250/10"_s, u"3,1"_s, u"7,0"_s, u"9,3"_s, u"3,8"_s},
        {u"Супы"_s, u"Суп \"Харчо\"/с рисом"_s, u"250"_s, u"6,8"_s, u"5,5"_s, u"2,8"_s, u"17,3"_s},
        {u"Гарниры"_s, u"Рис"_s, u"150"_s, u"3,7"_s, u"3,7"_s, u"0,4"_s, u"35,6"_s},
    };
    data.hasNorms = true;
    data.norms = {
        {u"М"_s, u"I группа"_s, u"умственный труд"_s, u"1,4"_s, u"18-29"_s, u"2450"_s},
        {u"Ж"_s, u"I группа"_s, u"умственный труд"_s, u"1,4"_s, u"18-29"_s, u"2000"_s},
        {u"М"_s, QString(), u"старше 60 лет"_s, u"—"_s, u"старше 60"_s, u"2300"_s},
    };
    return data;
}

// Text as it goes over the wire: one byte per character, then the three-byte terminator. Tests
// that build an expected message with this take the terminator off again with chopped(3).
QByteArray framed(const QString& text)
{
    return codec1251::encode(text) + "<\xA5>";
}

} // namespace

// Qt Test runs init() and cleanup() around every data row too, so each row has its own server,
// port and empty log.
class TestQuostenServer : public QObject {
    Q_OBJECT

    QStringList m_log;
    // The server's callback writes to m_log. Declared after it, the server is destroyed first and
    // cannot log into a dead list.
    std::unique_ptr<QuostenServer> m_server;

    // Also called by a test that needs other data: the assignment destroys the server init() made,
    // and only then does the new one listen.
    void start(const QuostenData& data)
    {
        m_log.clear();
        m_server = std::make_unique<QuostenServer>(
            data, [this](const QString& line) { m_log.append(line); });
        // Port 0 lets the system pick a free port, so runs side by side do not collide; the tests
        // ask port() for it.
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    }

    // Matches a whole line exactly, not a part of one.
    bool logged(const QString& line) const { return m_log.contains(line); }
    // The client as the server's log names it: the address and port the connection comes from. The
    // port is known only while the socket is connected, so tests that go on to disconnect keep the
    // name beforehand.
    static QString name(WireClient& client)
    {
        return u"127.0.0.1:%1"_s.arg(client.socket().localPort());
    }

private Q_SLOTS:
    void init() { start(fixture()); }
    void cleanup() { m_server.reset(); }

    // Each row is one request and its complete answer, both without the terminator.
    void answers_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");

        // Two fixture dishes belong to the first base and one to the second, hence 2 and 1.
        QTest::newRow("bases with their dish counts")
            << u"$GetDishTables"_s << u"$BB=Супы<TB>2<EB>Гарниры<TB>1"_s;
        QTest::newRow("dishes of a base")
            << u"$GetDishes=Супы"_s << u"$Dishes=Борщ<BL>Суп \"Харчо\"/с рисом"_s;
        // A base without dishes gets a marker in place of the list, and so do a base in the wrong
        // letter case and an empty name.
        QTest::newRow("unknown base") << u"$GetDishes=Салаты"_s << u"$Dishes=$NO_DISHES"_s;
        QTest::newRow("base in other letter case")
            << u"$GetDishes=супы"_s << u"$Dishes=$NO_DISHES"_s;
        QTest::newRow("no base") << u"$GetDishes="_s << u"$Dishes=$NO_DISHES"_s;
        // The four figures come first, then the name and the portion, although the portion
        // precedes the figures in the fixture: 3,1 to 3,8, then 250/10.
        QTest::newRow("composition") << u"$GetHSDishes=Супы<Str>Борщ"_s
                                     << u"$HSDishes=3,1<Sc>7,0<Sc>9,3<Sc>3,8<Str>Борщ<Sc>250/10"_s;
        // Quotes and the slash travel as they are, with no escaping in either direction.
        QTest::newRow("name with quotes and slash")
            << u"$GetHSDishes=Супы<Str>Суп \"Харчо\"/с рисом"_s
            << u"$HSDishes=6,8<Sc>5,5<Sc>2,8<Sc>17,3<Str>Суп \"Харчо\"/с рисом<Sc>250"_s;
        // A dish is looked up within the base named. Unlike a missing base in $GetDishes, a miss
        // here gives the bare keyword.
        QTest::newRow("dish of another base")
            << u"$GetHSDishes=Гарниры<Str>Борщ"_s << u"$HSDishes="_s;
        // Names are compared untrimmed, so one extra blank is a miss.
        QTest::newRow("name with a trailing blank")
            << u"$GetHSDishes=Супы<Str>Борщ "_s << u"$HSDishes="_s;
        QTest::newRow("no dish part") << u"$GetHSDishes=Супы"_s << u"$HSDishes="_s;
        // Rows are numbered within the answer, not by their place in the table: the third fixture
        // row is the second for men and gets 2. Its empty group is replaced by a label, and the
        // description of the work is not sent.
        QTest::newRow("men's norms, a row without group labelled")
            << u"$Get_Man_Norm"_s
            << u"$Man_Norm=1<Sc>I группа<Sc>1,4<Sc>18-29<Sc>2450"_s
               "<Str>2<Sc>без группы<Sc>—<Sc>старше 60<Sc>2300";
        QTest::newRow("women's norms")
            << u"$Get_Girl_Norm"_s << u"$Girl_Norm=1<Sc>I группа<Sc>1,4<Sc>18-29<Sc>2000"_s;
    }
    // The whole first message is compared, so a stray byte before or after the answer fails the
    // row.
    void answers()
    {
        QFETCH(QString, request);
        QFETCH(QString, answer);
        WireClient client;
        QVERIFY(client.connectTo(m_server->port()));
        client.send(request);
        QVERIFY(client.waitForMessages(1));
        QCOMPARE(client.messages.first(), codec1251::encode(answer));
    }

    void cyrillicTravelsAsSingleBytes()
    {
        WireClient client;
        QVERIFY(client.connectTo(m_server->port()));
        // Written as bytes rather than through codec1251, so a mistake in the codec cannot cancel
        // itself out: seven letters must be seven bytes.
        client.sendRaw("$GetDishes=\xC3\xE0\xF0\xED\xE8\xF0\xFB<\xA5>"); // "Гарниры"
        QVERIFY(client.waitForMessages(1));
        QCOMPARE(client.messages.first(), QByteArray("$Dishes=\xD0\xE8\xF1")); // "Рис"
    }

    void noNormTable()
    {
        QuostenData data = fixture();
        data.hasNorms = false;
        data.norms.clear();
        // Replaces the server that init() started with the full fixture.
        start(data);
        WireClient client;
        QVERIFY(client.connectTo(m_server->port()));
        client.send(u"$Get_Man_Norm"_s);
        client.send(u"$Get_Girl_Norm"_s);
        QVERIFY(client.waitForMessages(2));
        // Both requests get the same answer, with nothing in it to tell which norm was asked for.
        QCOMPARE(client.messages, (QList<QByteArray>{"$No_Fiz_NormDB", "$No_Fiz_NormDB"}));
    }

    // Requests that get no answer: each is logged, and the client is served as before.
    void unanswered_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("line"); // %1 is the client

        // Everything after the keyword is logged as text; a separator inside it has no meaning
        // there.
        QTest::newRow("message for the administrator")
            << u"$Mess=Добрый день, <Str> 1,5"_s << u"message from %1: Добрый день, <Str> 1,5"_s;
        QTest::newRow("keyword in other letter case")
            << u"$getdishtables"_s << u"unknown command from %1: $getdishtables"_s;
        QTest::newRow("keyword with more after it")
            << u"$GetDishTables "_s << u"unknown command from %1: $GetDishTables "_s;
        // Only the terminator is sent, and that still counts as a message.
        QTest::newRow("empty message") << u""_s << u"unknown command from %1: "_s;
        QTest::newRow("a server's keyword") << u"$BB=x"_s << u"unknown command from %1: $BB=x"_s;
        // The log shows the codes as text, so a client cannot send escape sequences to the
        // terminal that displays it.
        QTest::newRow("control characters escaped")
            << u"bad\x01\x1b[2Jline"_s << u"unknown command from %1: bad\\x01\\x1b[2Jline"_s;
    }
    // Silence is shown without waiting for a timeout: an ordinary request follows at once, and its
    // answer must be the first message to arrive. An answer to the first request would have come
    // before it.
    void unanswered()
    {
        QFETCH(QString, request);
        QFETCH(QString, line);
        WireClient client;
        QVERIFY(client.connectTo(m_server->port()));
        client.send(request);
        client.send(u"$GetDishes=Гарниры"_s);
        QVERIFY(client.waitForMessages(1));
        QCOMPARE(client.messages.first(), framed(u"$Dishes=Рис"_s).chopped(3));
        QTRY_VERIFY(logged(line.arg(name(client))));
    }

    void requestsCutAnywhere()
    {
        WireClient client;
        QVERIFY(client.connectTo(m_server->port()));
        const QByteArray stream = framed(u"$GetDishes=Гарниры"_s) + framed(u"$GetDishTables"_s);
        // Byte by byte: every cut, the terminator's own included, is met somewhere.
        for (char byte : stream) {
            client.sendRaw(QByteArray(1, byte));
            QVERIFY(client.socket().waitForBytesWritten(1000));
            // Runs the event loop so that the server can read this byte before the next is sent;
            // otherwise many bytes could arrive in one read and the cuts would not be tested.
            QTest::qWait(1);
        }
        QVERIFY(client.waitForMessages(2));
        QCOMPARE(client.messages[0], codec1251::encode(u"$Dishes=Рис"));
        QCOMPARE(client.messages[1], codec1251::encode(u"$BB=Супы<TB>2<EB>Гарниры<TB>1"));
    }

    void connectionsAreLogged()
    {
        auto client = std::make_unique<WireClient>();
        QVERIFY(client->connectTo(m_server->port()));
        // Taken now, since the port is gone once the client is destroyed.
        const QString who = name(*client);
        QTRY_VERIFY(logged(u"connected %1 (1 connected)"_s.arg(who)));
        client.reset();
        QTRY_VERIFY(logged(u"disconnected %1 (0 connected)"_s.arg(who)));
        QCOMPARE(m_server->clientCount(), 0);
    }

    void hundredClientsAtOnce()
    {
        // A list builds its elements in place and never moves them, which suits clients that own
        // sockets.
        std::list<WireClient> clients(100);
        for (WireClient& client : clients)
            client.socket().connectToHost(QHostAddress::LocalHost, m_server->port());
        // Nothing waits for the connections: the sockets hold the requests until they are up, so
        // all hundred clients are under way together.
        for (WireClient& client : clients) {
            client.send(u"$GetDishTables"_s);
            client.send(u"$GetDishes=Супы"_s);
        }
        QVERIFY(waitUntil(
            [&] {
                for (WireClient& client : clients) {
                    if (client.messages.size() < 2)
                        return false;
                }
                return true;
            },
            20000));
        QCOMPARE(m_server->clientCount(), 100);
        for (WireClient& client : clients) {
            // Exactly two: one answer per request, in the order of the requests.
            QCOMPARE(client.messages.size(), 2);
            QCOMPARE(client.messages[1],
                     codec1251::encode(u"$Dishes=Борщ<BL>Суп \"Харчо\"/с рисом"));
        }
        // broadcast() returns how many clients the message went to. It arrives as the third
        // message, after the two answers.
        QCOMPARE(m_server->broadcast(u"Всем"_s), 100);
        QVERIFY(waitUntil([&] {
            for (WireClient& client : clients) {
                if (client.messages.size() < 3)
                    return false;
            }
            return true;
        }));
        QCOMPARE(clients.back().messages[2], codec1251::encode(u"$Mess=Всем"));
    }

    // One client floods requests without reading its answers, another sends random bytes;
    // a third is served throughout, and the flooder finally gets every answer it asked for.
    void floodAndGarbageHoldUpNobody()
    {
        m_server->setTimeLimit(600000); // the flooder reads nothing for a while, on purpose
        WireClient flooder, noisy, polite;
        QVERIFY(flooder.connectTo(m_server->port()));
        QVERIFY(noisy.connectTo(m_server->port()));
        QVERIFY(polite.connectTo(m_server->port()));
        // From here the flooder's answers pile up, first in the system's socket buffers and then
        // on the server's side.
        flooder.pauseReading();

        const int floodCount = 100000; // about 3 MiB of answers, far past what may wait unsent
        const QByteArray request = framed(u"$GetDishes=Супы"_s);
        QByteArray flood;
        for (int i = 0; i < floodCount; ++i)
            flood += request;
        flooder.sendRaw(flood);

        // A fixed seed gives the same garbage in every run, so a failure can be repeated.
        QRandomGenerator random(1251);
        const int rounds = 20, unknownPerRound = 50;
        for (int round = 0; round < rounds; ++round) {
            QByteArray garbage(16 * 1024, Qt::Uninitialized);
            // fillRange() counts 32-bit words: 16384 bytes are 4096 of them.
            random.fillRange(reinterpret_cast<quint32*>(garbage.data()), garbage.size() / 4);
            garbage.replace('\xA5', '?'); // so the only terminators are the ones counted here
            garbage += "<\xA5>";
            // Starts at 1 because the random block above is already the round's first message: 1 +
            // 49 makes 50.
            for (int i = 1; i < unknownPerRound; ++i)
                garbage += "?<\xA5>";
            noisy.sendRaw(garbage);

            polite.send(u"$GetDishes=Гарниры"_s);
            // One answer per round, while the flood and the garbage are still being worked
            // through.
            QVERIFY(polite.waitForMessages(round + 1));
            QCOMPARE(polite.messages.last(), QByteArray("$Dishes=\xD0\xE8\xF1"));
        }
        QCOMPARE(m_server->clientCount(), 3);

        flooder.resumeReading();
        QVERIFY(flooder.waitForMessages(floodCount, 30000));
        // Flow control must not lose or repeat anything: 100000 requests, 100000 answers.
        QCOMPARE(flooder.messages.size(), floodCount);
        QCOMPARE(flooder.messages.last(),
                 framed(u"$Dishes=Борщ<BL>Суп \"Харчо\"/с рисом"_s).chopped(3));

        // The noisy client's unknown messages are shown only up to a rate, the rest counted.
        const QString who = name(noisy);
        // The counts are read only after the disconnect is logged, when no more lines about this
        // client are to come.
        noisy.socket().disconnectFromHost();
        QTRY_VERIFY(logged(u"disconnected %1 (2 connected)"_s.arg(who)));
        const qsizetype shown = m_log.filter(u"unknown command from %1: "_s.arg(who)).size();
        int suppressed = 0; // one summary per second of flooding
        const QRegularExpression summary(u"^suppressed \\d+ more lines from %1$"_s.arg(who));
        // The second word is the number: "suppressed 40 more lines from ..." adds 40.
        for (const QString& line : m_log.filter(summary))
            suppressed += line.section(u' ', 1, 1).toInt();
        QVERIFY(suppressed > 0);
        // Every message is accounted for, shown or counted: 20 rounds of 50 make 1000.
        QCOMPARE(shown + suppressed, rounds * unknownPerRound);
    }

    void requestSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("kept");
        // The limit itself is still allowed; only a byte beyond it costs the client its
        // connection.
        QTest::newRow("exactly the limit") << QuostenServer::kRequestLimit << true;
        QTest::newRow("one byte over") << QuostenServer::kRequestLimit + 1 << false;
    }
    void requestSizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, kept);
        WireClient big, other;
        QVERIFY(big.connectTo(m_server->port()));
        QVERIFY(other.connectTo(m_server->port()));
        const QString who = name(big);
        // The terminator's first byte goes along: it must not count as part of the request.
        big.sendRaw(QByteArray(size, 'x') + '<');
        QVERIFY(big.socket().waitForBytesWritten(5000));
        if (kept) {
            // Gives the server time to react to the full-size request while its terminator is
            // incomplete; a wrong disconnect would happen here.
            QTest::qWait(200);
            // Completes the long request, which is no known command and gets no answer, so the one
            // message awaited belongs to $GetDishTables.
            big.sendRaw(QByteArray("\xA5>") + framed(u"$GetDishTables"_s));
            QVERIFY(big.waitForMessages(1));
        } else {
            QVERIFY(big.waitForDisconnect());
            // No waiting here: the reason must be in the log by the time the client sees the
            // connection close.
            QVERIFY(logged(QStringLiteral("error %1: request passed 1048576 bytes without its "
                                          "terminator; disconnecting")
                               .arg(who)));
            QTRY_VERIFY(logged(u"disconnected %1 (1 connected)"_s.arg(who)));
        }
        // In both cases the neighbour is still served.
        other.send(u"$GetDishTables"_s);
        QVERIFY(other.waitForMessages(1));
    }

    // A client that never reads gets no broadcasts past its backlog, and goes when it stays
    // there; a client that reads gets every one.
    void broadcastsRespectTheBacklog()
    {
        m_server->setTimeLimit(500);
        WireClient stuck, reader;
        QVERIFY(stuck.connectTo(m_server->port()));
        QVERIFY(reader.connectTo(m_server->port()));
        // A client may believe it is connected before the server has accepted it, and a broadcast
        // would then miss it.
        QTRY_COMPARE(m_server->clientCount(), 2);
        const QString who = name(stuck);
        stuck.pauseReading();
        // This letter takes one byte in the encoding, so each broadcast is a little over 10 KiB.
        const QString line(10 * 1024, u'ж');
        const QRegularExpression dropped(
            u"^error %1: \\d+ bytes not taken for 500 ms; disconnecting$"_s.arg(
                QRegularExpression::escape(who)));
        // One broadcast every few milliseconds until the server gives up on the client that
        // never reads (past the system's socket buffers too): it must be left out meanwhile.
        int broadcasts = 0, leftOut = 0;
        QDeadlineTimer deadline(60000);
        while (m_log.filter(dropped).isEmpty() && !deadline.hasExpired()) {
            ++broadcasts;
            // With two clients connected, a count below 2 means one was passed over for its
            // backlog.
            if (m_server->broadcast(line) < 2)
                ++leftOut;
            // Lets the event loop run, so the reader takes its messages and the server's time
            // limit can pass.
            QTest::qWait(5);
        }
        QVERIFY2(leftOut > 0, "every broadcast went to the client that never reads");
        QCOMPARE(m_log.filter(dropped).size(), 1);
        QTRY_COMPARE(m_server->clientCount(), 1);
        QCOMPARE(m_server->broadcast(u"Всем"_s), 1);
        // Every broadcast of the loop plus the last one: the reader missed none while the other
        // client was stuck.
        QVERIFY(reader.waitForMessages(broadcasts + 1, 20000));
        QCOMPARE(reader.messages.last(), codec1251::encode(u"$Mess=Всем"));
    }

    // The unfinished requests of all clients together stay within their budget: whoever holds
    // the most goes, the others keep what they sent and are answered once their requests end.
    void unfinishedRequestsShareABudget()
    {
        constexpr qsizetype budget = 300 * 1024;
        m_server->setUnfinishedBudget(budget);
        std::list<WireClient> clients(5);
        const QByteArray head = "$GetDishes=";
        qsizetype size = 40 * 1024;
        QList<qsizetype> sizes;
        for (WireClient& client : clients) {
            QVERIFY(client.connectTo(m_server->port()));
            // The keyword counts towards the size, so each client holds exactly the number of
            // bytes noted in sizes.
            client.sendRaw(head + QByteArray(size - head.size(), 'x'));
            sizes.append(size);
            size += 40 * 1024; // 40 KiB to 200 KiB, 600 KiB in all
        }
        // Everything sent is either held by the server or went with its client.
        const auto keptBytes = [&] {
            qsizetype kept = 0, i = 0;
            for (WireClient& client : clients) {
                if (client.socket().state() == QAbstractSocket::ConnectedState)
                    kept += sizes[i];
                ++i;
            }
            return kept;
        };
        // Waits until both sides agree, that is, until everything sent has arrived and the dropped
        // clients have noticed.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->unfinishedBytes() == keptBytes(), 20000);
        QVERIFY2(m_server->unfinishedBytes() <= budget,
                 qPrintable(QString::number(m_server->unfinishedBytes())));
        // One drop cannot be enough: without the largest, 600 - 200 leaves 400 KiB, still above
        // 300.
        QVERIFY(m_log.filter(u"; disconnecting"_s).size() >= 2);
        QVERIFY(m_log.filter(u"unfinished requests of all clients passed 307200 bytes"_s).size() >=
                2);
        // The smallest is never the one to go: when five clients pass 300 KiB together, the
        // largest holds over 60 KiB, and this one has 40.
        QVERIFY(clients.front().socket().state() == QAbstractSocket::ConnectedState);
        int answered = 0;
        for (WireClient& client : clients) {
            if (client.socket().state() != QAbstractSocket::ConnectedState)
                continue;
            // Ends the request held so far. Its base is a long run of x, which does not exist,
            // hence the answer below.
            client.sendRaw("<\xA5>");
            QVERIFY(client.waitForMessages(1));
            QCOMPARE(client.messages.first(), QByteArray("$Dishes=$NO_DISHES"));
            ++answered;
        }
        QVERIFY(answered >= 2);
        // Finished requests give their bytes back to the budget.
        QCOMPARE(m_server->unfinishedBytes(), 0);
        WireClient probe;
        QVERIFY(probe.connectTo(m_server->port()));
        probe.send(u"$GetDishTables"_s);
        QVERIFY(probe.waitForMessages(1));
    }

    // The administrator's lines, cut at any point; a long line without its end is searched
    // once, not again with each new piece.
    void adminConsoleLines()
    {
        int fds[2];
        QVERIFY(::pipe(fds) == 0);
        AdminConsole console(fds[0]);
        QStringList lines;
        bool closed = false;
        connect(&console, &AdminConsole::lineRead, this,
                [&](const QString& line) { lines.append(line); });
        connect(&console, &AdminConsole::closed, this, [&] { closed = true; });
        // True only if all bytes were written. A write that blocked on a full pipe would also stop
        // the event loop, so the long line below goes in pieces, each after the last was read.
        const auto put = [&](const QByteArray& bytes) {
            return ::write(fds[1], bytes.constData(), size_t(bytes.size())) == bytes.size();
        };
        // Bytes still waiting in the pipe. A failed call gives -1, so it is never taken for an
        // empty pipe.
        const auto unread = [&] {
            int n = 0;
            return ::ioctl(fds[0], FIONREAD, &n) == 0 ? n : -1;
        };
        QVERIFY(put("Первая\nвто"));
        QTRY_COMPARE(lines, QStringList{u"Первая"_s});
        // Ends the word cut above. The carriage return is dropped, an empty line is delivered as
        // an empty string, and the last word stays pending.
        QVERIFY(put("рая\r\n\nтретья"));
        QTRY_COMPARE(lines, (QStringList{u"Первая"_s, u"вторая"_s, u""_s}));

        // 4 MiB without a line end, in pieces the console takes as they come.
        const qsizetype before = console.scannedBytes();
        const QByteArray piece(32 * 1024, 'x');
        constexpr int pieces = 128;
        for (int i = 0; i < pieces; ++i) {
            QVERIFY(put(piece));
            QTRY_VERIFY(unread() == 0);
        }
        QVERIFY(put("\n"));
        QTRY_COMPARE(lines.size(), 4);
        QCOMPARE(lines.last(), u"третья"_s + QString(pieces * piece.size(), u'x'));
        // Each byte was searched once: 128 pieces of 32768 plus the line end make 4194305.
        // Searching the pending text again with each piece would give many times that.
        QCOMPARE(console.scannedBytes(), before + pieces * piece.size() + 1);

        QVERIFY(put("последняя"));
        ::close(fds[1]);
        QTRY_VERIFY(closed);
        // Text without a line end is still delivered when the input ends, and no later than
        // closed().
        QCOMPARE(lines.last(), u"последняя"_s);
        ::close(fds[0]);
    }

    void closeDropsEveryone()
    {
        WireClient a, b;
        QVERIFY(a.connectTo(m_server->port()));
        QVERIFY(b.connectTo(m_server->port()));
        QTRY_COMPARE(m_server->clientCount(), 2);
        // Kept for the late client, which tries the same port after the server has closed.
        const quint16 port = m_server->port();
        m_server->close();
        QVERIFY(a.waitForDisconnect());
        QVERIFY(b.waitForDisconnect());
        QCOMPARE(m_server->clientCount(), 0);
        WireClient late;
        late.socket().connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(late.waitForDisconnect()); // refused: nothing listens any more
    }

    void endpoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("formatted"); // empty: rejected
        QTest::newRow("IPv4") << u"127.0.0.1:4000"_s << u"127.0.0.1:4000"_s;
        QTest::newRow("any port") << u"127.0.0.1:0"_s << u"127.0.0.1:0"_s;
        // The name is turned into the IPv4 loopback address; 65535 is the highest port there is.
        QTest::newRow("localhost") << u"localhost:65535"_s << u"127.0.0.1:65535"_s;
        QTest::newRow("IPv6") << u"[::1]:4000"_s << u"[::1]:4000"_s;
        // Without brackets the text is itself a valid IPv6 address, so the port could not be told
        // apart.
        QTest::newRow("IPv6 unbracketed") << u"::1:4000"_s << u""_s;
        QTest::newRow("IPv4 in brackets") << u"[127.0.0.1]:4000"_s << u""_s;
        // Apart from localhost, names are rejected rather than looked up.
        QTest::newRow("host name") << u"example.org:4000"_s << u""_s;
        QTest::newRow("no port") << u"127.0.0.1"_s << u""_s;
        QTest::newRow("port too big") << u"127.0.0.1:65536"_s << u""_s;
        QTest::newRow("signed port") << u"127.0.0.1:+40"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void endpoints()
    {
        QFETCH(QString, text);
        QFETCH(QString, formatted);
        const std::optional<Endpoint> endpoint = parseEndpoint(text);
        // An empty expected text stands for rejection, so it must match a missing result.
        QCOMPARE(endpoint.has_value(), !formatted.isEmpty());
        if (endpoint)
            QCOMPARE(formatEndpoint(endpoint->address, endpoint->port), formatted);
    }
};

// Runs with a QCoreApplication: the sockets get their event loop and no display is needed.
QTEST_GUILESS_MAIN(TestQuostenServer)
#include "test_quosten_server.moc"
