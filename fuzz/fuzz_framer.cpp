// The framer fed random chunks. Whatever the chunks, it must give the messages of the whole
// text split at every terminator, each longer than the limit dropped, in order; when nothing
// was dropped, the messages with their terminators and the unfinished rest are the input.

#include "Codec1251.h"
#include "Framer.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using Taken = QList<std::optional<QString>>; // nothing marks a dropped message

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void takeAll(Framer& framer, Taken& taken)
{
    for (;;) {
        const std::optional<FramedMessage> message = framer.takeMessage();
        for (qsizetype n = framer.takeDropped(); n > 0; --n)
            taken << std::nullopt;
        if (!message)
            return;
        taken << message->text;
    }
}

// The same, worked out from the whole text at once.
Taken expected(const QString& text, qsizetype limit, QString& rest)
{
    const QStringList pieces = text.split(kTerminator.toString());
    Taken out;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        out << (pieces[i].size() > limit ? std::nullopt : std::optional<QString>(pieces[i]));
    rest = pieces.last();
    const qsizetype partial = rest.endsWith(kTerminator.left(2))   ? 2
                              : rest.endsWith(kTerminator.left(1)) ? 1
                                                                   : 0;
    if (rest.size() - partial > limit) {
        out << std::nullopt;
        rest.clear();
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const qsizetype limit =
        in.ConsumeBool() ? in.ConsumeIntegralInRange<qsizetype>(0, 40) : Framer::kDefaultLimit;
    const bool asBytes = in.ConsumeBool();

    Framer framer(limit);
    QByteArray input;
    Taken taken;
    while (in.remaining_bytes() > 0) {
        const std::string chunk = in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 24));
        const QByteArrayView bytes(chunk.data(), qsizetype(chunk.size()));
        input += bytes;
        if (asBytes)
            framer.appendBytes(bytes);
        else
            framer.append(codec1251::decode(bytes));
        takeAll(framer, taken);
        if (framer.isDiscarding())
            check(framer.capacity() <= 16);
    }

    const QString text = codec1251::decode(input);
    QString rest;
    check(taken == expected(text, limit, rest));
    check(framer.pending() == rest);

    if (!taken.contains(std::nullopt)) {
        QString rebuilt;
        for (const std::optional<QString>& message : taken)
            rebuilt += *message + kTerminator.toString();
        check(rebuilt + framer.pending() == text);
    }
    return 0;
}
