// The receive path (bytes in, messages dispatched to a no-op) beside a floor measured in the
// same run: the same bytes decoded once from Windows-1251 and scanned once for the terminator
// with memchr. The summary after the run gives each path's time as a multiple of its floor.

#include "Codec1251.h"
#include "Framer.h"
#include "Receiver.h"
#include "ServerLog.h"
#include "SocketComponent.h"

#include "FastestRunReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Stream {
    std::string name;
    QList<QByteArray> chunks;
    qsizetype bytes = 0;
    qsizetype messages = 0;
};

QList<QByteArray> cut(const QByteArray& bytes, qsizetype chunk)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        chunks << bytes.mid(at, chunk);
    return chunks;
}

// A payload in the style of the bases list: Cyrillic names between markers.
QByteArray payload(qsizetype length)
{
    const QByteArray piece =
        codec1251::encode(u"Первые блюда<TB>12<EB>Супы и бульоны<TB>7<EB>Гарниры<BL>");
    QByteArray out;
    out.reserve(length + piece.size());
    out += "$BB=";
    while (out.size() < length)
        out += piece;
    out.truncate(length);
    return out;
}

Stream bigMessage()
{
    // Exactly 16 MiB on the wire; the message itself stays within the limit.
    const QByteArray terminator = codec1251::encode(kTerminator);
    const QByteArray message = payload(16 * 1024 * 1024 - terminator.size());
    return {"one 16 MiB message in 1460-byte chunks", cut(message + terminator, 1460),
            message.size() + terminator.size(), 1};
}

Stream smallMessages()
{
    const QByteArray terminator = codec1251::encode(kTerminator);
    const QByteArray message = payload(60 - terminator.size());
    QByteArray all;
    all.reserve(100000 * 60);
    for (int i = 0; i < 100000; ++i)
        all += message + terminator;
    return {"100000 messages of 60 bytes in 64 KiB chunks", cut(all, 64 * 1024), all.size(),
            100000};
}

void receivePath(benchmark::State& state, const Stream& stream)
{
    SocketComponent socket;
    ServerLog log;
    qsizetype dispatched = 0;
    Receiver receiver(socket, log, [&dispatched](const QString& message) {
        benchmark::DoNotOptimize(message.constData());
        ++dispatched;
    });
    for (auto _ : state) {
        dispatched = 0;
        // As an arrival does: the socket's bytes go to the receive loop.
        for (const QByteArray& chunk : stream.chunks)
            receiver.receive(chunk);
    }
    if (dispatched != stream.messages || !receiver.pending().isEmpty())
        state.SkipWithError("wrong number of messages dispatched");
    state.SetBytesProcessed(state.iterations() * stream.bytes);
}

void floorPath(benchmark::State& state, const Stream& stream)
{
    qsizetype found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QByteArray& chunk : stream.chunks) {
            const QString text = codec1251::decode(chunk);
            benchmark::DoNotOptimize(text.constData());
            const char* at = chunk.constData();
            const char* end = at + chunk.size();
            while ((at = static_cast<const char*>(std::memchr(at, '\xA5', end - at)))) {
                if (at > chunk.constData() && at + 1 < end && at[-1] == '<' && at[1] == '>')
                    ++found;
                ++at;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != stream.messages)
        state.SkipWithError("wrong number of terminators found");
    state.SetBytesProcessed(state.iterations() * stream.bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<Stream> streams{bigMessage(), smallMessages()};
    for (const Stream& stream : streams) {
        for (auto* benchmark :
             {benchmark::RegisterBenchmark(("receive/" + stream.name).c_str(), receivePath, stream),
              benchmark::RegisterBenchmark(("floor/" + stream.name).c_str(), floorPath, stream)})
            benchmark->Unit(benchmark::kMillisecond)
                ->Repetitions(5)
                ->ComputeStatistics("min", minimum)
                ->DisplayAggregatesOnly(true);
    }
    FastestRunReporter reporter;
    if (!runBenchmarks(argc, argv, reporter))
        return 1;

    std::printf("\nReceive path against its floor, fastest runs:\n");
    for (const Stream& stream : streams)
        reporter.printRatio(stream.name, "receive/" + stream.name, "floor/" + stream.name, 2.0);
    return 0;
}
