// The request buffer fed random chunks, and every request answered from the sample data. Oracle:
// the requests taken are the whole input split at every terminator, in order, and the
// unfinished rest is what follows the last one.

#include "Codec1251.h"
#include "QuostenReplies.h"
#include "RequestBuffer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

const QuostenData& sampleData()
{
    static const QuostenData data = [] {
        QuostenData d;
        d.bases = {QStringLiteral("Супы"), QStringLiteral("Напитки")};
        d.dishes = {{QStringLiteral("Супы"), QStringLiteral("Борщ"), QStringLiteral("250/10"),
                     QStringLiteral("3,1"), QStringLiteral("7"), QStringLiteral("9,3"),
                     QStringLiteral("3,8")},
                    {QStringLiteral("Напитки"), QStringLiteral("Чай"), QStringLiteral("200/15/7"),
                     QStringLiteral("0,1"), QStringLiteral("0"), QStringLiteral("15"),
                     QStringLiteral("0")}};
        d.hasNorms = true;
        d.norms = {{QStringLiteral("М"), QStringLiteral("I группа"), QStringLiteral("x"),
                    QStringLiteral("1,4"), QStringLiteral("18-29"), QStringLiteral("2450")}};
        return d;
    }();
    return data;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static const QuostenReplies replies(sampleData());
    FuzzedDataProvider input(bytes, size);
    RequestBuffer buffer;
    QByteArray whole;
    QList<QByteArray> taken;
    while (input.remaining_bytes() > 0) {
        const size_t chunk = input.ConsumeIntegralInRange<size_t>(1, 64);
        const std::string piece = input.ConsumeBytesAsString(chunk);
        buffer.append(QByteArrayView(piece.data(), qsizetype(piece.size())));
        whole.append(piece.data(), qsizetype(piece.size()));
        while (std::optional<QByteArray> request = buffer.take()) {
            const QuostenReplies::Reply reply = replies.reply(codec1251::decode(*request));
            check(reply.kind != QuostenReplies::Reply::Kind::Answer ||
                  reply.wire.endsWith(kWireTerminator));
            taken.append(std::move(*request));
        }
    }
    QList<QByteArray> expected;
    qsizetype start = 0;
    for (qsizetype at; (at = whole.indexOf(kWireTerminator, start)) >= 0;
         start = at + kWireTerminator.size())
        expected.append(whole.mid(start, at - start));
    check(taken == expected);
    const QByteArray rest = whole.mid(start);
    // The unfinished size leaves out only a beginning of a terminator at the very end.
    const qsizetype unfinished = buffer.unfinishedSize();
    check(unfinished <= rest.size() && rest.size() - unfinished < kWireTerminator.size());
    return 0;
}
