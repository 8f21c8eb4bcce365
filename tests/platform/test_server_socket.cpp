/*
 * Runs ServerSocket against a real peer on the loopback address and checks which signals it
 * raises, in what order, and the state it is left in. Events writes connects, closes and errors
 * into one log and gathers the received text. Most tests wait for an entry, let the event loop run
 * a little longer and then compare the whole log, so a surplus event fails too. Results of
 * connecting come later as signals, while a refused send is reported at once by its return value.
 * An attempt takes the state out of Closed, and close() brings it back.
 */
#include "Codec1251.h"
#include "LoopbackPeer.h"
#include "ServerSocket.h"

#include <QHostAddress>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Everything the component reported, in order, so a test can check that exactly one event came.
struct Events {
    // The lambdas keep a pointer to this object and stay connected as long as the socket lives, so
    // an Events must stay where it was built and not be copied or moved.
    explicit Events(ServerSocket& socket)
    {
        QObject::connect(&socket, &ServerSocket::connected, &socket,
                         [this] { log << u"connect"_s; });
        QObject::connect(&socket, &ServerSocket::closedByPeer, &socket,
                         [this] { log << u"close"_s; });
        QObject::connect(&socket, &ServerSocket::errorOccurred, &socket,
                         [this](int number, const QString& description) {
                             // Errors add to both lists. descriptions gets nothing for connect or
                             // close, so its index counts errors and not log lines.
                             log << u"error %1"_s.arg(number);
                             descriptions << description;
                         });
        // Reads do not enter the log, since the number of slices depends on timing. Slices can be
        // decoded one by one because windows-1251 uses one byte per character, so a slice cannot
        // end inside one.
        QObject::connect(&socket, &ServerSocket::readyRead, &socket, [this, &socket] {
            const QByteArray bytes = socket.readAll();
            largestRead = std::max(largestRead, bytes.size());
            data += codec1251::decode(bytes);
        });
    }
    QStringList log;
    QStringList descriptions;
    QString data;
    qsizetype largestRead = 0;
};

// Lets queued events that must not come have their chance to come.
void settle()
{
    // qWait runs the event loop while it waits; a plain sleep would deliver no events and prove
    // nothing.
    QTest::qWait(50);
}

} // namespace

// Sockets and peers are locals of the test that uses them, so no connection is carried over into
// the next test.
class TestServerSocket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectsAndReportsItLater();
    void cyrillicBothWays();
    void refusedOnAClosedPort();
    void peerCloseSignalsOnlyClosedByPeer();
    void burstBeforeACloseArrivesWholeInSlices();
    void closeRaisesNoSignalAndLeavesItClosed();
    void connectThatNeverCompletesTimesOut();
    void sendingWithoutConnection_data();
    void sendingWithoutConnection();
    void badHostOrPortComesBackAsAnErrorEvent_data();
    void badHostOrPortComesBackAsAnErrorEvent();
    void closeDropsAPendingBadAddressError();
    void qtErrorsMapToSocketNumbers_data();
    void qtErrorsMapToSocketNumbers();
    void localIpIsDottedIPv4();
};

void TestServerSocket::connectsAndReportsItLater()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
    QCOMPARE(socket.connectTimeout(), 20000);

    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    QVERIFY(events.log.isEmpty()); // never from inside Connect
    // The state leaves Closed at once, though the connection is not there yet, so a running
    // attempt can be told from none.
    QVERIFY(socket.state() != ServerSocket::State::Closed);

    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    QCOMPARE(events.log, QStringList{u"connect"_s});
    QCOMPARE(socket.state(), ServerSocket::State::Connected);
    QVERIFY(peer.waitForClient());
}

