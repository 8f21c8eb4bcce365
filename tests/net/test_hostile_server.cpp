// A scripted server on 127.0.0.1 plays against the whole client as main() builds it (scripted
// boxes, offscreen): oversized, endless, flooding, random and badly ended streams, resets,
// silence, every byte value, markup, and boxes nobody answers. After each, the messages that
// follow are dispatched exactly once and in order; "$Mess=" boxes are the probes that show it.
#include "ClientProgram.h"
#include "Codec1251.h"
#include "ConnectionFixture.h"
#include "PrinterAccess.h"
#include "Prompter.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString kLostConnection = u"Потеряно соединение с сервером!"_s;

// The whole client over a settings file of its own that points at the peer.
struct Client : ProgramFixture {
    explicit Client(LoopbackPeer& server, Prompter* boxes = nullptr)
        : ProgramFixture(withBoxes(boxes))
        , peer(server)
    {
        storeServer(peer.port());
        program.start();
        // As if the user had opened the connection window: its log box and buttons are read.
        program.connectionWindow().ensureControls();
    }
    static Options withBoxes(Prompter* boxes)
    {
        Options options;
        options.boxes = boxes;
        return options;
    }

    // Connected, and the request for the bases has arrived.
    bool connected() { return peer.waitForClient() && peer.waitForBytes(17); }

    // The texts of the "$Mess=" probes shown so far.
    QStringList probes() const
    {
        QStringList out;
        for (const QString& text : prompter.texts()) {
            if (text.startsWith(u"probe"_s))
                out << text;
        }
        return out;
    }
    bool hasProbe(const QString& text) const { return prompter.texts().contains(text); }

    QString logBox()
    {
        auto* box = program.connectionWindow().findChild<QPlainTextEdit*>(u"lStatus"_s);
        return box ? box->toPlainText() : QString();
    }

    // Reconnects with the connect button, as the user does, and waits for the new connection.
    bool reconnect()
    {
        const int before = peer.clientCount();
        auto* button = program.connectionWindow().findChild<QPushButton*>(u"cCon"_s);
        if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }))
            return false;
        button->click();
        return QTest::qWaitFor([&] { return peer.clientCount() > before; }) && connected();
    }

    LoopbackPeer& peer;
};

QByteArray probe(const QString& text)
{
    return codec1251::encode(u"$Mess="_s + text + u"<Ґ>"_s);
}

QStringList entries(const QString& listName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* list = top->findChild<QAbstractItemView*>(listName)) {
            QStringList out;
            for (int row = 0; row < list->model()->rowCount(); ++row)
                out << list->model()->index(row, 0).data().toString();
            return out;
        }
    }
    return {};
}

// The peak resident size of this process so far, in KiB.
long peakResidentKiB()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#else
    return 0;
#endif
}

// Real message boxes, each closed by its OK button once it shows, after its text format and
// text have been recorded.
class InspectedBoxes final : public Prompter {
public:
    BoxAnswer message(const QString& text, const QString& title, BoxIcon icon,
                      BoxButtons buttons) override
    {
        QTimer::singleShot(0, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            formats << box->textFormat();
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        return m_real.message(text, title, icon, buttons);
    }
    std::optional<QString> input(const QString&, const QString&) override { return {}; }

    QList<Qt::TextFormat> formats;
    QStringList texts;

private:
    QtPrompter m_real;
};

} // namespace

class TestHostileServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void messagePastTheSizeLimitThenAValidOne();
    void gigabyteWithoutTerminator();
    void hundredThousandSmallMessages();
    void randomBytes();
    void connectionEndsMidMessageThenReconnection_data();
    void connectionEndsMidMessageThenReconnection();
    void silentServer();
    void everyByteValueInNames();
    void markupInServerTextsStaysText();
    void closeWhileABoxIsOpen();
    void boxesLeftUnansweredPastTheNestingBound();

private:
    std::unique_ptr<LoopbackPeer> m_peer;
};

void TestHostileServer::init()
{
    m_peer = std::make_unique<LoopbackPeer>();
    QVERIFY(m_peer->listen());
}

void TestHostileServer::cleanup()
{
    m_peer.reset();
}

