/*
 * Checks what sendCommand puts on the wire and what it shows when sending fails. One test connects
 * a real socket to a loopback peer and compares the bytes that arrive, another sends without an
 * open connection, and a third replaces the socket with a function that returns chosen errors.
 * Data rows feed the test bodies, and a scripted prompter collects the message boxes for
 * comparison.
 */
#include "LoopbackPeer.h"
#include "ScriptedPrompter.h"
#include "SendCommand.h"
#include "ServerSocket.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A socket that is really closed and error 40006 are both held to this one wording.
const QString kLostConnection =
    u"Потеряно подключение к серверу\nповторите попытку подключения\nВозможно сервер занят"_s;

} // namespace

class TestSendCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void goesOutFramedInWindows1251_data();
    void goesOutFramedInWindows1251();
    void withoutConnectionShowsTheLostConnectionBox_data();
    void withoutConnectionShowsTheLostConnectionBox();
    void sendErrorsAreShown_data();
    void sendErrorsAreShown();

private:
    bool connectToPeer(ServerSocket& socket, LoopbackPeer& peer);
};

// Returns true only when both ends have seen the connection, since a client in state Connected
// does not prove that the peer has accepted it. Listening comes first because the client needs the
// peer's port.
bool TestSendCommand::connectToPeer(ServerSocket& socket, LoopbackPeer& peer)
{
    if (!peer.listen())
        return false;
    socket.connectToServer(u"127.0.0.1"_s, peer.portText());
    return QTest::qWaitFor([&] { return socket.state() == ServerSocket::State::Connected; }) &&
           peer.waitForClient();
}

// Ґ is byte A5 in Windows-1251, so each row ends with the terminator <Ґ> as 3C A5 3E.
void TestSendCommand::goesOutFramedInWindows1251_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("request for the bases")
        << u"$GetDishTables"_s
        << QByteArray::fromHex("24 47 65 74 44 69 73 68 54 61 62 6C 65 73 3C A5 3E");
    QTest::newRow("Cyrillic base name")
        << u"$GetDishes=Бульон"_s
        << QByteArray("$GetDishes=") + QByteArray::fromHex("C1 F3 EB FC EE ED 3C A5 3E");
    QTest::newRow("empty command sends the terminator alone")
        << u""_s << QByteArray::fromHex("3C A5 3E");
    QTest::newRow("a terminator inside is sent unchanged")
        << u"a<Ґ>b"_s << QByteArray::fromHex("61 3C A5 3E 62 3C A5 3E");
    // ё and € have the single bytes B8 and 88, while ✓ has none and goes out as 3F, so each
    // character still takes one byte.
    QTest::newRow("letters outside the code page become ?")
        << u"$Mess=ё€✓"_s << QByteArray("$Mess=") + QByteArray::fromHex("B8 88 3F 3C A5 3E");
}

void TestSendCommand::goesOutFramedInWindows1251()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, bytes);

    LoopbackPeer peer;
    ServerSocket socket;
    QVERIFY(connectToPeer(socket, peer));
    ScriptedPrompter prompter;

    sendCommand(socket, prompter, command);
    // The bytes arrive asynchronously, so they are awaited by count before the comparison.
    QVERIFY(peer.waitForBytes(bytes.size()));
    QCOMPARE(peer.received().toHex(' '), bytes.toHex(' '));
    QCOMPARE(prompter.boxes.size(), 0);
}

void TestSendCommand::withoutConnectionShowsTheLostConnectionBox_data()
{
    QTest::addColumn<bool>("connectFirst");
    QTest::newRow("never connected") << false;
    QTest::newRow("closed after connecting") << true;
}

void TestSendCommand::withoutConnectionShowsTheLostConnectionBox()
{
    QFETCH(bool, connectFirst);

    LoopbackPeer peer;
    ServerSocket socket;
    if (connectFirst) {
        QVERIFY(connectToPeer(socket, peer));
        socket.close();
    }
    ScriptedPrompter prompter;

    sendCommand(socket, prompter, u"$GetDishTables"_s);

    QCOMPARE(prompter.boxes.size(), 1);
    const ScriptedPrompter::Box& box = prompter.boxes.first();
    QCOMPARE(box,
             (ScriptedPrompter::Box{kLostConnection, u"Tavrel"_s, BoxIcon::None, BoxButtons::Ok}));
    // Closed is expected in both rows: a failed send must not start a new connection.
    QCOMPARE(socket.state(), ServerSocket::State::Closed);
    if (connectFirst) {
        // The peer sees the connection end after anything sent before it.
        QVERIFY(QTest::qWaitFor(
            [&] { return peer.client()->state() != QAbstractSocket::ConnectedState; }));
        QCOMPARE(peer.received(), QByteArray());
    }
}

void TestSendCommand::sendErrorsAreShown_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<BoxIcon>("icon");

    // Of these rows, only 40006 replaces the error's own description with the lost-connection
    // text, and it also drops the icon.
    QTest::newRow("no connection open") << 40006 << u"Соединение не в том состоянии"_s
                                        << kLostConnection << u"Tavrel"_s << BoxIcon::None;
    QTest::newRow("connection aborted")
        << 10053 << u"Подключение прервано"_s
        << u"Ошибка отправки запроса!\nПодключение прервано\nDish_Cli\nSendCommand\nКод: 10053"_s
        << u"Кводима"_s << BoxIcon::Critical;
    // An empty description keeps its line, which leaves two line breaks in a row before Dish_Cli.
    QTest::newRow("no description")
        << 10055 << u""_s << u"Ошибка отправки запроса!\n\nDish_Cli\nSendCommand\nКод: 10055"_s
        << u"Кводима"_s << BoxIcon::Critical;
}

void TestSendCommand::sendErrorsAreShown()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(BoxIcon, icon);

    QStringList handed;
    const SendFunction failing = [&](const QString& framed) {
        handed << framed;
        return SocketResult{number, description};
    };
    ScriptedPrompter prompter;

    sendCommand(failing, prompter, u"$Get_Man_Norm"_s);

    // The single entry shows that a failed send is not retried and that the terminator is already
    // in place when the send function gets the text.
    QCOMPARE(handed, QStringList{u"$Get_Man_Norm<Ґ>"_s});
    QCOMPARE(prompter.boxes.size(), 1);
    QCOMPARE(prompter.boxes.first(), (ScriptedPrompter::Box{text, title, icon, BoxButtons::Ok}));
}

QTEST_MAIN(TestSendCommand)
#include "test_send_command.moc"
