/*
 * Reads a composition payload into a CurrentDish and turns that dish into the caption for a chosen
 * weight. readComposition checks every number before it marks the dish Loaded, so compositionLine
 * can use a Loaded dish without checking its fields again. compositionLine scales the whole-yield
 * figures by one factor and formats them only if all are finite.
 */
#include "Composition.h"

#include "Amount.h"
#include "Regional.h"
#include "TextSplit.h"
#include "TextViews.h"

#include <cmath>

// Fat 5, protein 10, carbs38 20 and carbs41 10 give 45 + 40 + 76 + 41 = 202.
double energyKcal(const Nutrients& n)
{
    double energy = 9 * n.fat;
    energy += 4 * n.protein;
    energy += 3.8 * n.carbs38;
    energy += 4.1 * n.carbs41;
    return energy;
}

double roundedKcal(double kcal)
{
    // Round on the same decimal form the "0" display uses, so the report and the label agree.
    return regional::readNumber(regional::formatFixed(kcal, 0)).value_or(0.0);
}

CurrentDish readComposition(QStringView payload)
{
    CurrentDish current;
    if (payload.isEmpty())
        return current;
    // From here every early return reports Malformed; only the end of the function sets Loaded.
    current.state = CurrentDish::State::Malformed;

    const LeadingFields<2> halves = leadingFields<2>(payload, sep::Str);
    if (!halves.has(1))
        return current;
    const LeadingFields<4> values = leadingFields<4>(halves.at[0], sep::Sc);
    const LeadingFields<2> description = leadingFields<2>(halves.at[1], sep::Sc);
    if (!values.has(3) || !description.has(1))
        return current;
    const auto protein = regional::readNumber(values.at[0]);
    const auto fat = regional::readNumber(values.at[1]);
    const auto carbs38 = regional::readNumber(values.at[2]);
    const auto carbs41 = regional::readNumber(values.at[3]);
    const QString yield = description.at[1].toString();
    const auto yieldAmount = parseAmount(yield);
    if (!protein || !fat || !carbs38 || !carbs41 || !yieldAmount)
        return current;

    current.state = CurrentDish::State::Loaded;
    current.dish = Dish{description.at[0].toString(), yield, *yieldAmount,
                        Nutrients{*protein, *fat, *carbs38, *carbs41}};
    return current;
}

CompositionLine compositionLine(const CurrentDish& current, bool fromServer,
                                const QString& weightText)
{
    // The outcome starts as Keep, so the bare returns further down leave the window as it is.
    CompositionLine line;
    switch (current.state) {
    case CurrentDish::State::None:
        line.outcome = LineOutcome::NotLoaded;
        return line;
    case CurrentDish::State::Malformed:
        line.outcome = LineOutcome::LoadError;
        return line;
    case CurrentDish::State::Loaded:
        break;
    }
    const Dish& dish = current.dish;

    QString weight = dish.yield;
    double factor = 1;
    // The dish's own yield as the weight means factor 1, also for a yield that reads as zero.
    if (!fromServer && !weightText.isEmpty() && weightText != weight) {
        weight = weightText;
        const auto amount = parseAmount(weightText);
        // A zero yield or an unreadable weight leaves the factor undefined: keep the line.
        if (!amount || dish.yieldAmount == 0)
            return line;
        // For yield "150/50", amount 200, a typed "100" gives 100 / 200 = 0.5, so 10 g of protein
        // is shown as 5.
        factor = *amount / dish.yieldAmount;
    }

    const Nutrients& n = dish.nutrients;
    const double protein = n.protein * factor;
    const double fat = n.fat * factor;
    const double carbs = n.carbs38 * factor + n.carbs41 * factor;
    // Energy is linear in the nutrients, so scaling the total stands for scaling each figure
    // first.
    const double energy = energyKcal(n) * factor;
    // Catches an infinite or NaN value, as from a huge weight over a tiny yield, before it can
    // reach the caption.
    for (double v : {factor, protein, fat, carbs, energy}) {
        if (!std::isfinite(v))
            return line;
    }

    line.outcome = LineOutcome::Show;
    line.weight = weight;
    line.caption = QStringLiteral("Белки-") + regional::formatFixed(protein, 1) +
                   QStringLiteral("г, Жиры-") + regional::formatFixed(fat, 1) +
                   QStringLiteral("г, Углеводы-") + regional::formatFixed(carbs, 1) +
                   QStringLiteral("г, Калорийность-") + regional::formatFixed(energy, 0) +
                   QStringLiteral("ккал");
    return line;
}
