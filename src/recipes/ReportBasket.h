#pragma once

#include "Composition.h"

#include <QList>
#include <QString>

#include <optional>

// Why the basket refused a dish.
enum class AddRefusal {
    NoDish,           // no composition has arrived, or the last one was empty
    Full,             // 25 dishes already
    Malformed,        // no "<Str>", fewer than four readable values, no yield, or unreadable yield
    WeightUnreadable, // the typed weight is not an amount, or scaling to it overflows
    ZeroYield,        // the yield reads as zero, so the dish can't be scaled to the typed weight
};

// One dish of the report, scaled to its served weight: what the basket holds and the report
// prints, one row each. The figures are kept at 15 significant digits, the precision of the
// regional number form, so the report prints what that form says.
struct BasketEntry {
    QString name;
    QString yield; // the weight as typed, such as "100/50"
    double protein = 0;
    double fat = 0;
    double carbs38 = 0; // grams counted at 3.8 kcal per gram
    double carbs41 = 0; // grams counted at 4.1 kcal per gram
    double kcal = 0;    // energyKcal of the four figures, rounded as the "0" display rounds

    friend bool operator==(const BasketEntry&, const BasketEntry&) = default;
};

// The report basket: up to 25 dishes in the order of adding, each scaled to the weight typed when
// it was added.
class ReportBasket {
public:
    static constexpr int kMaxDishes = 25;

    // Adds the current dish at the typed weight: each figure becomes figure * weight / yield, the
    // yield becomes weightText. A weight equal to the dish's own yield keeps the figures as they
    // are, even for a yield that reads as zero. Returns the refusal, if any; a refusal leaves the
    // basket unchanged.
    std::optional<AddRefusal> add(const CurrentDish& current, const QString& weightText);
    void clear() { m_entries.clear(); }

    // The dishes in the order of adding.
    const QList<BasketEntry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    QList<BasketEntry> m_entries;
};
