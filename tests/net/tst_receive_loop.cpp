/*
 * Drives the receive loop with split, nested and oversized input and checks which messages reach
 * the dispatcher, and in what order. Over the network, a loopback peer sends bytes to a client
 * socket, the receiver collects text up to each <Ґ>, and a callback records the message before
 * handing it to the real dispatcher. The size limit test at the end skips the network and calls
 * receive() directly.
 */
#include "Framer.h"
#include "LoopbackPeer.h"
#include "Receiver.h"
#include "ScriptedPrompter.h"
#include "ServerCommands.h"
#include "ServerLog.h"
#include "SocketComponent.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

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
    SocketComponent wC;
    ServerLog log;
    ScriptedPrompter prompter;
    NoTarget target;
    QStringList dispatched;
    QStringList logLines;
    // Declared last, so it is destroyed first, while the socket and the log it was built with
    // still exist.
    std::unique_ptr<Receiver> receiver;

    // The callbacks capture this, so a Link must stay at the address where it was built.
    explicit Link(qsizetype limit = Framer::kDefaultLimit)
    {
        receiver = std::make_unique<Receiver>(
            wC, log,
            [this](const QString& message) {
                // Recorded before the dispatch, because a box opened there lets later messages in.
                // Recorded afterwards, $Mess=one would be listed behind A.
                dispatched << message;
                dispatchServerCommand(message, target, prompter, log);
            },
            nullptr, limit);
        QObject::connect(&log, &ServerLog::appended, &log, [this](const QString& piece) {
            logLines << piece.mid(piece.startsWith(u"\r\n"_s) ? 2 : 0);
        });
    }

    bool open()
    {
        if (!peer.listen())
            return false;
        wC.Connect(u"127.0.0.1"_s, peer.portText());
        return waitUntil([this] { return wC.State() == SocketComponent::Connected; }) &&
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
            // Cuts a terminator in two: A< has to stay in the buffer until Ґ> arrives.
            link.peer.sendText(u"A<"_s);
            // The result is checked after the callback, since a failing QVERIFY inside the lambda
            // would return from the lambda alone.
            heldPartial = waitUntil([&] { return link.receiver->sRecvBuffer() == u"A<"_s; });
            link.peer.sendText(u"Ґ>$Mess=two<Ґ>B<Ґ>"_s);
            waitUntil(has(u"C"_s));
        } else if (box.text == u"two"_s) {
            // B was sent right behind two, so it has to be dispatched before C, and the outer
            // calls must not dispatch it again when they resume.
            link.peer.sendText(u"C<Ґ>"_s);
            waitUntil(has(u"C"_s));
        }
    };

    link.peer.sendText(u"$Mess=one<Ґ>"_s);
    QVERIFY(waitUntil(has(u"C"_s)));
    QVERIFY(heldPartial);
    link.prompter.whileOpen = nullptr;
    // D shows that the loop still works once the nested calls have returned.
    link.peer.sendText(u"D<Ґ>"_s);
    QVERIFY(waitUntil(has(u"D"_s)));

    QCOMPARE(link.dispatched,
             (QStringList{u"$Mess=one"_s, u"A"_s, u"$Mess=two"_s, u"B"_s, u"C"_s, u"D"_s}));
    QCOMPARE(link.prompter.texts(), (QStringList{u"one"_s, u"two"_s}));
    QCOMPARE(link.receiver->sRecvBuffer(), QString());
}

void TestReceiveLoop::cyrillicArrivesAsLetters()
{
    Link link;
    QVERIFY(link.open());
    QByteArray bytes("$Mess=");
    QString letters;
    // Windows-1251 holds А to я in one run: C0 is U+0410 (А), E0 is U+0430 (а) and FF is U+044F
    // (я). Ё and ё lie outside it, at A8 and B8, and are added separately.
    for (int b = 0xC0; b <= 0xFF; ++b) {
        bytes += char(b);
        letters += QChar(0x0410 + (b - 0xC0));
    }
    bytes += QByteArray::fromHex("A8 B8 3C A5 3E");
    letters += u"Ёё"_s;

    link.peer.send(bytes);
    QVERIFY(waitUntil([&] { return !link.prompter.boxes.isEmpty(); }));
    QCOMPARE(link.prompter.texts(), QStringList{letters});
    QVERIFY(letters.startsWith(u"АБВ"_s) && letters.endsWith(u"эюяЁё"_s));
}

