#include "Codec1251.h"
#include "Framer.h"
#include "LoopbackPeer.h"
#include "Receiver.h"
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"
#include "ServerSocket.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Whether the system probes the peer's zero receive window for this sending socket: the peer
// stopped taking bytes and TCP's flow control holds this side back. Where that cannot be seen,
// a client that holds its reading counts as holding the server back.
bool probingAZeroWindow(QTcpSocket* sender)
{
#ifdef Q_OS_LINUX
    tcp_info info = {};
    socklen_t size = sizeof info;
    return ::getsockopt(int(sender->socketDescriptor()), IPPROTO_TCP, TCP_INFO, &info, &size) ==
               0 &&
           info.tcpi_probes > 0;
#else
    Q_UNUSED(sender);
    return true;
#endif
}

class NoTarget final : public ServerCommandTarget {
public:
    void basesReceived(QStringView) override {}
    void dishesReceived(QStringView) override {}
    void compositionReceived(QStringView) override {}
    void normTableReceived(QStringView) override {}
};

// A client socket connected to a loopback peer, its receive loop, and the real dispatcher
// behind it, each dispatched message recorded first.
struct Link {
    LoopbackPeer peer;
    ServerSocket socket;
    ServerLog log;
    ScriptedPrompter prompter;
    NoTarget target;
    QStringList dispatched;
    QStringList logLines;
    std::function<void()> onDispatch;
    std::unique_ptr<Receiver> receiver;

    explicit Link(qsizetype limit = Framer::kDefaultLimit)
    {
        receiver = std::make_unique<Receiver>(
            socket, log,
            [this](const FramedMessage& message) {
                if (onDispatch)
                    onDispatch();
                dispatched << message.text;
                dispatchServerCommand(message.text, target, prompter, log, message.length);
            },
            nullptr, limit);
        QObject::connect(&log, &ServerLog::appended, &log, [this](const QString& piece) {
            logLines << piece.mid(piece.startsWith(u'\n') ? 1 : 0);
        });
    }

    bool open()
    {
        if (!peer.listen())
            return false;
        socket.connectToServer(u"127.0.0.1"_s, peer.portText());
        return QTest::qWaitFor(
                   [this] { return socket.state() == ServerSocket::State::Connected; }) &&
               peer.waitForClient();
    }
};

} // namespace

class TestReceiveLoop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nestedArrivalsDispatchEachMessageOnceInOrder();
    void cyrillicArrivesAsLetters();
    void lastMessagesComeBeforeTheServersClose();
    void oversizedMessageIsDroppedAndLoggedOnce();
    void limitIsSixteenMiB_data();
    void limitIsSixteenMiB();
    void newConnectionDropsTheUnfinishedRest_data();
    void newConnectionDropsTheUnfinishedRest();
    void nestingStopsAtSixteenOpenBoxes();
    void aFloodPastOpenBoxesWaitsWithTheServer();
    void longRunsLetTheEventLoopIn_data();
    void longRunsLetTheEventLoopIn();
    void traceIsOffByDefault();
};

// While a box is open its event loop keeps delivering arrivals, which dispatch further
// messages, one of them opening a box of its own.
void TestReceiveLoop::nestedArrivalsDispatchEachMessageOnceInOrder()
{
    Link link;
    QVERIFY(link.open());
    const auto has = [&link](const QString& message) {
        return [&link, message] { return link.dispatched.contains(message); };
    };
    bool heldPartial = false;
    link.prompter.whileOpen = [&](const ScriptedPrompter::Box& box) {
        if (box.text == u"one"_s) {
            link.peer.sendText(u"A<"_s);
            heldPartial = QTest::qWaitFor([&] { return link.receiver->pending() == u"A<"_s; });
            link.peer.sendText(u"Ґ>$Mess=two<Ґ>B<Ґ>"_s);
            QVERIFY(QTest::qWaitFor(has(u"C"_s)));
        } else if (box.text == u"two"_s) {
            link.peer.sendText(u"C<Ґ>"_s);
            QVERIFY(QTest::qWaitFor(has(u"C"_s)));
        }
    };

    link.peer.sendText(u"$Mess=one<Ґ>"_s);
    QVERIFY(QTest::qWaitFor(has(u"C"_s)));
    QVERIFY(heldPartial);
    link.prompter.whileOpen = nullptr;
    link.peer.sendText(u"D<Ґ>"_s);
    QVERIFY(QTest::qWaitFor(has(u"D"_s)));

    QCOMPARE(link.dispatched,
             (QStringList{u"$Mess=one"_s, u"A"_s, u"$Mess=two"_s, u"B"_s, u"C"_s, u"D"_s}));
    QCOMPARE(link.prompter.texts(), (QStringList{u"one"_s, u"two"_s}));
    QCOMPARE(link.receiver->pending(), QString());
}