void TestServerSocket::cyrillicBothWays()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    // The blanks around host and port are deliberate: they must be trimmed before use.
    socket.connectToServer(u" 127.0.0.1 "_s, u" "_s + peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return events.log == QStringList{u"connect"_s}; }));
    QVERIFY(peer.waitForClient());

    QVERIFY(socket.send(u"Б<Ґ>"_s).ok());
    // Four characters make four bytes in windows-1251: C1, 3C, A5 and 3E. In UTF-8 the two
    // Cyrillic letters would take two bytes each and the total would be six.
    QVERIFY(peer.waitForBytes(4));
    QCOMPARE(peer.received().toHex(' '), QByteArray("c1 3c a5 3e"));

    QByteArray high;
    QString alphabet;
    // Bytes C0 to FF hold the letters А to я in Unicode order, so the code point is 0x0410 plus
    // the offset: FF gives 0x0410 + 0x3F = 0x044F.
    for (int b = 0xC0; b <= 0xFF; ++b) {
        high += char(b);
        alphabet += QChar(0x0410 + b - 0xC0);
    }
    peer.send(high);
    // TCP may deliver the 64 bytes in pieces, so the wait is for the full length and not for the
    // first read.
    QVERIFY(QTest::qWaitFor([&] { return events.data.size() >= alphabet.size(); }));
    QCOMPARE(events.data, alphabet);
    QCOMPARE(alphabet.front(), u'А');
    QCOMPARE(alphabet.back(), u'я');
}

void TestServerSocket::refusedOnAClosedPort()
{
    ServerSocket socket;
    Events events(socket);
    socket.connectToServer(u"127.0.0.1"_s, QString::number(LoopbackPeer::closedPort()));
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    settle();
    // One error and nothing else: no close event follows a failed attempt.
    QCOMPARE(events.log, QStringList{u"error 10061"_s});
    QVERIFY(!events.descriptions.value(0).isEmpty());
    // A failed attempt does not reset the socket; the caller has to close it to get back to
    // Closed.
    QVERIFY(socket.state() != ServerSocket::State::Closed);
    socket.close();
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
}

// A burst of many slices that the peer sends before it closes arrives whole and before the
// close, and no read hands over more than one slice.
void TestServerSocket::burstBeforeACloseArrivesWholeInSlices()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return events.log == QStringList{u"connect"_s}; }));
    QVERIFY(peer.waitForClient());

    QByteArray burst;
    // The running number makes each piece different, so a lost, repeated or swapped slice changes
    // the text. The loop ends once the burst is at least twelve read buffers long.
    for (int i = 0; burst.size() < 12 * ServerSocket::kReadBufferSize; ++i)
        burst += "\xC1\xEB\xFE\xE4\xEE " + QByteArray::number(i) + ' ';
    peer.send(burst);
    // Closed straight after sending, so the close can reach the socket while much of the burst is
    // still unread.
    peer.closeClient();
    // This waits for the close event. The data is compared without a further wait, so it has to be
    // complete by then.
    QVERIFY(QTest::qWaitFor([&] { return events.log.size() == 2; }, 20000));
    QCOMPARE(events.log, (QStringList{u"connect"_s, u"close"_s}));
    QCOMPARE(events.data, codec1251::decode(burst));
    QVERIFY2(events.largestRead <= ServerSocket::kReadBufferSize,
             qPrintable(QString::number(events.largestRead)));
}

void TestServerSocket::peerCloseSignalsOnlyClosedByPeer()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    QVERIFY(peer.waitForClient());

    peer.sendText(u"прощай"_s);
    peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return events.log.size() > 1; }));
    settle();
    QCOMPARE(events.log, (QStringList{u"connect"_s, u"close"_s}));
    QCOMPARE(events.data, u"прощай"_s); // what came before the close is not lost
    // After the peer's close the state is still not Closed, yet sending is refused: send needs an
    // open connection, not merely a state other than Closed.
    QVERIFY(socket.state() != ServerSocket::State::Closed);
    QCOMPARE(socket.send(u"x"_s).errorNumber, 40006);

    socket.close();
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
}

void TestServerSocket::closeRaisesNoSignalAndLeavesItClosed()
{
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    socket.close(); // already closed: nothing happens
    QCOMPARE(socket.state(), ServerSocket::State::Closed);

    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    QVERIFY(peer.waitForClient());
    socket.close();
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
    // The peer must notice the close as well, which shows that the connection was really ended and
    // not just forgotten on this side.
    QVERIFY(
        QTest::qWaitFor([&] { return peer.client()->state() != QAbstractSocket::ConnectedState; }));
    settle();
    QCOMPARE(events.log, QStringList{u"connect"_s});

    // Closing in the middle of an attempt drops it silently too.
    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    // No event loop runs between the two calls, so the outcome of the attempt has not been
    // delivered when it is dropped. The log keeps the single entry of the first connection.
    socket.close();
    settle();
    QCOMPARE(events.log, QStringList{u"connect"_s});
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
}

