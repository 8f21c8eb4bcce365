// Feeds arbitrary Windows-1251 bytes to the recipe readers and the basket. The input is split at
// the first NUL into a payload and a typed weight. A crash is a finding, and so is a reader whose
// result disagrees with the text it read: a dish list that does not join back into its payload,
// bases that don't account for every record, a composition line with a number missing or not
// finite, or a basket that loses its shape or stores a figure out of range.

#include "Codec1251.h"
#include "Composition.h"
#include "DishLists.h"
#include "ReportBasket.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every number of the line is there and finite (a non-finite one would format as nothing).
bool wellFormedLine(const QString& caption)
{
    static const QRegularExpression line(
        QStringLiteral("^Белки--?\\d+,\\dг, Жиры--?\\d+,\\dг, Углеводы--?\\d+,\\dг, "
                       "Калорийность--?\\d+ккал$"));
    return line.match(caption).hasMatch();
}

// The pieces a text splits into at a separator that cannot overlap itself.
qsizetype pieceCount(const QString& text, QStringView separator)
{
    return text.isEmpty() ? 0 : text.count(separator) + 1;
}

void checkBases(const QString& payload)
{
    const BaseList bases = readBases(payload);
    // One name or one failure per record, the failures at their places among the names.
    check(bases.names.size() + bases.failures.size() == pieceCount(payload, u"<EB>"));
    qsizetype before = 0;
    for (const BaseRecordFailure& f : bases.failures) {
        check(f.code == 9 && f.namesBefore >= before && f.namesBefore <= bases.names.size());
        check(!f.description.isEmpty());
        before = f.namesBefore;
    }
    for (const QString& name : bases.names)
        check(!name.contains(u"<EB>") && !name.contains(u"<TB>") && payload.contains(name));
}

void checkDishes(const QString& payload)
{
    const DishList dishes = readDishes(payload);
    if (dishes.noDishes)
        check(dishes.names.isEmpty() && payload.compare(u"$NO_DISHES", Qt::CaseInsensitive) == 0);
    else
        check(dishes.names.join(u"<BL>") == payload);
}

void checkComposition(const CurrentDish& current, const QString& payload, const QString& weight)
{
    check((current.state == CurrentDish::State::None) == payload.isEmpty());
    if (current.state == CurrentDish::State::Loaded) {
        const Nutrients& n = current.dish.nutrients;
        check(std::isfinite(n.protein) && std::isfinite(n.fat) && std::isfinite(n.carbs38) &&
              std::isfinite(n.carbs41));
        check(payload.contains(u"<Str>") && payload.contains(current.dish.yield));
    }
    for (bool fromServer : {true, false}) {
        const CompositionLine line = compositionLine(current, fromServer, weight);
        check((line.outcome == LineOutcome::Show) == !line.caption.isEmpty());
        if (line.outcome == LineOutcome::Show) {
            check(wellFormedLine(line.caption));
            // The nested call the weight box makes must settle on the same text.
            const CompositionLine nested = compositionLine(current, false, line.weight);
            check(nested.outcome == LineOutcome::Show && nested.weight == line.weight);
        }
    }
}

void checkBasket(const CurrentDish& current, const QString& weight)
{
    ReportBasket basket;
    for (int i = 0; i < 2; ++i) {
        const qsizetype before = basket.size();
        const bool added = !basket.add(current, weight);
        check(basket.size() == before + (added ? 1 : 0));
    }
    check(basket.size() <= 2);
    check(basket.isEmpty() == basket.entries().isEmpty());
    for (const BasketEntry& e : basket.entries()) {
        check(e.name == current.dish.name && e.yield == weight);
        check(std::isfinite(e.kcal) && std::isfinite(e.protein) && std::isfinite(e.fat) &&
              std::isfinite(e.carbs38) && std::isfinite(e.carbs41) && e.kcal == std::round(e.kcal));
    }

    // A dish that adds fills the basket up to 25 and no further; clearing empties it.
    if (!basket.isEmpty()) {
        while (!basket.add(current, weight))
            check(basket.size() <= ReportBasket::kMaxDishes);
        check(basket.size() == ReportBasket::kMaxDishes);
    }
    basket.clear();
    check(basket.isEmpty() && basket.entries().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString payload = codec1251::decode(nul < 0 ? bytes : bytes.first(nul));
    const QString weight = nul < 0 ? QString() : codec1251::decode(bytes.sliced(nul + 1));

    checkBases(payload);
    checkDishes(payload);
    const CurrentDish current = readComposition(payload);
    checkComposition(current, payload, weight);
    checkBasket(current, weight);
    return 0;
}
