// The receive path through the real program, from bytes a peer sends over TCP on 127.0.0.1 to
// the windows painted, beside floors in plain Qt that receive the same bytes over their own TCP
// connection; each round times the path once and its floor once, in turns. The program is the
// one main() builds, its calculation and connection windows shown offscreen.
//  - one 16 MiB unknown command, to its line in the painted log box, against a QTcpSocket whose
//    bytes are searched for the terminator, the command's start kept and decoded and the rest
//    counted, the same capped line appended to a shown QPlainTextEdit of the log box's size,
//    painted;
//  - 100,000 typical messages (compositions, norm tables, dish lists of ten names, unknown
//    commands) into the shown windows, against each message split once and the same texts set on
//    the same widgets;
//  - after a 16 MiB unknown command has arrived up to its terminator: how soon the next message
//    is in the log box once the terminator and that message come, and the process's peak
//    memory over the message's size on the wire (the storage the receive path keeps between
//    long messages counted in).

#include "Codec1251.h"
#include "Interleaved.h"
#include "ReceivingProgram.h"
#include "ServerLog.h"
#include "TypicalMessages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>

#include <memory>
#include <optional>

namespace {

double elapsedMs(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The log line of an unknown command of the given length, capped as the log caps it, from its
// start (at least the kept characters of it).
QString cappedLine(QStringView start, qsizetype messageLength)
{
    const qsizetype length = kUnknownHead.size() + messageLength;
    if (length <= ServerLog::kMaxLineLength)
        return kUnknownHead + start.toString();
    QString line = kUnknownHead;
    line += start.first(ServerLog::kMaxLineLength - kUnknownHead.size());
    line += QStringLiteral("… (%1 знаков)").arg(length);
    return line;
}

QString cappedLine(QStringView message)
{
    return cappedLine(message, message.size());
}

// The least a receiver that shows an unknown command's capped line does with its bytes: it
// keeps the command's start, counts the rest, and looks for the terminator in the bytes (a
// vectorised search, the terminator split between reads included).
class StartKeeper {
public:
    // The line once the terminator has come, or nothing.
    std::optional<QString> take(QByteArrayView bytes)
    {
        constexpr qsizetype keep = ServerLog::kMaxLineLength;
        static constexpr char terminator[] = "<\xA5>";
        QByteArray joint = m_tail;
        joint += bytes.first(std::min<qsizetype>(2, bytes.size()));
        qsizetype end = joint.indexOf(terminator);
        if (end >= 0) {
            end -= m_tail.size(); // in bytes, may be before its start
        } else if (end = bytes.indexOf(QByteArrayView(terminator)); end < 0) {
            if (m_start.size() < keep)
                m_start += bytes.first(std::min(keep - m_start.size(), bytes.size()));
            m_length += bytes.size();
            m_tail = bytes.last(std::min<qsizetype>(2, bytes.size())).toByteArray();
            return std::nullopt;
        }
        if (end > 0 && m_start.size() < keep)
            m_start += bytes.first(std::min(keep - m_start.size(), end));
        const qsizetype length = m_length + end;
        const QString start = codec1251::decode(m_start);
        m_start.clear();
        m_tail.clear();
        m_length = 0;
        return cappedLine(start, length);
    }

private:
    QByteArray m_start;
    QByteArray m_tail;
    qsizetype m_length = 0;
};

struct Scenes {
    ReceivingProgram program;
    FloorLink link;
    QWidget floorWindow;
    QPlainTextEdit* floorBox = new QPlainTextEdit(&floorWindow);
    std::function<void(QStringView)> floorHandler;

    Scenes()
    {
        QPlainTextEdit& real = program.logBox();
        floorWindow.resize(program.connection().size());
        floorBox->setGeometry(real.geometry());
        floorBox->setFont(real.font());
        floorBox->setReadOnly(true);
        floorWindow.show();
        link.onMessage = [this](QStringView message) { floorHandler(message); };
        settle();
    }
    bool ready() const { return program.scene.failure.isEmpty() && link.connected(); }
};

std::unique_ptr<Scenes> theScenes;

Scenes& scenes()
{
    if (!theScenes)
        theScenes = std::make_unique<Scenes>();
    return *theScenes;
}

// One 16 MiB unknown command

struct Big {
    QString message = longCommand(16 * kMiB - 3);
    QByteArray bytes = onTheWire(message);
    QString line = cappedLine(message);
};

interleaved::Round bigPath(std::shared_ptr<Big> big)
{
    return [big] {
        ReceivingProgram& program = scenes().program;
        settle();
        const qsizetype before = program.logged;
        QElapsedTimer clock;
        clock.start();
        program.scene.peer.send(big->bytes);
        if (!spinUntil([&] { return program.logged > before; }))
            return -1.0;
        settle();
        const double ms = elapsedMs(clock);
        const bool shown = program.logged == before + 1 && program.lastLogged == big->line &&
                           program.logBox().document()->lastBlock().text() == big->line;
        return shown ? ms : -1.0;
    };
}

interleaved::Round bigFloor(std::shared_ptr<Big> big)
{
    return [big] {
        Scenes& s = scenes();
        bool done = false;
        StartKeeper keeper;
        s.link.onBytes = [&](QByteArrayView bytes) {
            if (const std::optional<QString> line = keeper.take(bytes)) {
                s.floorBox->appendPlainText(*line);
                done = true;
            }
        };
        settle();
        QElapsedTimer clock;
        clock.start();
        s.link.peer.send(big->bytes);
        const bool arrived = spinUntil([&] { return done; });
        s.link.onBytes = nullptr;
        if (!arrived)
            return -1.0;
        settle();
        const double ms = elapsedMs(clock);
        return s.floorBox->document()->lastBlock().text() == big->line ? ms : -1.0;
    };
}

// 100,000 typical messages

interleaved::Round typicalPath(std::shared_ptr<Typical> typical)
{
    return [typical] {
        ReceivingProgram& program = scenes().program;
        settle();
        program.lastLogged.clear();
        QElapsedTimer clock;
        clock.start();
        program.scene.peer.send(typical->bytes);
        if (!spinUntil([&] { return program.lastLogged == typical->lastLine; }))
            return -1.0;
        settle();
        const double ms = elapsedMs(clock);
        return program.scene.prompter.boxes == 0 ? ms : -1.0;
    };
}

interleaved::Round typicalFloor(std::shared_ptr<Typical> typical)
{
    auto floor = std::make_shared<TypicalFloor>(scenes().program, *typical);
    return [typical, floor] {
        Scenes& s = scenes();
        s.floorHandler = [&](QStringView message) { floor->handle(message); };
        s.link.onReadDone = [&] { floor->readDone(); };
        floor->restart();
        settle();
        QElapsedTimer clock;
        clock.start();
        s.link.peer.send(typical->bytes);
        const bool arrived = spinUntil([&] { return floor->done(); });
        s.link.onReadDone = nullptr;
        if (!arrived)
            return -1.0;
        settle();
        return elapsedMs(clock);
    };
}

// The next message after a 16 MiB one

struct Answer {
    QByteArray body; // the long message without its terminator
    QByteArray rest = onTheWire(QStringLiteral("$Состояние=после длинного"));
    QString nextLine = kUnknownHead + QStringLiteral("$Состояние=после длинного");
    qint64 baseline = 0; // resident before the first long message
    Answer()
    {
        body = codec1251::encode(longCommand(16 * kMiB - 3));
        rest.prepend(codec1251::encode(u"<\u0490>"));
    }
};

// Returns the time to the next message's line, or the peak memory over the message's size.
double nextAfterLong(Answer& answer, bool memory)
{
    ReceivingProgram& program = scenes().program;
    LoopbackPeer& peer = program.scene.peer;
    QPlainTextEdit& box = program.logBox();
    settle();
    if (answer.baseline == 0) {
        restartPeak();
        answer.baseline = resident().now;
    }
    restartPeak();
    // The long message up to its terminator: all of it in the client before the clock starts.
    peer.send(answer.body);
    if (!spinUntil([&] { return peer.client()->bytesToWrite() == 0; }))
        return -1;
    settle();
    const qsizetype logged = program.logged;
    QElapsedTimer clock;
    clock.start();
    peer.send(answer.rest);
    if (!spinUntil([&] {
            return program.logged == logged + 2 &&
                   box.document()->lastBlock().text() == answer.nextLine;
        }))
        return -1;
    const double ms = elapsedMs(clock);
    settle();
    const double peak = double(resident().peak - answer.baseline);
    return memory ? peak / double(answer.body.size() + answer.rest.size()) : ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using interleaved::Case;
    using interleaved::Round;

    auto answer = std::make_shared<Answer>();
    // First, while no long message has been through: the peak counts everything the first one
    // leaves behind.
    interleaved::add(
        "long/next-message-memory",
        Case{"16 MiB unknown command: peak memory / its wire size", "x", 0, 2.0, {}, {}, {}}, 7,
        [answer] {
            return scenes().ready() ? Round([answer] { return nextAfterLong(*answer, true); })
                                    : interleaved::failing();
        },
        {});
    interleaved::add(
        "long/next-message-time",
        Case{"16 MiB unknown command -> the next message answered", "ms", 0, 20.0, {}, {}, {}}, 7,
        [answer] {
            return scenes().ready() ? Round([answer] { return nextAfterLong(*answer, false); })
                                    : interleaved::failing();
        },
        {});
    auto big = std::make_shared<Big>();
    interleaved::add(
        "receive/16MiB",
        Case{"one 16 MiB unknown command over TCP -> its log line painted",
             "ms",
             1.3,
             0,
             {},
             {},
             {}},
        7, [big] { return scenes().ready() ? bigPath(big) : interleaved::failing(); },
        [big] { return bigFloor(big); });
    auto typical = std::make_shared<Typical>();
    interleaved::add(
        "receive/typical",
        Case{"100,000 typical messages over TCP -> the windows painted", "ms", 1.5, 0, {}, {}, {}},
        7,
        [typical] {
            if (!scenes().ready())
                return interleaved::failing();
            *typical = typicalMessages(scenes().program);
            return typicalPath(typical);
        },
        [typical] { return typicalFloor(typical); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    interleaved::printTable("Receive path against its floors");
    theScenes.reset();
    return 0;
}