void TestReceiveLoop::cyrillicArrivesAsLetters()
{
    Link link;
    QVERIFY(link.open());
    QByteArray bytes("$Mess=");
    QString letters;
    for (int b = 0xC0; b <= 0xFF; ++b) {
        bytes += char(b);
        letters += QChar(0x0410 + (b - 0xC0));
    }
    bytes += QByteArray::fromHex("A8 B8 3C A5 3E");
    letters += u"Ёё"_s;

    link.peer.send(bytes);
    QVERIFY(QTest::qWaitFor([&] { return !link.prompter.boxes.isEmpty(); }));
    QCOMPARE(link.prompter.texts(), QStringList{letters});
    QVERIFY(letters.startsWith(u"АБВ"_s) && letters.endsWith(u"эюяЁё"_s));
}

void TestReceiveLoop::lastMessagesComeBeforeTheServersClose()
{
    Link link;
    QVERIFY(link.open());
    connect(&link.socket, &ServerSocket::closedByPeer, this,
            [&link] { link.dispatched << u"(closed)"_s; });

    link.peer.sendText(u"$Dishes=a<Ґ>$Mess=bye<Ґ>"_s);
    link.peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return link.dispatched.contains(u"(closed)"_s); }));

    QCOMPARE(link.dispatched, (QStringList{u"$Dishes=a"_s, u"$Mess=bye"_s, u"(closed)"_s}));
}

void TestReceiveLoop::oversizedMessageIsDroppedAndLoggedOnce()
{
    Link link(64);
    QVERIFY(link.open());
    const QByteArray piece(50, 'x');
    link.peer.send(piece);
    QVERIFY(QTest::qWaitFor([&] { return link.receiver->pending().size() == 50; }));
    link.peer.send(piece); // grows past the limit
    QVERIFY(QTest::qWaitFor([&] { return link.logLines.size() == 1; }));
    for (int i = 0; i < 8; ++i)
        link.peer.send(piece);
    link.peer.sendText(u"x<Ґ>$after<Ґ>"_s);
    QVERIFY(QTest::qWaitFor([&] { return !link.dispatched.isEmpty(); }));

    QCOMPARE(link.dispatched, QStringList{u"$after"_s});
    QCOMPARE(link.logLines, (QStringList{u"Сообщение сервера длиннее 64 байт отброшено"_s,
                                         u"Неизвестная команда сервера: $after"_s}));
}

void TestReceiveLoop::limitIsSixteenMiB_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("dispatched");
    QTest::newRow("16 MiB is handled") << qsizetype(16 * 1024 * 1024) << true;
    QTest::newRow("one more is dropped") << qsizetype(16 * 1024 * 1024 + 1) << false;
}

void TestReceiveLoop::limitIsSixteenMiB()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, dispatched);

    ServerSocket socket;
    ServerLog log;
    qsizetype got = -1;
    Receiver receiver(socket, log, [&](const FramedMessage& message) { got = message.length; });
    const QByteArray message(length, '\xF9'); // щ
    for (qsizetype at = 0; at < message.size(); at += 1460)
        receiver.receive(
            QByteArrayView(message).sliced(at, std::min<qsizetype>(1460, length - at)));
    receiver.receive("<\xA5>");

    QCOMPARE(got, dispatched ? length : qsizetype(-1));
    QCOMPARE(log.text().contains(u"Сообщение сервера длиннее 16 МиБ отброшено"_s), !dispatched);
    QCOMPARE(receiver.pending(), QString());
}

void TestReceiveLoop::newConnectionDropsTheUnfinishedRest_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("the server closes") << false;
    QTest::newRow("the connection is reset") << true;
}

// The first message of the next connection arrives whole, not glued to the old rest.
void TestReceiveLoop::newConnectionDropsTheUnfinishedRest()
{
    QFETCH(bool, reset);
    Link link;
    QVERIFY(link.open());
    link.peer.sendText(u"$Dishes=a<Ґ>$BB=hal"_s);
    QVERIFY(QTest::qWaitFor([&] { return link.receiver->pending() == u"$BB=hal"_s; }));
    if (reset)
        link.peer.resetClient();
    else
        link.peer.closeClient();
    QVERIFY(QTest::qWaitFor([&] { return link.socket.state() != ServerSocket::State::Connected; }));
    QCOMPARE(link.receiver->pending(), u"$BB=hal"_s);

    link.socket.connectToServer(u"127.0.0.1"_s, link.peer.portText());
    QVERIFY(QTest::qWaitFor([&] { return link.socket.state() == ServerSocket::State::Connected; }));
    QCOMPARE(link.receiver->pending(), QString());
    QVERIFY(link.peer.waitForClient());
    link.peer.sendText(u"$BB=База<Ґ>"_s);
    QVERIFY(QTest::qWaitFor([&] { return link.dispatched.size() == 2; }));

    QCOMPARE(link.dispatched, (QStringList{u"$Dishes=a"_s, u"$BB=База"_s}));
    QCOMPARE(link.logLines, QStringList{u"Отброшен незавершённый остаток сообщения (знаков: 7)"_s});
}

