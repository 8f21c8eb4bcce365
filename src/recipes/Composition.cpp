#include "Composition.h"

#include "CompositionFields.h"
#include "Amount.h"
#include "Regional.h"

#include <cmath>

std::optional<Nutrients> ReadNutrients(const QStringList& values) {
    if (values.size() < 4)
        return std::nullopt;
    const auto p = regional::readNumber(values[0]);
    const auto f = regional::readNumber(values[1]);
    const auto c1 = regional::readNumber(values[2]);
    const auto c2 = regional::readNumber(values[3]);
    if (!p || !f || !c1 || !c2)
        return std::nullopt;
    return Nutrients{*p, *f, *c1, *c2};
}

double Calc_Kkal(const QStringList& values, bool rounding) {
    auto field = [&](qsizetype i) {
        return i < values.size() ? regional::readNumber(values[i]).value_or(0.0) : 0.0;
    };
    double energy = 9 * field(1);
    energy += 4 * field(0);
    energy += 3.8 * field(2);
    energy += 4.1 * field(3);
    if (!rounding)
        return energy;
    // Round on the same decimal form the "0" display uses, so the report and the label agree.
    return regional::readNumber(regional::formatFixed(energy, 0)).value_or(0.0);
}

HSDishResult ComposeHSDish(const QString& payload, bool fromServer, const QString& outText) {
    HSDishResult result;
    if (payload.isEmpty()) {
        result.outcome = HSDishOutcome::NotLoaded;
        return result;
    }
    const auto dish = SplitComposition(payload);
    const auto values = dish ? ReadNutrients(dish->values) : std::nullopt;
    const auto yield = dish ? ParseAmount(dish->yield()) : std::nullopt;
    if (!values || !yield) {
        result.outcome = HSDishOutcome::LoadError;
        return result;
    }

    QString weight = dish->yield();
    double factor = 1;
    // The box holding the dish's own yield means factor 1, also for a yield that reads as zero,
    // so the nested call made by writing the yield into the box settles on the same line.
    if (!fromServer && !outText.isEmpty() && outText != weight) {
        weight = outText;
        const auto amount = ParseAmount(outText);
        // A zero yield or an unreadable weight leaves the factor undefined: keep the line.
        // GCC 12 at -Os takes yield, checked above, for uninitialized (a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        if (!amount || *yield == 0)
            return result;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        factor = *amount / *yield;
    }

    const double protein = values->protein * factor;
    const double fat = values->fat * factor;
    const double carbs = values->carb1 * factor + values->carb2 * factor;
    const double energy = Calc_Kkal(dish->values, false) * factor;
    for (double v : {factor, protein, fat, carbs, energy}) {
        if (!std::isfinite(v))
            return result;
    }

    result.outcome = HSDishOutcome::Show;
    result.weight = weight;
    result.caption = QStringLiteral("Белки-") + regional::formatFixed(protein, 1) +
                     QStringLiteral("г, Жиры-") + regional::formatFixed(fat, 1) +
                     QStringLiteral("г, Углеводы-") + regional::formatFixed(carbs, 1) +
                     QStringLiteral("г, Калорийность-") + regional::formatFixed(energy, 0) +
                     QStringLiteral("ккал");
    return result;
}
