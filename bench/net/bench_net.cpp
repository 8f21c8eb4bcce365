// The receive path through the real program beside floors measured in the same run over the same
// bytes. The program is the one main() builds, connected to a peer on 127.0.0.1, its calculation
// and connection windows shown offscreen. The first two cases hand the bytes to the program's
// receive loop (Receiver::receive, the call every socket arrival makes with the bytes read) in
// 1460-byte segments, so the time is the program's own and not the loopback's; its messages go
// to the program's dispatcher, handlers, windows and server log, and the event loop is run to
// idle afterwards, so the log box and the windows are laid out and painted. The third case is
// the whole way over the socket: how soon the window answers the message after a 16 MiB one,
// and how much memory that one costs.

#include "Codec1251.h"
#include "FastestRunReporter.h"
#include "ReceivingProgram.h"
#include "TypicalMessages.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <QTextBlock>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

ReceivingProgram* program = nullptr;

// One 16 MiB message

struct BigMessage {
    QList<QByteArray> chunks;
    qsizetype bytes = 0;
    QString logLine; // what the log must show for it
};

BigMessage bigMessage()
{
    // Exactly 16 MiB on the wire; the message itself stays within the limit.
    const QString message = longCommand(16 * kMiB - kTerminator.size());
    const QByteArray bytes = wire(message);
    const QString line = kUnknownHead + message;
    return {cut(bytes, kSegment), bytes.size(),
            line.left(ServerLog::kMaxLineLength) +
                QStringLiteral("… (%1 знаков)").arg(line.size())};
}

void bigReal(benchmark::State& state, const BigMessage* big)
{
    for (auto _ : state) {
        const qsizetype before = program->logged;
        program->receive(big->chunks);
        if (program->logged != before + 1 || program->lastLogged != big->logLine) {
            state.SkipWithError("the message was not logged as it should be");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * big->bytes);
}

// Each byte decoded once into one fresh string, the terminator found with memchr.
void bigFloor(benchmark::State& state, const BigMessage* big)
{
    const char middle = codec1251::encode(kTerminator)[1];
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        QString text;
        text.reserve(big->bytes);
        qsizetype unchecked = -1; // a middle letter at a chunk's end, its right neighbour unseen
        for (const QByteArray& chunk : big->chunks) {
            const qsizetype base = text.size();
            codec1251::decodeAppend(chunk, text);
            if (unchecked >= 0 && text[unchecked + 1] == kTerminator[2])
                ++found;
            unchecked = -1;
            const char* at = chunk.constData();
            const char* end = at + chunk.size();
            while ((at = static_cast<const char*>(std::memchr(at, middle, end - at)))) {
                const qsizetype p = base + (at - chunk.constData());
                if (p > 0 && text[p - 1] == kTerminator[0]) {
                    if (p + 1 == text.size())
                        unchecked = p;
                    else if (text[p + 1] == kTerminator[2])
                        ++found;
                }
                ++at;
            }
        }
        benchmark::DoNotOptimize(text.constData());
    }
    if (found != 1)
        state.SkipWithError("wrong number of terminators found");
    state.SetBytesProcessed(state.iterations() * big->bytes);
}

// 100,000 typical messages

void typicalReal(benchmark::State& state, const Typical* typical)
{
    for (auto _ : state)
        program->receive(typical->chunks);
    if (program->scene.prompter.boxes != 0)
        state.SkipWithError("a message box came up");
    state.SetItemsProcessed(state.iterations() * kTypicalCount);
    state.SetBytesProcessed(state.iterations() * typical->bytes);
}

void typicalFloor(benchmark::State& state, const Typical* typical)
{
    for (auto _ : state)
        typicalFloorRun(*program, *typical);
    state.SetItemsProcessed(state.iterations() * kTypicalCount);
    state.SetBytesProcessed(state.iterations() * typical->bytes);
}

// The long-line log, end to end over the socket