// Boxes nobody answers: the 17th message waits until a box closes instead of opening a box
// inside the 16th; then every message comes once, in order.
// Boxes open and the server goes on sending: past the bound on what waits undispatched the
// client stops reading, so the rest stays with the server, held back by TCP's flow control;
// as the boxes close everything is dispatched, once and in order.
void TestReceiveLoop::aFloodPastOpenBoxesWaitsWithTheServer()
{
    constexpr qsizetype kMessageLimit = 1024 * 1024;
    constexpr qsizetype kWaitingLimit = 4 * 1024 * 1024;
    Link link(kMessageLimit);
    link.receiver->setWaitingLimit(kWaitingLimit);
    QVERIFY(link.open());
    // What waits undispatched, seen at every dispatch: after each arrival the first one comes.
    qsizetype mostWaiting = 0;
    link.onDispatch = [&] { mostWaiting = std::max(mostWaiting, link.receiver->waiting()); };
    bool closing = false;
    int open = 0;
    link.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        ++open;
        QVERIFY(QTest::qWaitFor([&] { return closing; }, 60000));
        --open;
    };
    // Sixteen boxes, then 64 MiB: more than the bound and the system's socket buffers on both
    // sides together (up to 32 MiB and 4 MiB here). The server writes as its socket drains.
    constexpr int kBoxes = 16;
    constexpr int kFlood = 1024;
    const QString filler(64 * 1024, u'x');
    const auto message = [&](int i) {
        return i < kBoxes ? u"$Mess=box %1"_s.arg(i) : u"$Flood=%1 "_s.arg(i) + filler;
    };
    const int total = kBoxes + kFlood;
    int written = 0;
    QTcpSocket* server = link.peer.client();
    const auto writeMore = [&] {
        while (written < total && server->bytesToWrite() < 1024 * 1024) {
            server->write(codec1251::encode(message(written++) + u"<Ґ>"_s));
        }
    };
    connect(server, &QTcpSocket::bytesWritten, this, writeMore);
    writeMore();

    // Watched from inside the boxes' event loops: the test's own is below them all.
    bool heldBack = false;
    qsizetype waitingWhenHeld = -1;
    int writtenWhenHeld = 0;
    int openWhenHeld = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        if (closing)
            return;
        // A client that never stops reading has taken it all.
        if (written == total && server->bytesToWrite() == 0)
            closing = true;
        if (!link.receiver->isReadingHeld() || !probingAZeroWindow(server))
            return;
        waitingWhenHeld = link.receiver->pending().size();
        writtenWhenHeld = written;
        openWhenHeld = open;
        heldBack = true;
        closing = true;
    });
    tick.start(5);
    QVERIFY(QTest::qWaitFor([&] { return link.dispatched.size() == total; }, 60000));

    QVERIFY2(heldBack, "the client took everything the server sent while its boxes were open");
    QVERIFY(openWhenHeld >= 1);
    QVERIFY2(waitingWhenHeld >= kWaitingLimit, qPrintable(QString::number(waitingWhenHeld)));
    QVERIFY2(mostWaiting <= kWaitingLimit + ServerSocket::kReadBufferSize,
             qPrintable(QString::number(mostWaiting)));
    QVERIFY2(writtenWhenHeld < total, "the server was not held back");
    for (int i = 0; i < total; ++i)
        QVERIFY2(link.dispatched.at(i) == message(i), qPrintable(QString::number(i)));
    QCOMPARE(link.prompter.boxes.size(), kBoxes);
    QCOMPARE(open, 0);
    QVERIFY(!link.receiver->isReadingHeld());
}

