#include "ReportBasket.h"

#include "Amount.h"
#include "Regional.h"

#include <cmath>

namespace {

// A figure as the regional general form writes it: 15 significant digits.
double fifteenDigits(double value)
{
    return regional::readNumber(regional::formatGeneral(value)).value_or(value);
}

} // namespace

std::optional<AddRefusal> ReportBasket::add(const CurrentDish& current, const QString& weightText)
{
    if (current.state == CurrentDish::State::None)
        return AddRefusal::NoDish;
    if (m_entries.size() >= kMaxDishes)
        return AddRefusal::Full;
    // The report reads four numbers and a weight from every entry, so a composition that can't
    // give them is refused instead of being stored half-read.
    if (current.state == CurrentDish::State::Malformed)
        return AddRefusal::Malformed;
    const Dish& dish = current.dish;
    const auto weight = parseAmount(weightText);
    if (!weight)
        return AddRefusal::WeightUnreadable;
    // As for the composition line, the dish's own yield as the weight means factor 1 even when
    // that yield reads as zero; any other weight over a zero yield has no factor.
    const bool ownYield = weightText == dish.yield;
    if (dish.yieldAmount == 0 && !ownYield)
        return AddRefusal::ZeroYield;

    // Multiplied first, then divided, as the figures have always been scaled.
    bool overflow = false;
    auto scaled = [&](double figure) {
        const double value = dish.yieldAmount == 0 ? figure : figure * *weight / dish.yieldAmount;
        // Out of range of a double: storing it would print "inf" in the report.
        overflow = overflow || !std::isfinite(value);
        return fifteenDigits(value);
    };
    BasketEntry entry;
    entry.name = dish.name;
    entry.yield = weightText;
    entry.protein = scaled(dish.nutrients.protein);
    entry.fat = scaled(dish.nutrients.fat);
    entry.carbs38 = scaled(dish.nutrients.carbs38);
    entry.carbs41 = scaled(dish.nutrients.carbs41);
    if (overflow)
        return AddRefusal::WeightUnreadable;
    entry.kcal =
        roundedKcal(energyKcal(Nutrients{entry.protein, entry.fat, entry.carbs38, entry.carbs41}));

    m_entries.append(entry);
    return std::nullopt;
}
