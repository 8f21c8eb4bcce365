#pragma once

#include <QString>
#include <QStringList>

// The report basket sRepDishes: up to 25 dishes, indexed from 1, each stored as a composition
// payload scaled to the weight typed when it was added. An empty basket still has one empty slot
// (upper bound 1); a basket of n dishes has the upper bound n and no empty slot.

enum class AddRefusal {
    None,             // added
    NoDish,           // sCurDish is empty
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

class ReportBasket {
public:
    static constexpr int kMaxDishes = 25;

    ReportBasket(); // starts reset: one empty slot

    // Adds the current composition curDish (sCurDish) at the weight outText (the text of tOut):
    // every value field that reads as a number becomes number * weight / yield in the general
    // 15-digit form, the yield field becomes outText, anything after a second "<Str>" is dropped.
    // A refusal leaves the basket and the caption unchanged.
    AddResult add(const QString& curDish, const QString& outText);
    // Empties the basket; returns the new caption of cAdd, "Добавить".
    QString clear();
    // Empties the basket as the window's load does; the caption becomes the initial "&Добавить".
    void reset();

    // The number of slots: the report reads entries 1 to upperBound(); 1 for the empty basket.
    int upperBound() const { return int(m_entries.size()); }
    // True for the empty basket: one slot, and that one empty.
    bool isEmpty() const { return m_entries.size() == 1 && m_entries.front().isEmpty(); }
    // The caption cAdd should show for the current state: "&Добавить" after reset,
    // "Добавить" after clear, "Добавить (n)" after an add.
    const QString& caption() const { return m_caption; }
    // The stored entry i (from 1); empty for an index outside 1..upperBound().
    QString entry(int i) const;

    // Entry i's fields; the default ("" / 0 / "0") above the upper bound, below 1 or for the
    // empty slot. Every call reads the stored text afresh.
    QString GetRepName(int i) const;   // description field 0
    double GetRepKkal(int i) const;    // Calc_Kkal over the values, rounded
    double GetRepProtein(int i) const; // value field 0
    double GetRepFat(int i) const;     // value field 1
    double GetRepCarb1(int i) const;   // value field 2
    double GetRepCarb2(int i) const;   // value field 3
    QString GetRepOut(int i) const;    // description field 1: the weight as typed

    static QString NoDishText() { return QStringLiteral("Не загружена рецептура!"); }
    static QString FullText() {
        return QStringLiteral("Один отчет может содержать не больше 25 рецептур!");
    }

private:
    QStringList m_entries; // slot i is m_entries[i - 1]
    QString m_caption;
};
