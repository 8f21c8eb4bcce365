#pragma once

#include "Composition.h"

#include <QList>
#include <QString>

// The report basket: up to 25 dishes in the order of adding, each scaled to the weight typed when
// it was added. The report reads entries 1 to upperBound(): an empty basket still has its one
// empty entry (upper bound 1), a basket of n dishes has the upper bound n.

enum class AddRefusal {
    None,             // added
    NoDish,           // no composition has arrived, or the last one was empty
    Full,             // 25 dishes already
    Malformed,        // no "<Str>", fewer than four readable values, no yield, or unreadable yield
    WeightUnreadable, // the typed weight is not an amount, or scaling to it overflows
    ZeroYield,        // the yield reads as zero, so the dish can't be scaled to the typed weight
};

// How the window shows a refusal.
enum class RefusalBox {
    None,  // nothing to show
    Plain, // prompter.message(text, applicationTitle(), BoxIcon::None, BoxButtons::Ok)
    Error, // showError(prompter, text, "", "", 0)
};

struct AddResult {
    AddRefusal refusal = AddRefusal::None;
    RefusalBox box = RefusalBox::None;
    QString text;    // the box text of a refusal
    QString caption; // after a successful add: the new caption of cAdd, "Добавить (n)"; on a
                     // refusal the caption stays as it is and this is empty
    bool added() const { return refusal == AddRefusal::None; }
};

// One dish of the report, scaled to its served weight. The figures are kept at 15 significant
// digits, the precision of the regional number form, so the report prints what that form says.
struct BasketEntry {
    QString name;
    QString yield = QStringLiteral("0"); // the weight as typed, such as "100/50"
    double protein = 0;
    double fat = 0;
    double carbs38 = 0;
    double carbs41 = 0;
    double kcal = 0; // energyKcal of the four figures, rounded as the "0" display rounds

    friend bool operator==(const BasketEntry&, const BasketEntry&) = default;
};

class ReportBasket {
public:
    static constexpr int kMaxDishes = 25;

    ReportBasket(); // starts reset

    // Adds the current dish at the weight weightText (the text of tOut): each figure becomes
    // figure * weight / yield, the yield becomes weightText. A box holding the dish's own yield
    // keeps the figures as they are, even for a yield that reads as zero. A refusal leaves the
    // basket and the caption unchanged.
    AddResult add(const CurrentDish& current, const QString& weightText);
    // Empties the basket; returns the new caption of cAdd, "Добавить".
    QString clear();
    // Empties the basket as the window's load does; the caption becomes the initial "&Добавить".
    void reset();

    // The dishes in the order of adding; none for the empty basket.
    const QList<BasketEntry>& entries() const { return m_entries; }
    // The report reads entries 1 to upperBound(): the number of dishes, 1 for the empty basket.
    int upperBound() const { return m_entries.isEmpty() ? 1 : int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Entry i, from 1; the empty entry ("" and "0" with zero figures) outside the dishes.
    BasketEntry entry(int i) const;
    // The caption cAdd should show for the current state: "&Добавить" after reset,
    // "Добавить" after clear, "Добавить (n)" after an add.
    const QString& caption() const { return m_caption; }

    static QString noDishText() { return QStringLiteral("Не загружена рецептура!"); }
    static QString fullText()
    {
        return QStringLiteral("Один отчет может содержать не больше 25 рецептур!");
    }

private:
    QList<BasketEntry> m_entries;
    QString m_caption;
};