void TestServerSocket::connectThatNeverCompletesTimesOut()
{
    // A listener that never accepts, with its backlog filled by one connection: the kernel drops
    // further handshakes, so the next attempt stays pending on 127.0.0.1.
    QTcpServer stalled;
    stalled.setListenBacklogSize(0);
    QVERIFY(stalled.listen(QHostAddress::LocalHost, 0));
    // Keeps Qt from accepting what the kernel has queued, so the filler goes on occupying the
    // backlog.
    stalled.pauseAccepting();
    QTcpSocket filler;
    filler.connectToHost(QHostAddress::LocalHost, stalled.serverPort());
    // The kernel completes this handshake without an accept, so the filler does connect and takes
    // the place in the queue.
    QVERIFY(filler.waitForConnected(2000));

    ServerSocket socket;
    Events events(socket);
    // Shortened from the default 20000 ms, which would outlast the 5000 ms wait below.
    socket.setConnectTimeout(300);
    QCOMPARE(socket.connectTimeout(), 300);
    socket.connectToServer(u"127.0.0.1"_s, QString::number(stalled.serverPort()));
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }, 5000));
    settle();
    QCOMPARE(events.log, QStringList{u"error 10060"_s});
    QVERIFY(!events.descriptions.value(0).isEmpty());
    QVERIFY(socket.state() != ServerSocket::State::Closed);
    QCOMPARE(socket.send(u"x"_s).errorNumber, 40006);
}

void TestServerSocket::sendingWithoutConnection_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::newRow("never connected") << false;
    QTest::newRow("closed after connecting") << true;
}

void TestServerSocket::sendingWithoutConnection()
{
    QFETCH(bool, connectFirst);
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    ServerSocket socket;
    Events events(socket);
    // With a client accepted first, this row shows that an earlier connection does not keep send
    // working after close.
    if (connectFirst) {
        socket.connectToServer(u"127.0.0.1"_s, peer.portText());
        QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
        QVERIFY(peer.waitForClient());
        socket.close();
    }
    const SocketResult result = socket.send(u"$GetDishTables<Ґ>"_s);
    QCOMPARE(result.errorNumber, 40006);
    QVERIFY(!result.ok());
    QVERIFY(!result.description.isEmpty());
    settle();
    // Nothing may reach the peer even after the event loop has run: the text is refused, not
    // queued for later.
    QCOMPARE(peer.received(), QByteArray());
}

void TestServerSocket::badHostOrPortComesBackAsAnErrorEvent_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("mentioned"); // the description names what was wrong

    QTest::newRow("empty host") << u""_s << u"400"_s << u"адрес"_s;
    // Once trimmed, blanks count as an empty host.
    QTest::newRow("blank host") << u"  "_s << u"400"_s << u"адрес"_s;
    QTest::newRow("empty port") << u"127.0.0.1"_s << u""_s << u"порт"_s;
    QTest::newRow("letters") << u"127.0.0.1"_s << u"4oo"_s << u"4oo"_s;
    QTest::newRow("zero") << u"127.0.0.1"_s << u"0"_s << u"порт"_s;
    // 65535 is the highest TCP port, so this is one too many. The description has to quote the
    // rejected text.
    QTest::newRow("too large") << u"127.0.0.1"_s << u"65536"_s << u"65536"_s;
    // This does not fit into 64 bits either, so it must be refused and not wrap round to some
    // valid port.
    QTest::newRow("huge") << u"127.0.0.1"_s << u"99999999999999999999"_s << u"порт"_s;
    QTest::newRow("negative") << u"127.0.0.1"_s << u"-1"_s << u"порт"_s;
    QTest::newRow("fraction") << u"127.0.0.1"_s << u"400,5"_s << u"порт"_s;
}