void TestReceiveLoop::lastMessagesComeBeforeTheServersClose()
{
    Link link;
    QVERIFY(link.open());
    // The close goes into the same list as the messages, so one comparison covers their order.
    connect(&link.wC, &SocketComponent::CloseEvent, this,
            [&link] { link.dispatched << u"(closed)"_s; });

    link.peer.sendText(u"$Dishes=a<Ґ>$Mess=bye<Ґ>"_s);
    link.peer.closeClient();
    QVERIFY(waitUntil([&] { return link.dispatched.contains(u"(closed)"_s); }));

    QCOMPARE(link.dispatched, (QStringList{u"$Dishes=a"_s, u"$Mess=bye"_s, u"(closed)"_s}));
}

void TestReceiveLoop::oversizedMessageIsDroppedAndLoggedOnce()
{
    Link link(64);
    QVERIFY(link.open());
    const QByteArray piece(50, 'x');
    link.peer.send(piece);
    // Waiting here makes sure that 50 characters are accepted under the limit of 64 before the
    // next piece brings the total to 100.
    QVERIFY(waitUntil([&] { return link.receiver->sRecvBuffer().size() == 50; }));
    link.peer.send(piece); // grows past the limit
    QVERIFY(waitUntil([&] { return link.logLines.size() == 1; }));
    // These 400 characters and the x below still belong to the dropped message, so they must cause
    // neither a second log line nor a dispatch. Only the next <Ґ> ends the dropping.
    for (int i = 0; i < 8; ++i)
        link.peer.send(piece);
    link.peer.sendText(u"x<Ґ>$after<Ґ>"_s);
    QVERIFY(waitUntil([&] { return !link.dispatched.isEmpty(); }));

    QCOMPARE(link.dispatched, QStringList{u"$after"_s});
    QCOMPARE(link.logLines, (QStringList{u"Сообщение сервера длиннее 64 байт отброшено"_s,
                                         u"Неизвестная команда сервера: $after"_s}));
}

void TestReceiveLoop::limitIsSixteenMiB_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<bool>("dispatched");
    // This is 16777216 characters without the terminator, so the three characters of <Ґ> must not
    // count towards the limit.
    QTest::newRow("16 MiB is handled") << qsizetype(16 * 1024 * 1024) << true;
    QTest::newRow("one more is dropped") << qsizetype(16 * 1024 * 1024 + 1) << false;
}

void TestReceiveLoop::limitIsSixteenMiB()
{
    QFETCH(qsizetype, length);
    QFETCH(bool, dispatched);

    SocketComponent wC;
    ServerLog log;
    // Stays -1 when nothing is dispatched, which differs from the 0 of an empty message.
    qsizetype got = -1;
    Receiver receiver(wC, log, [&](const QString& message) { got = message.size(); });
    const QString piece(64 * 1024, u'щ');
    QString message;
    while (message.size() < length)
        message += piece;
    // The first row fills exactly 256 pieces of 65536; the second needs a 257th, cut back to one
    // character.
    message.truncate(length);
    // mid() stops at the end of the text, so the last slice may be shorter: 356 characters in the
    // first row.
    for (qsizetype at = 0; at < message.size(); at += 1460)
        receiver.receive(QStringView(message).mid(at, 1460));
    receiver.receive(u"<Ґ>"_s);

    QCOMPARE(got, dispatched ? length : qsizetype(-1));
    QCOMPARE(log.text().contains(u"Сообщение сервера длиннее 16 МиБ отброшено"_s), !dispatched);
    // The buffer must end up empty after a dropped message as well as after a dispatched one.
    QCOMPARE(receiver.sRecvBuffer(), QString());
}

QTEST_MAIN(TestReceiveLoop)
#include "tst_receive_loop.moc"
