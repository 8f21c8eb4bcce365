// The receive loop and the dispatcher over random chunks, with boxes that open inside boxes:
// every "$Mess=" and "$No_Fiz_NormDB" box takes the next chunk as an arrival during its own
// event loop, as a modal box does, and some chunks start a new connection. Whatever the input,
// every complete message must be dispatched exactly once, in arrival order, none longer than
// the limit, with at most sixteen boxes open at once; a new connection drops only the
// unfinished message.

#include "Codec1251.h"
#include "Framer.h"
#include "Prompter.h"
#include "Receiver.h"
#include "ServerCommands.h"
#include "ServerLog.h"
#include "ServerSocket.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

class NoTarget final : public ServerCommandTarget {
public:
    void basesReceived(QStringView) override {}
    void dishesReceived(QStringView) override {}
    void compositionReceived(QStringView) override {}
    void normTableReceived(QStringView) override {}
};

// One step of the server's script: some bytes, perhaps after a new connection; a box that
// delivers the step may also give the event loop a turn, as a modal box's loop does.
struct Step {
    bool newConnection = false;
    bool turnInBox = false;
    QByteArray bytes;
};

// What the messages must be, worked out from the whole script without the framer.
class Model {
public:
    explicit Model(qsizetype limit)
        : m_limit(limit)
    {
    }
    void feed(QByteArrayView bytes)
    {
        m_rest += codec1251::decode(bytes);
        qsizetype at;
        while ((at = m_rest.indexOf(kTerminator)) >= 0) {
            if (at <= m_limit)
                expected << m_rest.left(at);
            m_rest.remove(0, at + kTerminator.size());
        }
    }
    void newConnection() { m_rest.clear(); }
    QStringList expected;

private:
    qsizetype m_limit;
    QString m_rest;
};

// Boxes whose event loop delivers the script's next step.
class NestingPrompter final : public Prompter {
public:
    std::function<void()> duringBox;
    int open = 0;
    int mostOpen = 0;

    BoxAnswer message(const QString&, const QString&, BoxIcon, BoxButtons buttons) override
    {
        mostOpen = std::max(mostOpen, ++open);
        if (duringBox)
            duringBox();
        --open;
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    }
    std::optional<QString> input(const QString&, const QString&) override { return {}; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const qsizetype limit =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<qsizetype>(0, 40) : Framer::kDefaultLimit;
    // A zero slice yields after every message, so the continuations meet the nesting.
    const bool yieldAlways = in.ConsumeBool();
    std::deque<Step> script;
    while (in.remaining_bytes() > 0) {
        Step step;
        step.newConnection = in.ConsumeIntegralInRange(0, 15) == 0;
        step.turnInBox = in.ConsumeBool();
        const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 32));
        step.bytes = QByteArray(chunk.data(), qsizetype(chunk.size()));
        script.push_back(std::move(step));
    }

    ServerSocket socket;
    ServerLog log;
    NestingPrompter prompter;
    NoTarget target;
    Model model(limit);
    QStringList dispatched;
    Receiver receiver(
        socket, log,
        [&](const FramedMessage& message) {
            dispatched << message.text;
            dispatchServerCommand(message.text, target, prompter, log);
        },
        nullptr, limit);
    if (yieldAlways)
        receiver.setDispatchSlice(std::chrono::milliseconds(0));

    const auto nextStep = [&] {
        Step step = std::move(script.front());
        script.pop_front();
        if (step.newConnection) {
            model.newConnection();
            Q_EMIT socket.connected();
        }
        model.feed(step.bytes);
        receiver.receive(step.bytes);
    };
    prompter.duringBox = [&] {
        if (script.empty())
            return;
        const bool turn = script.front().turnInBox;
        nextStep();
        if (turn)
            QCoreApplication::processEvents();
    };
    while (!script.empty())
        nextStep();
    // A long run goes on after the event loop's turn.
    for (qsizetype turn = 0;
         turn <= model.expected.size() && dispatched.size() < model.expected.size(); ++turn)
        QCoreApplication::processEvents();

    check(dispatched == model.expected);
    check(prompter.mostOpen <= Receiver::kMaxNesting);
    check(prompter.open == 0);
    return 0;
}