void TestServerSocket::badHostOrPortComesBackAsAnErrorEvent()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, mentioned);

    ServerSocket socket;
    Events events(socket);
    socket.connectToServer(host, port);
    // Bad input takes the same path as a network failure: nothing during the call, then one error
    // event.
    QVERIFY(events.log.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    settle();
    // The size is checked first because the lines below index the first entry. They leave the
    // error number open and ask that the description name the fault.
    QCOMPARE(events.log.size(), 1);
    QVERIFY2(events.log[0].startsWith(u"error "_s), qPrintable(events.log[0]));
    QVERIFY2(events.descriptions[0].contains(mentioned), qPrintable(events.descriptions[0]));
    QVERIFY(socket.state() != ServerSocket::State::Closed);
}

void TestServerSocket::closeDropsAPendingBadAddressError()
{
    ServerSocket socket;
    Events events(socket);
    // The error for the empty host is due but not yet delivered; close must cancel it.
    socket.connectToServer(QString(), u"400"_s);
    socket.close();
    settle();
    QCOMPARE(events.log, QStringList());

    // A new attempt replaces the failed one: only its own outcome is reported.
    LoopbackPeer peer;
    QVERIFY(peer.listen());
    // x is not a port, so this attempt is bound to fail. The second call comes before its error is
    // delivered and must discard it.
    socket.connectToServer(u"127.0.0.1"_s, u"x"_s);
    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return !events.log.isEmpty(); }));
    settle();
    QCOMPARE(events.log, QStringList{u"connect"_s});
}

void TestServerSocket::qtErrorsMapToSocketNumbers_data()
{
    QTest::addColumn<QAbstractSocket::SocketError>("error");
    QTest::addColumn<bool>("wasConnected");
    QTest::addColumn<int>("number");

    using E = QAbstractSocket;
    // These are Windows Sockets numbers, 10061 being a refused connection. The mapping starts from
    // Qt's error value, so the expected numbers do not vary with the platform.
    QTest::newRow("refused") << E::ConnectionRefusedError << false << 10061;
    QTest::newRow("host not found") << E::HostNotFoundError << false << 11001;
    QTest::newRow("timed out") << E::SocketTimeoutError << false << 10060;
    // The same Qt error gives two numbers: 10053 for a connection that was open and 10065 for one
    // still being made. This is why the mapping takes wasConnected.
    QTest::newRow("network while open") << E::NetworkError << true << 10053;
    QTest::newRow("network while connecting") << E::NetworkError << false << 10065;
    QTest::newRow("address in use") << E::AddressInUseError << false << 10048;
    QTest::newRow("address not available") << E::SocketAddressNotAvailableError << false << 10049;
    QTest::newRow("access") << E::SocketAccessError << false << 10013;
    QTest::newRow("resource") << E::SocketResourceError << false << 10055;
    QTest::newRow("datagram too large") << E::DatagramTooLargeError << false << 10040;
    QTest::newRow("unsupported") << E::UnsupportedSocketOperationError << false << 10045;
    // An unknown error on an open connection gets the same number as a network error there.
    QTest::newRow("unknown while open") << E::UnknownSocketError << true << 10053;
}

void TestServerSocket::qtErrorsMapToSocketNumbers()
{
    QFETCH(QAbstractSocket::SocketError, error);
    QFETCH(bool, wasConnected);
    QFETCH(int, number);
    // Called on the class without a socket object, so the table is tested with no network traffic.
    QCOMPARE(ServerSocket::errorNumber(error, wasConnected), number);
}

void TestServerSocket::localIpIsDottedIPv4()
{
    ServerSocket socket;
    const QString ip = socket.localAddress();
    QHostAddress address;
    // setAddress takes numeric addresses and returns false for a host name, so a name returned
    // here would fail.
    QVERIFY2(address.setAddress(ip), qPrintable(ip));
    QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
    // Three dots demand the full four-part form.
    QCOMPARE(ip.count(u'.'), 3);
}

// QTEST_MAIN also supplies the application object that the event loop behind these sockets and
// waits needs.
QTEST_MAIN(TestServerSocket)
#include "test_server_socket.moc"