void TestHostileServer::messagePastTheSizeLimitThenAValidOne()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    const QByteArray tooLong(16 * 1024 * 1024 + 1, 'x');
    m_peer->send(tooLong + "<\xA5>" + probe(u"probe 1"_s) + tooLong + "<");
    m_peer->send("\xA5>" + probe(u"probe 2"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe 2"_s); }, 20000));

    QCOMPARE(client.probes(), (QStringList{u"probe 1"_s, u"probe 2"_s}));
    QTRY_COMPARE(client.logBox().count(u"Сообщение сервера длиннее 16 МиБ отброшено"_s), 2);
}

// Streamed in 1 MiB chunks as fast as the client takes them, the next one only written once
// the previous has gone: neither side ever holds the gigabyte.
void TestHostileServer::gigabyteWithoutTerminator()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    const long peakBefore = peakResidentKiB();
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += "ab<\xA5"; // near-terminators all the way, never a whole one
    constexpr int kChunks = 1024;
    int written = 0;
    QTcpSocket* socket = m_peer->client();
    const auto refill = [&] {
        while (written < kChunks && socket->bytesToWrite() < 4 * chunk.size()) {
            socket->write(chunk);
            ++written;
        }
        if (written == kChunks && socket->bytesToWrite() == 0) {
            socket->write(QByteArray(">") + probe(u"probe after"_s));
            ++written;
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, refill);
    // The event loop runs as the program's does, never sleeping between events: a wait that
    // polls would let the client read one slice per poll.
    QEventLoop loop;
    client.prompter.whileOpen = [&](const ScriptedPrompter::Box& box) {
        if (box.text == u"probe after"_s)
            loop.quit();
    };
    QTimer::singleShot(50000, &loop, &QEventLoop::quit);
    refill();
    loop.exec();
    QVERIFY(client.hasProbe(u"probe after"_s));

    QCOMPARE(client.probes(), QStringList{u"probe after"_s});
    QTRY_VERIFY(client.logBox().contains(u"Сообщение сервера длиннее 16 МиБ отброшено"_s));
    // The gigabyte as text would be two.
    QVERIFY2(peakResidentKiB() - peakBefore < 256 * 1024,
             qPrintable(u"peak grew by %1 KiB"_s.arg(peakResidentKiB() - peakBefore)));
}

void TestHostileServer::hundredThousandSmallMessages()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    constexpr int kCount = 100000;
    QStringList expected;
    QByteArray stream;
    for (int i = 0; i < kCount; ++i) {
        expected << u"probe %1"_s.arg(i);
        stream += probe(expected.last());
    }
    m_peer->send(stream);
    QVERIFY(QTest::qWaitFor([&] { return client.prompter.boxes.size() >= kCount; }, 30000));
    m_peer->send("$BB=\xC1<TB>1<\xA5>" + probe(u"probe after"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe after"_s); }));

    QCOMPARE(client.probes(), expected + QStringList{u"probe after"_s});
    QCOMPARE(entries(u"lBases"_s), QStringList{u"Б"_s});
}

void TestHostileServer::randomBytes()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    QRandomGenerator random(12345);
    QByteArray noise(1024 * 1024, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random.bounded(256));
    // Terminators now and then, so the noise also comes as many messages of every kind.
    for (qsizetype at = 1000; at + 3 < noise.size(); at += 1000 + random.bounded(1000))
        noise.replace(at, 3, "<\xA5>");
    m_peer->send(noise + "<\xA5>" + probe(u"probe after"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe after"_s); }, 20000));

    QCOMPARE(client.prompter.texts().count(u"probe after"_s), 1);
    QCOMPARE(client.prompter.texts().last(), u"probe after"_s);
}

void TestHostileServer::connectionEndsMidMessageThenReconnection_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("the server closes") << false;
    QTest::newRow("the connection is reset") << true;
}

// The unfinished message of the old connection is not glued to the first one of the new.
void TestHostileServer::connectionEndsMidMessageThenReconnection()
{
    QFETCH(bool, reset);
    Client client(*m_peer);
    QVERIFY(client.connected());
    m_peer->send(probe(u"probe 1"_s) + "$BB=halb");
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe 1"_s); }));
    if (reset)
        m_peer->resetClient();
    else
        m_peer->closeClient();
    QVERIFY(client.reconnect());
    m_peer->send("$BB=\xC1\xE0\xE7\xE0<TB>1<\xA5>" + probe(u"probe 2"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe 2"_s); }));

    QCOMPARE(client.probes(), (QStringList{u"probe 1"_s, u"probe 2"_s}));
    QCOMPARE(entries(u"lBases"_s), QStringList{u"База"_s});
    QTRY_VERIFY(
        client.logBox().contains(u"Отброшен незавершённый остаток сообщения (знаков: 8)"_s));
}

void TestHostileServer::silentServer()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    int turns = 0;
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] { ++turns; });
    ticks.start(10);
    QTest::qWait(300);
    QVERIFY(turns > 5);
    QCOMPARE(client.prompter.boxes.size(), 0);
    QVERIFY(client.program.connectionWindow().findChild<QPushButton*>(u"cDisCon"_s)->isEnabled());

    m_peer->send(probe(u"probe 1"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe 1"_s); }));
    QCOMPARE(client.probes(), QStringList{u"probe 1"_s});
}

// Each byte is one character on the way in, and the same byte on the way back.
void TestHostileServer::everyByteValueInNames()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    QByteArray name;
    for (int b = 0; b < 256; ++b)
        name += char(b);
    m_peer->clearReceived();
    m_peer->send("$BB=" + name + "<TB>1<EB>plain<TB>2<\xA5>");
    const QByteArray request = "$GetDishes=" + name + "<\xA5>";
    QVERIFY(QTest::qWaitFor([&] { return m_peer->received().contains(request); }));
    m_peer->send("$Dishes=" + name + "<BL>x<\xA5>" + probe(u"probe after"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe after"_s); }));

    const QString text = codec1251::decode(name);
    QCOMPARE(text.size(), 256);
    QCOMPARE(entries(u"lBases"_s), (QStringList{text, u"plain"_s}));
    QCOMPARE(entries(u"lDishes"_s), (QStringList{text, u"x"_s}));
    QCOMPARE(client.probes(), QStringList{u"probe after"_s});
}

// Server text is never rendered: not in a box, a list, a label or the log.
void TestHostileServer::markupInServerTextsStaysText()
{
    InspectedBoxes boxes;
    Client client(*m_peer, &boxes);
    QVERIFY(client.connected());
    const QString markup = u"<b>жир</b><i>н</i><a href=\"x\">ы</a><br><img src=\"y\">&amp;"_s;
    const QByteArray wire = codec1251::encode(markup);
    m_peer->send("$BB=" + wire + "<TB>1<\xA5>");
    QVERIFY(QTest::qWaitFor([&] { return m_peer->received().contains("$GetDishes="); }));
    m_peer->send("$Dishes=" + wire + "<\xA5>$" + wire + "<\xA5>$Mess=" + wire + "<\xA5>");
    QVERIFY(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }));

    QCOMPARE(boxes.texts, QStringList{markup});
    QCOMPARE(boxes.formats, QList<Qt::TextFormat>{Qt::PlainText});
    QCOMPARE(entries(u"lBases"_s), QStringList{markup});
    QCOMPARE(entries(u"lDishes"_s), QStringList{markup});
    QTRY_VERIFY(client.logBox().contains(u"Неизвестная команда сервера: $"_s + markup));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            if (label->text().contains(u'<'))
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }
}

// The server goes while a box is open: what it sent before is shown inside that box, the
// question about reconnecting too, and after the user reconnects the next message comes once.
void TestHostileServer::closeWhileABoxIsOpen()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    client.prompter.whileOpen = [&](const ScriptedPrompter::Box& box) {
        if (box.text != u"probe 1"_s)
            return;
        m_peer->send(probe(u"probe 2"_s) + "$Mess=unfini");
        m_peer->closeClient();
        QVERIFY(QTest::qWaitFor(
            [&] { return client.prompter.texts().last().startsWith(kLostConnection); }));
    };
    m_peer->send(probe(u"probe 1"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.prompter.boxes.size() == 3; }));
    client.prompter.whileOpen = nullptr;
    QVERIFY(client.reconnect());
    m_peer->send(probe(u"probe 3"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe 3"_s); }));

    const QStringList texts = client.prompter.texts();
    QCOMPARE(texts.size(), 4);
    QCOMPARE(texts.mid(0, 2), (QStringList{u"probe 1"_s, u"probe 2"_s}));
    QVERIFY(texts[2].startsWith(kLostConnection));
    QCOMPARE(texts[3], u"probe 3"_s);
}

// Administrator lines a few milliseconds apart to a user who is away: at most sixteen boxes
// are open at once, the rest wait in order, and each is shown once when its turn comes.
void TestHostileServer::boxesLeftUnansweredPastTheNestingBound()
{
    Client client(*m_peer);
    QVERIFY(client.connected());
    constexpr int kCount = 40;
    int open = 0;
    int mostOpen = 0;
    bool back = false;
    client.prompter.whileOpen = [&](const ScriptedPrompter::Box&) {
        mostOpen = std::max(mostOpen, ++open);
        QVERIFY(QTest::qWaitFor([&] { return back; }, 20000));
        --open;
    };
    QStringList expected;
    for (int i = 0; i < kCount; ++i)
        expected << u"probe %1"_s.arg(i);
    // The boxes' own event loops run the server's ticks: the test's loop is below them all.
    int sent = 0;
    QElapsedTimer sinceLast;
    int openWhenBack = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        if (sent < kCount) {
            m_peer->send(probe(expected[sent++]));
            sinceLast.start();
        } else if (!back && sinceLast.elapsed() > 200) {
            openWhenBack = open;
            back = true;
        }
    });
    tick.start(3);
    QVERIFY(QTest::qWaitFor([&] { return client.probes().size() == kCount; }, 20000));
    tick.stop();
    client.prompter.whileOpen = nullptr;
    m_peer->send(probe(u"probe after"_s));
    QVERIFY(QTest::qWaitFor([&] { return client.hasProbe(u"probe after"_s); }));

    QCOMPARE(openWhenBack, 16);
    QCOMPARE(mostOpen, 16);
    QCOMPARE(client.probes(), expected + QStringList{u"probe after"_s});
}

QTEST_MAIN(TestHostileServer)
#include "test_hostile_server.moc"