void longLine(benchmark::State& state)
{
    const qsizetype length = 16 * kMiB - kTerminator.size();
    const QString message = longCommand(length);
    const QByteArray body = codec1251::encode(message);
    const QString next = QStringLiteral("$Состояние=после длинного");
    const QByteArray rest = codec1251::encode(kTerminator) + wire(next);
    const QString nextLine = kUnknownHead + next;
    const QString longLine = QStringLiteral("… (%1 знаков)").arg(kUnknownHead.size() + length);
    LoopbackPeer& peer = program->scene.peer;
    QPlainTextEdit& box = program->logBox();
    double slowestMs = 0;
    double highestPeak = 0;
    for (auto _ : state) {
        settle();
        restartPeak();
        const qint64 before = resident().now;
        const qsizetype logged = program->logged;
        // The long message up to its terminator: all of it in the client before the clock starts.
        peer.send(body);
        if (!QTest::qWaitFor([&] { return peer.client()->bytesToWrite() == 0; })) {
            state.SkipWithError("the message did not go out");
            return;
        }
        settle();
        QElapsedTimer clock;
        clock.start();
        peer.send(rest);
        while (box.document()->lastBlock().text() != nextLine && clock.elapsed() < 5000)
            QCoreApplication::processEvents();
        settle();
        const double ms = clock.nsecsElapsed() / 1e6;
        const double peak = double(resident().peak - before);
        if (program->logged != logged + 2 || !box.toPlainText().contains(longLine) ||
            box.document()->lastBlock().text() != nextLine) {
            state.SkipWithError("the messages were not logged as they should be");
            return;
        }
        slowestMs = std::max(slowestMs, ms);
        highestPeak = std::max(highestPeak, peak);
    }
    state.counters["answer_ms"] = slowestMs;
    state.counters["peak_MiB"] = highestPeak / kMiB;
    state.counters["peak_per_message"] = highestPeak / double(body.size() + rest.size());
}

void printCounter(const FastestRunReporter& reporter, const char* what, const std::string& name,
                  const std::string& counter, const char* unit, double goal)
{
    if (reporter.fastest(name, counter) <= 0)
        return;
    std::printf("  %-48s %.2f%s-%.2f%s (min-median; goal: at most %.0f%s)\n", what,
                reporter.fastest(name, counter), unit, reporter.median(name, counter), unit, goal,
                unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto scene = std::make_unique<ReceivingProgram>();
    program = scene.get();
    if (!program->scene.failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(program->scene.failure));
        return 1;
    }

    const BigMessage big = bigMessage();
    const Typical typical = typicalMessages(*program);

    // The floor must leave the windows as the real path does.
    program->receive(typical.chunks);
    const Shown real = shown(*program);
    typicalFloorRun(*program, typical);
    if (!(shown(*program) == real)) {
        std::fprintf(stderr, "the floor of the typical messages shows other texts\n");
        return 1;
    }

    const std::string bigName = "one 16 MiB message in 1460-byte chunks";
    const std::string typicalName = "100,000 typical messages in 1460-byte chunks";
    for (auto* benchmark :
         {benchmark::RegisterBenchmark(("receive/" + bigName).c_str(), bigReal, &big),
          benchmark::RegisterBenchmark(("floor/" + bigName).c_str(), bigFloor, &big),
          benchmark::RegisterBenchmark(("receive/" + typicalName).c_str(), typicalReal, &typical),
          benchmark::RegisterBenchmark(("floor/" + typicalName).c_str(), typicalFloor, &typical)})
        repeated(benchmark->Unit(benchmark::kMillisecond));
    repeated(benchmark::RegisterBenchmark("long-line log/16 MiB then one more", longLine)
                 ->Unit(benchmark::kMillisecond)
                 ->Iterations(3));

    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nReceive path against its floor, min-median:\n");
    reporter.printRatio(bigName, "receive/" + bigName, "floor/" + bigName, 1.3);
    reporter.printRatio(typicalName, "receive/" + typicalName, "floor/" + typicalName, 1.5);
    std::printf("The long-line log, over the socket:\n");
    const std::string longName = "long-line log/16 MiB then one more";
    printCounter(reporter, "the next message answered after", longName, "answer_ms", " ms", 100);
    printCounter(reporter, "peak memory over the message size", longName, "peak_per_message", "x",
                 3);
    return 0;
}