void TestReceiveLoop::nestingStopsAtSixteenOpenBoxes()
{
    Link link;
    QVERIFY(link.open());
    int open = 0;
    int mostOpen = 0;
    bool answered = false;
    link.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        mostOpen = std::max(mostOpen, ++open);
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 10000));
        --open;
    };
    QStringList sent;
    for (int i = 0; i < 40; ++i)
        sent << u"$Mess=%1"_s.arg(i);
    sent << u"$No_Fiz_NormDB"_s << u"$end"_s;

    // One message per tick, each a new arrival in the innermost open box. The boxes' own
    // event loops run the ticks: the test's loop is below them all. Once everything has
    // arrived and 16 boxes are open, a while longer shows that no 17th comes.
    qsizetype fed = 0;
    QElapsedTimer atBound;
    int openWhenAnswered = 0;
    qsizetype boxesWhenAnswered = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        if (fed < sent.size()) {
            link.peer.sendText(sent[fed++] + u"<Ґ>"_s);
            return;
        }
        if (answered || !link.receiver->pending().endsWith(u"$end<Ґ>"_s))
            return;
        if (!atBound.isValid()) {
            atBound.start();
        } else if (atBound.elapsed() > 100) {
            openWhenAnswered = open;
            boxesWhenAnswered = link.prompter.boxes.size();
            answered = true;
        }
    });
    tick.start(2);
    QVERIFY(QTest::qWaitFor([&] { return link.dispatched.contains(u"$end"_s); }, 15000));

    QCOMPARE(openWhenAnswered, 16);
    QCOMPARE(boxesWhenAnswered, 16);
    QCOMPARE(link.dispatched, sent);
    QCOMPARE(mostOpen, 16);
    QCOMPARE(link.prompter.boxes.size(), 41);
    QCOMPARE(open, 0);
}

void TestReceiveLoop::longRunsLetTheEventLoopIn_data()
{
    QTest::addColumn<int>("boxAt");       // a box that stays open until the rest is dispatched
    QTest::addColumn<int>("reconnectAt"); // a new connection starts after this message
    QTest::newRow("plain run") << -1 << -1;
    QTest::newRow("a box in the run") << 100 << -1;
    QTest::newRow("a new connection in the run") << -1 << 100;
}

// Four thousand messages that take 50 µs each to handle: the event loop gets its turns while
// they are dispatched, and each comes once, in order, whatever happens in between.
void TestReceiveLoop::longRunsLetTheEventLoopIn()
{
    QFETCH(int, boxAt);
    QFETCH(int, reconnectAt);
    constexpr int kCount = 4000;

    ServerSocket socket;
    ServerLog log;
    ScriptedPrompter prompter;
    NoTarget target;
    QStringList dispatched;
    int turnsWhileDispatching = 0;
    QTimer turns;
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this, [&] {
        if (!dispatched.isEmpty() && dispatched.size() < kCount)
            ++turnsWhileDispatching;
    });
    Receiver receiver(socket, log, [&](const FramedMessage& message) {
        dispatched << message.text;
        dispatchServerCommand(message.text, target, prompter, log);
        if (dispatched.size() == reconnectAt + 1)
            Q_EMIT socket.connected();
        QElapsedTimer busy;
        busy.start();
        while (busy.nsecsElapsed() < 50000) {
        }
    });
    // Inside the box a further arrival (here one of no bytes) dispatches the rest, slice by
    // slice, in the box's own event loop.
    Receiver* inBox = nullptr;
    prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        inBox->receive(QByteArrayView());
        QVERIFY(QTest::qWaitFor([&] { return dispatched.size() == kCount; }, 30000));
    };

    QStringList sent;
    QByteArray stream;
    for (int i = 0; i < kCount; ++i) {
        sent << (i == boxAt ? u"$Mess=box"_s : u"m%1"_s.arg(i));
        stream += sent.last().toLatin1() + "<\xA5>";
    }
    inBox = &receiver;
    turns.start();
    receiver.receive(stream + "$BB=hal");
    if (boxAt < 0)
        QVERIFY(dispatched.size() < kCount);
    QVERIFY(QTest::qWaitFor([&] { return dispatched.size() == kCount; }));
    receiver.receive("f<\xA5>");
    QTRY_COMPARE(dispatched.size(), kCount + 1);

    QCOMPARE(dispatched.mid(0, kCount), sent);
    QCOMPARE(dispatched.last(), reconnectAt < 0 ? u"$BB=half"_s : u"f"_s);
    QVERIFY(turnsWhileDispatching > 0);
    QCOMPARE(prompter.boxes.size(), boxAt < 0 ? 0 : 1);
}

void TestReceiveLoop::traceIsOffByDefault()
{
    static QStringList categories;
    categories.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString&) {
            categories << QString::fromLatin1(context.category);
        });
    ServerSocket socket;
    ServerLog log;
    int count = 0;
    Receiver receiver(socket, log, [&](const FramedMessage&) { ++count; });
    receiver.receive("a<\xA5>");
    const bool silent = !categories.contains(u"tavrel.net"_s);
    QLoggingCategory::setFilterRules(u"tavrel.net.debug=true"_s);
    receiver.receive("b<\xA5>");
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);

    QVERIFY(silent);
    QVERIFY(categories.contains(u"tavrel.net"_s));
    QCOMPARE(count, 2);
}

QTEST_MAIN(TestReceiveLoop)
#include "test_receive_loop.moc"
