#pragma once

#include <QString>

// What the calorie report reads: the report basket (slots numbered from 1) and the selected
// population group. The calculation window adapts its basket and norm readers to it. The page is
// drawn from it once, when a preview opens; nothing keeps a reference afterwards.
class ReportSource {
public:
    virtual ~ReportSource() = default;

    // The basket's upper bound: the number of dishes, or 1 for the empty basket's one slot.
    virtual int upperBound() = 0;
    // One slot and that slot empty.
    virtual bool isEmpty() = 0;

    virtual QString GetRepName(int i) = 0;   // the dish's name
    virtual QString GetRepOut(int i) = 0;    // the yield as typed, such as 150/50
    virtual double GetRepProtein(int i) = 0; // grams, scaled to the yield
    virtual double GetRepFat(int i) = 0;
    virtual double GetRepCarb1(int i) = 0; // carbohydrates counted at 3.8 kcal per gram
    virtual double GetRepCarb2(int i) = 0; // carbohydrates counted at 4.1 kcal per gram
    virtual double GetRepKkal(int i) = 0;  // kcal, already rounded to a whole number

    virtual QString GetFullGroup() = 0; // the text that names the selected group
    virtual double GetFizEnergy() = 0;  // its daily energy need in kcal, 0 when none is known
};
