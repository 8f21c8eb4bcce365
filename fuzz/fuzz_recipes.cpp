// Feeds arbitrary Windows-1251 bytes to the recipe readers and the basket. The input is split at
// the first NUL into a payload and a typed weight. A crash, a line with a number missing or not
// finite, or a basket that loses its shape is a finding.

#include "Codec1251.h"
#include "Composition.h"
#include "DishLists.h"
#include "ReportBasket.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Every number of the line is there and finite (a non-finite one would format as nothing).
bool wellFormedLine(const QString& caption) {
    static const QRegularExpression line(
        QStringLiteral("^Белки--?\\d+,\\dг, Жиры--?\\d+,\\dг, Углеводы--?\\d+,\\dг, "
                       "Калорийность--?\\d+ккал$"));
    return line.match(caption).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString payload = codec1251::decode(nul < 0 ? bytes : bytes.first(nul));
    const QString weight = nul < 0 ? QString() : codec1251::decode(bytes.sliced(nul + 1));

    const BasesPayload bases = ReadBases(payload);
    for (const BaseRecordFailure& f : bases.failures)
        check(f.namesBefore <= bases.names.size() && f.code == 9);
    ReadDishes(payload);

    for (bool fromServer : {true, false}) {
        const HSDishResult line = ComposeHSDish(payload, fromServer, weight);
        if (line.outcome == HSDishOutcome::Show) {
            check(wellFormedLine(line.caption));
            // The nested call the weight box makes must settle on the same text.
            const HSDishResult nested = ComposeHSDish(payload, false, line.weight);
            check(nested.outcome == HSDishOutcome::Show && nested.weight == line.weight);
        }
    }

    ReportBasket basket;
    for (int i = 0; i < 2; ++i) {
        const AddResult added = basket.add(payload, weight);
        check(added.added() != added.caption.isEmpty());
    }
    check(basket.upperBound() >= 1 && basket.upperBound() <= 2);
    check(basket.isEmpty() == basket.entry(1).isEmpty());
    for (int i = 1; i <= basket.upperBound(); ++i) {
        check(std::isfinite(basket.GetRepKkal(i)) && std::isfinite(basket.GetRepProtein(i)) &&
              std::isfinite(basket.GetRepFat(i)) && std::isfinite(basket.GetRepCarb1(i)) &&
              std::isfinite(basket.GetRepCarb2(i)));
    }
    return 0;
}
